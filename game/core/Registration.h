#pragma once
// Registers the component types of game/core (the hub, the objective
// manager, the tips and the message line) with the engine's type registry.

#include <string>
#include <vector>

namespace game {

void registerCoreComponents();

// "" when every sentence is one of the game's objective sentences, else the
// fault, with `at` pointing at the first stranger ("/2"). Levels use it too.
std::string checkObjectiveSentences(const std::vector<std::string>& sentences, std::string* at);

}  // namespace game
