#pragma once
// A chest in the house: it costs keys (the hub's OpenChest takes them and
// plays the lid), hands out one reward drawn when the scene starts, stays
// opened for good once its reward panel has shown ("Chest_(x, y, z)" in the
// settings store), and disappears a few seconds after the reward is
// collected, which is what completes the two chest objectives.

#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/component.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace game {

// One candidate reward, authored in the scene. Five names do something when
// collected (texts::kRewardRocketLauncher ... kRewardTab); any other is
// shown and collected without further effect.
struct RewardItem {
  std::string itemName;    // shown as "You found <itemName>"; never empty in a scene
  std::string itemSprite;  // the picture's sprite name; empty: the panel shows the text alone
};

class ChestManager : public engine::Behaviour {
 public:
  bool isOpened = false;                        // set by the hub's OpenChest once the keys are paid
  int RequiredKeys = 0;                         // price in keys, >= 0
  engine::Ref<engine::Animator> animator;       // the lid: bool "isOpen", trigger "Open"
  engine::Ref<engine::GameObject> particles;    // shown 0.7 s into the opening
  engine::Ref<engine::GameObject> rewardPanel;  // may be absent: the chest then shows nothing
  engine::Ref<engine::Image> rewardImage;
  engine::Ref<engine::Text> rewardText;
  engine::Ref<engine::Button> rewardButton;
  std::vector<RewardItem> possibleRewards;
  float disableDelay = 5;     // seconds from collecting to the chest's disappearance, >= 0
  RewardItem selectedReward;  // drawn at start; an empty name: none
  engine::Ref<engine::Behaviour>
      pickThrowManager;  // the Pick_Throw_Manager that takes weapon rewards; may be empty
  std::string chestKey;  // "Chest_(x, y, z)", this chest's settings-store key

  void Start() override;

  void ShowReward();
  void CollectReward();
  void CloseRewardPanel();
  void DisableChest();

 private:
  bool hasReward() const { return !selectedReward.itemName.empty(); }
  void giveWeapon(const char* handler);
  // The objective sentence this chest's place in GameManager.chests stands
  // for (index 0 the house chest, 1 the first-floor chest), or "".
  std::string_view ownObjective() const;

  bool collected_ = false;  // CollectReward ran: a second press gives nothing more
};

}  // namespace game
