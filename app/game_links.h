#pragma once
namespace app {
// Registers the game folders' components (player, GrandPa, hub, menus) and
// connects the player's calls into the managers of the other folders.
void registerGameComponents();
}  // namespace app
