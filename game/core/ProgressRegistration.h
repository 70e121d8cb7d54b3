#pragma once
// The levels, the keys and the chests as registered types: their fields,
// handlers, scene-value records and the checks of what a scene gives them.
// Called by registerCoreComponents.

#include <string>
#include <vector>

namespace game {

struct Level;
struct RewardItem;

void registerProgressComponents();

// "" when sound, else the fault with `at` pointing at it ("/1/rewardKeys").
std::string checkLevels(const std::vector<Level>& levels, std::string* at);
std::string checkRewards(const std::vector<RewardItem>& rewards, std::string* at);

}  // namespace game
