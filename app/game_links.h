#pragma once
namespace app {
// Registers the game folders' components (player, GrandPa, hub, menus) and
// connects the player's calls into the managers of the other folders, and
// registers the console commands that reach game objects (game_commands.h).
void registerGameComponents();
}  // namespace app
