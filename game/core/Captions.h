#pragma once
// A caption line for the sounds the game plays, while captions are on (the
// accessibility page): "GrandPa grumbles" as he gets angry. The newest
// sounds stack up to kMaxLines; each line holds for `holdSeconds`, then the
// line fades over `fadeSeconds` of real time, paused or not. Music has no
// caption. Each caption shown is a "caption" {text} trace event.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace game {

class Captions : public engine::Behaviour {
 public:
  engine::Ref<engine::Text> captionText;
  // A dark band behind the lines, shown with them and as tall as they are
  // (its UIRect's height: lineHeight per line plus the padding); may be empty.
  engine::Ref<engine::UIRect> backdrop;
  float lineHeight = 48;     // reference pixels, > 0
  float holdSeconds = 3.0f;  // >= 0
  float fadeSeconds = 0.6f;  // >= 0

  static constexpr size_t kMaxLines = 3;

  void Start() override;
  void Update() override;

 private:
  struct Line {
    std::string text;
    float age = 0;  // real seconds
  };
  void refresh();
  std::vector<Line> lines_;
  bool linesChanged_ = true;  // the band and the text wait for the next refresh
  uint64_t seen_ = 0;         // the last started sound looked at
  uint64_t generation_ = 0;   // of the audio system those numbers belong to
  engine::Color base_;        // the text's colour as the scene set it
};

}  // namespace game
