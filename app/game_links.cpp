#include "app/game_links.h"

#include "app/game_commands.h"
#include "game/grandpa/Registration.h"
#include "game/menus/Registration.h"
#include "game/player/Registration.h"
#include "game/services/Registration.h"

namespace app {

void registerGameComponents() {
  // Features after game/core (registered by registerAllComponents): their
  // fields may name the floor's types. They reach each other only through
  // registered handlers and fields, so nothing here connects them.
  game::registerPlayerComponents();
  game::registerGrandpaComponents();
  game::registerMenusComponents();
  game::registerServicesComponents();
  registerGameCommands();
}

}  // namespace app
