#pragma once

// Registers the component types of game/core with the engine's type registry.
void registerGameCoreComponents();
