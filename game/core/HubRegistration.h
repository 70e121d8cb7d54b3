#pragma once
#include <string>
#include <vector>

namespace game {
// "" when every sentence is one of the game's objective sentences, else the
// fault, with `at` pointing at the first stranger ("/2"). Levels use it too.
std::string checkObjectiveSentences(const std::vector<std::string>& sentences, std::string* at);

// Registers the game scene hub and the objective manager.
void registerGameHubComponents();
}  // namespace game
