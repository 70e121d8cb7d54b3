#pragma once
// The splash: quiets the debug log for the rest of the run, applies the
// stored volume and starts the timed load of the main menu.

#include "engine/core/component.h"

namespace game {

class SceneLoader;

class LoadSplash : public engine::Behaviour {
 public:
  static constexpr int kMainMenuIndex = 1;

  engine::Ref<SceneLoader> sceneLoader;

  void Start() override;
};

}  // namespace game
