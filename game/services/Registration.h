#pragma once
namespace game {
// Registers the start-up services' components.
void registerServicesComponents();
}  // namespace game
