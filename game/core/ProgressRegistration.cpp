/*
 * Ties the level, key and chest types to the engine's registry and checks the values a scene gives
 * them. Each check returns an empty string for a good value or a sentence naming the fault. The
 * checks on lists and on the scene also write a path into `at`, and nested checks build that path
 * from the inside out. The single-field checks see one value at a time, while checkSetup compares
 * an ObjectiveManager with the other objects loaded beside it.
 */
#include "game/core/ProgressRegistration.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/data/record_codec.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_draw_list.h"
#include "game/core/ChestManager.h"
#include "game/core/GameManager.h"
#include "game/core/GameTexts.h"
#include "game/core/ObjectiveManager.h"
#include "game/core/PlayerInventory.h"
#include "game/core/Registration.h"

namespace game {
namespace {
constexpr size_t kGuideArrows = 4;  // the objective set-up shows arrows 0..3

// The path argument is unnamed because a single number has nothing inside it to point at. 0
// passes.
std::string checkNotNegative(const int& value, std::string*) {
  return value < 0 ? "a number of keys is 0 or more, found " + std::to_string(value) : "";
}

// The finite test is needed beside the comparison, since infinity would pass value >= 0.
std::string checkDelay(const float& value, std::string*) {
  return std::isfinite(value) && value >= 0 ? "" : "a delay in seconds is 0 or more";
}

// The name is tested before the sprite, so a reward with both faults reports only the name. The
// path written here is relative to the reward; checkRewards puts the index in front.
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
// The hub among the file's objects, or null.
const GameManager* findHub(const std::vector<engine::GameObject*>& roots) {
  // Walks the hierarchy with its own stack instead of recursion. The stack is taken from the back,
  // so the last root is searched first, and with two hubs in different roots the one under the
  // later root is returned.
  std::vector<const engine::GameObject*> open(roots.begin(), roots.end());
  while (!open.empty()) {
    const engine::GameObject* go = open.back();
    open.pop_back();
    // A null root is skipped here, before its components are asked for.
    if (!go) continue;
    if (const auto* hub = go->GetComponent<GameManager>()) return hub;
    for (const engine::Transform* child : go->transform()->children()) open.push_back(child->gameObject());
  }
  return nullptr;
}

// The comparison is exact, so a sentence that differs by a letter or a space does not count as
// used.
bool uses(const std::vector<Level>& levels, std::string_view sentence) {
  for (const Level& level : levels)
    for (const std::string& s : level.objectives)
      if (s == sentence) return true;
  return false;
}

// What an objective's set-up reaches in the scene must be there: the guide
// arrows 0..3, the two chests of the hub, the football and its spawn point.
std::string checkSetup(const ObjectiveManager& m, const std::vector<engine::GameObject*>& roots,
                       std::string* at) {
  // Every level is searched, whatever currentLevel says, so a need that arises only in the last
  // level is still found at load.
  const bool chestOne = uses(m.levels, texts::kFindChest);
  const bool chestTwo = uses(m.levels, texts::kFindSecondChest);
  const bool football = uses(m.levels, texts::kFootballInNet);
  const bool rats = uses(m.levels, texts::kReleaseRats);
  if (chestOne || chestTwo || football || rats) {
    // The size is tested before the loop below, which indexes entries 0 to 3 without a bounds
    // check of its own.
    if (m.arrows.size() < kGuideArrows) {
      *at = "/arrows";
      return "the levels' objectives show guide arrows 0.." + std::to_string(kGuideArrows - 1) + ", but " +
             std::to_string(m.arrows.size()) + " are set";
    }
    // Only the first four entries matter here; an empty fifth one passes.
    for (size_t i = 0; i < kGuideArrows; ++i)
      if (!m.arrows[i]) {
        *at = "/arrows/" + std::to_string(i);
        return "guide arrow " + std::to_string(i) + " is empty; the levels' objectives show it";
      }
  }
  // When both references are missing, the path names the football first.
  if (football && (!m.footBall || !m.footBallTransform)) {
    *at = m.footBall ? "/footBallTransform" : "/footBall";
    return "the levels hold the football objective, which needs the football and its spawn point";
  }
  if (chestOne || chestTwo) {
    // The second chest objective asks for both chests even when no level holds the first one.
    const size_t needed = chestTwo ? 2 : 1;
    const GameManager* hub = findHub(roots);
    size_t set = 0;
    // Counts the chests set from the front and stops at the first gap: with chest 0 empty and
    // chest 1 set the count is 0. The bounds test has to come before the index.
    if (hub)
      while (set < hub->chests.size() && set < needed && hub->chests[set]) ++set;
    // Without a hub the count stays 0 while at least 1 is needed, so that case lands here too and
    // gets its own wording.
    if (set < needed) {
      *at = "/levels";
      return std::string("the levels hold a chest objective, which shows ") +
             (needed == 2 ? "chests 0 and 1" : "chest 0") + " of GameManager.chests, but " +
             (hub ? "it has " + std::to_string(set) + " set" : std::string("this file has no GameManager"));
    }
  }
  return "";
}
}  // namespace

std::string checkLevels(const std::vector<Level>& levels, std::string* at) {
  // The first faulty level ends the check, so later faults show up only after it is corrected. An
  // empty list of levels passes.
  for (size_t i = 0; i < levels.size(); ++i) {
    const std::string here = "/" + std::to_string(i);
    const Level& level = levels[i];
    if (level.objectives.empty()) {
      *at = here + "/objectives";
      return "a level without objectives could never be finished";
    }
    std::string inner;
    // The sentence check knows only its own list and answers with a path such as "/2"; for level 1
    // that becomes "/1/objectives/2".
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
    // For reward 3 without a name the inner path "/itemName" becomes "/3/itemName". An empty list
    // passes, as the loop never runs.
    if (std::string fault = checkReward(rewards[i], &inner); !fault.empty()) {
      *at = "/" + std::to_string(i) + inner;
      return fault;
    }
  }
  return "";
}

void registerProgressComponents() {
  // Level and RewardItem are values held in the managers' lists, not components, so they get
  // record codecs. These are installed ahead of the managers that use them.
  engine::data::RecordCodec<Level>("Level")
      .field("objectives", &Level::objectives)
      .field("rewardKeys", &Level::rewardKeys)
      .install();
  engine::data::RecordCodec<RewardItem>("RewardItem")
      .field("itemName", &RewardItem::itemName)
      .field("itemSprite", &RewardItem::itemSprite)
      .install();

  // A checkedBy call stands directly behind the field it checks, with that field's type, so keep
  // the pair together when adding fields. checkSetup is attached to the load as a whole because it
  // needs the levels, the arrows, the football and the hub at the same time.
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
      .handler("ObjectiveTextToggle", &ObjectiveManager::ObjectiveTextToggle)
      .checkedAfterLoad(checkSetup);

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

  // The chest's price shares the check of the player's key total, so a chest that needs 0 keys is
  // accepted.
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
