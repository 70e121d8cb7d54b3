#pragma once
// The splash scene's timed loader: the shared bar and percentage, and the
// version line. Starting it gives the pointer back.

#include "game/menus/TimedLoad.h"

namespace game {

class SceneLoader : public TimedLoad {
 public:
  engine::Ref<engine::Text> versionText;  // "v0.1.0"

  void Start() override;
};

}  // namespace game
