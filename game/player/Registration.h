#pragma once
// Registers the player's component types (fields by their scene names, and
// handlers) with the engine's type registry. Call once at start-up, after
// the engine modules have registered theirs.

namespace game {
void registerPlayerComponents();
}  // namespace game
