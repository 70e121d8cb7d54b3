#pragma once
// The timed scene load both menu loaders share: the next scene loads in the
// background with its activation held while a bar fills for fillDuration
// seconds of game time, however fast the load is; the switch happens when
// the bar is full.

#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class TimedLoad : public engine::Behaviour {
 public:
  engine::Ref<engine::Image> image;        // filled 0..1
  engine::Ref<engine::Text> progressText;  // "47%"; optional
  float fillDuration = 10;                 // seconds of game time, > 0

  void LoadScene(int sceneIndex);

  // "0%" .. "100%": progress 0..1 as a whole percentage.
  static std::string percentText(float progress);

 private:
  engine::Routine LoadAsynchronously(int sceneIndex);
};

}  // namespace game
