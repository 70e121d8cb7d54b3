#include "app/game_links.h"

#include "app/game_commands.h"
#include "game/core/GameManager.h"
#include "game/core/HubRegistration.h"
#include "game/core/ObjectiveManager.h"
#include "game/grandpa/Registration.h"
#include "game/menus/Registration.h"
#include "game/player/Registration.h"
#include "game/player/SceneLinks.h"

namespace app {

void registerGameComponents() {
  registerGamePlayerComponents();
  game::registerGameHubComponents();
  game::registerGameGrandpaComponents();
  game::registerGameMenusComponents();

  // Each call reads the manager's static slot when it happens, so the links
  // follow scene changes and do nothing while a manager is absent.
  SceneLinks::getCurrentObjective = [] { return game::currentObjectiveSentence(); };
  SceneLinks::completeObjective = [] { game::completeCurrentObjective(); };
  SceneLinks::setEscapedFromGranny = [] { game::ObjectiveManager::Obj_escapedFromGranny = true; };
  SceneLinks::openChest = [] {
    if (game::GameManager* gm = game::GameManager::instance.get()) gm->OpenChest();
  };
  registerGameCommands();
}

}  // namespace app
