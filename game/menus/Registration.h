#pragma once
namespace game {
// Registers the menus' components.
void registerMenusComponents();
}  // namespace game
