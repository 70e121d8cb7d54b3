#pragma once
namespace app {
// Registers the game's feature folders (player, GrandPa, menus, services) and the
// console commands that reach game objects (game_commands.h).
void registerGameComponents();
}  // namespace app
