#include "game/core/ProgressRegistration.h"

#include <cmath>

#include "engine/core/registry.h"
#include "engine/data/record_codec.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_draw_list.h"
#include "game/core/ChestManager.h"
#include "game/core/ObjectiveManager.h"
#include "game/core/PlayerInventory.h"
#include "game/core/Registration.h"

namespace game {
namespace {
std::string checkNotNegative(const int& value, std::string*) {
  return value < 0 ? "a number of keys is 0 or more, found " + std::to_string(value) : "";
}

std::string checkDelay(const float& value, std::string*) {
  return std::isfinite(value) && value >= 0 ? "" : "a delay in seconds is 0 or more";
}

std::string checkReward(const RewardItem& reward, std::string* at) {
  if (reward.itemName.empty()) {
    *at = "/itemName";
    return "a reward needs a name: the panel shows it, and collecting it goes by it";
  }
  if (!reward.itemSprite.empty() && !engine::isKnownSprite(reward.itemSprite)) {
    *at = "/itemSprite";
    return "\"" + reward.itemSprite + "\" is not a sprite the UI can draw (leave it empty for no picture)";
  }
  return "";
}
}  // namespace

std::string checkLevels(const std::vector<Level>& levels, std::string* at) {
  for (size_t i = 0; i < levels.size(); ++i) {
    const std::string here = "/" + std::to_string(i);
    const Level& level = levels[i];
    if (level.objectives.empty()) {
      *at = here + "/objectives";
      return "a level without objectives could never be finished";
    }
    std::string inner;
    if (std::string fault = checkObjectiveSentences(level.objectives, &inner); !fault.empty()) {
      *at = here + "/objectives" + inner;
      return fault;
    }
    if (level.rewardKeys < 0) {
      *at = here + "/rewardKeys";
      return "a level pays 0 keys or more, found " + std::to_string(level.rewardKeys);
    }
  }
  return "";
}

std::string checkRewards(const std::vector<RewardItem>& rewards, std::string* at) {
  for (size_t i = 0; i < rewards.size(); ++i) {
    std::string inner;
    if (std::string fault = checkReward(rewards[i], &inner); !fault.empty()) {
      *at = "/" + std::to_string(i) + inner;
      return fault;
    }
  }
  return "";
}

void registerProgressComponents() {
  engine::data::RecordCodec<Level>("Level")
      .field("objectives", &Level::objectives)
      .field("rewardKeys", &Level::rewardKeys)
      .install();
  engine::data::RecordCodec<RewardItem>("RewardItem")
      .field("itemName", &RewardItem::itemName)
      .field("itemSprite", &RewardItem::itemSprite)
      .install();

  engine::registry()
      .add<ObjectiveManager>("ObjectiveManager")
      .field("levels", &ObjectiveManager::levels)
      .checkedBy<std::vector<Level>>(checkLevels)
      .field("currentLevel", &ObjectiveManager::currentLevel)
      .field("currentObjective", &ObjectiveManager::currentObjective)
      .field("earnedKeys", &ObjectiveManager::earnedKeys)
      .field("levelCompleted", &ObjectiveManager::levelCompleted)
      .field("objectiveBG", &ObjectiveManager::objectiveBG)
      .field("objectiveText", &ObjectiveManager::objectiveText)
      .field("Objectivetext_2", &ObjectiveManager::Objectivetext_2)
      .field("levelText", &ObjectiveManager::levelText)
      .field("progressSlider", &ObjectiveManager::progressSlider)
      .field("rewardText", &ObjectiveManager::rewardText)
      .field("keysCount", &ObjectiveManager::keysCount)
      .field("footBall", &ObjectiveManager::footBall)
      .field("footBallTransform", &ObjectiveManager::footBallTransform)
      .field("keyAttractor", &ObjectiveManager::keyAttractor)
      .field("arrows", &ObjectiveManager::arrows)
      .field("successSound", &ObjectiveManager::successSound)
      .field("duckSound", &ObjectiveManager::duckSound)
      .field("arrowSound", &ObjectiveManager::arrowSound)
      .handler("GetCurrentObjective", &ObjectiveManager::GetCurrentObjective)
      .handler("CompleteObjective", &ObjectiveManager::CompleteObjective)
      .handler("MarkObjectiveCompleted", &ObjectiveManager::MarkObjectiveCompleted)
      .handler("ShowLevelCompletePanel", &ObjectiveManager::ShowLevelCompletePanel)
      .handler("NextLevel", &ObjectiveManager::NextLevel)
      .handler("DelayNextLevel", &ObjectiveManager::DelayNextLevel)
      .handler("ObjectiveTextToggle", &ObjectiveManager::ObjectiveTextToggle);

  engine::registry()
      .add<PlayerInventory>("PlayerInventory")
      .field("totalKeys", &PlayerInventory::totalKeys)
      .checkedBy<int>(checkNotNegative)
      .field("keyText", &PlayerInventory::keyText)
      .handler("AddKey", &PlayerInventory::AddKey)
      .handler("UseKeys", &PlayerInventory::UseKeys)
      .handler("SaveKeys", &PlayerInventory::SaveKeys)
      .handler("LoadKeys", &PlayerInventory::LoadKeys)
      .handler("UpdateKeyText", &PlayerInventory::UpdateKeyText);

  engine::registry()
      .add<ChestManager>("ChestManager")
      .field("isOpened", &ChestManager::isOpened)
      .field("RequiredKeys", &ChestManager::RequiredKeys)
      .checkedBy<int>(checkNotNegative)
      .field("animator", &ChestManager::animator)
      .field("particles", &ChestManager::particles)
      .field("rewardPanel", &ChestManager::rewardPanel)
      .field("rewardImage", &ChestManager::rewardImage)
      .field("rewardText", &ChestManager::rewardText)
      .field("rewardButton", &ChestManager::rewardButton)
      .field("possibleRewards", &ChestManager::possibleRewards)
      .checkedBy<std::vector<RewardItem>>(checkRewards)
      .field("disableDelay", &ChestManager::disableDelay)
      .checkedBy<float>(checkDelay)
      .field("selectedReward", &ChestManager::selectedReward)
      .field("pickThrowManager", &ChestManager::pickThrowManager)
      .expects("Pick_Throw_Manager")
      .field("chestKey", &ChestManager::chestKey)
      .handler("ShowReward", &ChestManager::ShowReward)
      .handler("CollectReward", &ChestManager::CollectReward)
      .handler("CloseRewardPanel", &ChestManager::CloseRewardPanel)
      .handler("DisableChest", &ChestManager::DisableChest);
}

}  // namespace game
