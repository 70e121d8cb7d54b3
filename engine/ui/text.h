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
  void setText(std::string text);

  // Called after the text of any Text changed (old text passed along).
  static int addChangeObserver(std::function<void(const Text&, const std::string& oldText)> fn);
  static void removeChangeObserver(int id);

 private:
  friend void registerUiComponents();
  std::string text_;
};

}  // namespace engine
