#include "app/registration.h"

#include "app/scene_hop.h"
#include "engine/core/registry.h"
#include "engine/data/scene_loader.h"
#include "engine/ui/register_ui.h"
#include "game/core/Registration.h"

namespace app {

void registerAppComponents() {
  engine::registry()
      .add<SceneHop>("SceneHop")
      .field("sceneName", &SceneHop::sceneName)
      .field("hopAfter", &SceneHop::hopAfter)
      .handler("hop", &SceneHop::hop)
      .handler("hopTo", &SceneHop::hopTo);
}

void registerAllComponents() {
  // Codecs and the loader first: module register functions may add codecs of their own.
  engine::data::installSceneLoader();

  // Engine modules, one line each as they join the app (link them in app/CMakeLists.txt):
  //   engine::registerPhysicsComponents();   engine/physics
  //   engine::registerNavComponents();       engine/nav
  //   engine::registerAnimComponents();      engine/anim
  //   engine::registerRenderComponents();    engine/render
  //   engine::registerAudioComponents();     engine/audio
  engine::registerUiComponents();
  // Game folders after the engine: their types may refer to engine types.
  registerGameCoreComponents();
  registerAppComponents();
}

}  // namespace app
