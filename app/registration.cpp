#include "app/registration.h"

#include "app/game_links.h"

#include "app/scene_hop.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "engine/data/scene_loader.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/components.h"
#include "engine/render/components.h"
#include "engine/services/services.h"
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

  // Engine modules (each linked in app/CMakeLists.txt).
  engine::registerPhysicsComponents();
  engine::registerNavComponents();
  engine::registerAnimComponents();
  engine::registerRenderComponents();
  engine::registerAudioComponents();
  engine::registerUiComponents();
  // The service stand-ins start each run afresh, with their console commands.
  engine::installServices();
  // Game folders after the engine: their types may refer to engine types.
  game::registerCoreComponents();
  registerGameComponents();
  registerAppComponents();
}

}  // namespace app
