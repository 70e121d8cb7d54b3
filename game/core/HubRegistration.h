#pragma once
namespace game {
// Registers the game scene hub and the objective manager.
void registerGameHubComponents();
}  // namespace game
