#pragma once
namespace game {
// Registers the menus' components.
void registerGameMenusComponents();
}  // namespace game
