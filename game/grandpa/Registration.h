#pragma once
namespace game {
// Registers GrandPa with the component registry.
void registerGrandpaComponents();
}  // namespace game
