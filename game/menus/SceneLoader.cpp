/*
 * Fills the version line once at start, as "v" plus the application's version, and unlocks and
 * shows the pointer.
 */
#include "game/menus/SceneLoader.h"

#include <string>

#include "engine/platform/application.h"
#include "engine/ui/text.h"

namespace game {
using namespace engine;

void SceneLoader::Start() {
  if (Text* t = versionText.get()) t->setText(std::string("v") + Application::version());
  Application::setPointerLocked(false);
  Application::setPointerVisible(true);
}

}  // namespace game
