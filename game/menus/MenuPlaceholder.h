#pragma once
// A panel of the play chain that a later build fills in (mode, baby and
// GrandPa choice): it says so and leads on. The last one shows the loading
// panel and starts the timed load of the game scene.

#include "engine/core/component.h"

namespace game {

class SceneLoader_2;

class MenuPlaceholder : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> nextPanel;  // shown by Continue
  engine::Ref<engine::GameObject> backPanel;  // shown by back
  engine::Ref<SceneLoader_2> loader;          // set on the last panel only
  int sceneIndex = 2;                         // what the loader loads

  void Continue();
  void back();
};

}  // namespace game
