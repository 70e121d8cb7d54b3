#include "app/game_links.h"

#include "app/game_commands.h"
#include "game/grandpa/Registration.h"
#include "game/menus/Registration.h"
#include "game/player/Registration.h"

namespace app {

void registerGameComponents() {
  // Features after game/core (registered by registerAllComponents): their
  // fields may name the floor's types. They reach each other only through
  // registered handlers and fields, so nothing here connects them.
  game::registerPlayerComponents();
  game::registerGrandpaComponents();
  game::registerMenusComponents();
  registerGameCommands();
}

}  // namespace app
