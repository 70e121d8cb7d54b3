#pragma once
// A text label. Setting the text is observable: the trace records "text
// changed" through addChangeObserver, and only real changes are reported.

#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/text_anchor.h"

namespace engine {

// Which point of the rect the text hangs from: the painter's anchors.
using TextAlign = TextAnchor;

class Text : public Component {
 public:
  float fontSize = 36;  // reference pixels of line height, > 0
  Color color{0.2f, 0.2f, 0.2f, 1};
  TextAlign alignment = TextAlign::UpperLeft;
  bool wrap = true;  // wrap at the rect's width

  const std::string& text() const { return text_; }
  // Copies into the label's own buffer (and keeps the old text in another
  // for the observers), so a label that shows texts in turn stops asking
  // the heap once its buffers are as long as its longest text.
  void setText(const std::string& text);
  // Makes both buffers hold `chars` characters now (a label that knows its
  // texts ahead, such as a tip line).
  void reserveText(size_t chars);

  // Called after the text of any Text changed (old text passed along).
  static int addChangeObserver(std::function<void(const Text&, const std::string& oldText)> fn);
  static void removeChangeObserver(int id);

 private:
  friend void registerUiComponents();
  std::string text_;
  std::string previous_;  // the text before the last change, for the observers
};

}  // namespace engine
