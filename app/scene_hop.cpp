/*
 * Loads another scene by name, either when called or after a delay set at start; a name absent
 * from the build table logs an error and no load is asked for.
 */
#include "app/scene_hop.h"

#include "engine/core/log.h"
#include "engine/core/scene_manager.h"

namespace app {

void SceneHop::Start() {
  if (hopAfter > 0) Invoke(&SceneHop::hop, hopAfter);
}

void SceneHop::hop() { hopTo(sceneName); }

void SceneHop::hopTo(const std::string& name) {
  if (!engine::SceneManager::entry(name)) {
    engine::Log::error("SceneHop on '" + this->name() + "': no scene '" + name +
                       "' in the build table; set sceneName to one listed in assets/build.json.");
    return;
  }
  engine::SceneManager::LoadScene(name);
}

}  // namespace app
