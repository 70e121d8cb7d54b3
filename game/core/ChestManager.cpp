/*
 * Takes a reward chest from closed to gone. Start looks up whether it was opened before and
 * otherwise draws its reward; ShowReward opens the panel, wires the button and records the chest
 * as opened; the button runs CollectReward, which hands the reward out and, after a delay, has
 * DisableChest remove the chest and complete the objective. The key made in Start ties these steps
 * to one entry in the store.
 */
#include "game/core/ChestManager.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_draw_list.h"
#include "game/core/GameManager.h"
#include "game/core/GameTexts.h"
#include "game/core/ObjectiveManager.h"
#include "game/core/PrefsKeys.h"

namespace game {
using namespace engine;

void ChestManager::Start() {
  // Kept rather than worked out anew each time, so a chest that moves after this still writes to
  // the entry it was read from.
  chestKey = PrefsKeys::ChestKey(transform()->position());
  const int stored = PlayerPrefs::GetInt(chestKey, PrefsKeys::kChestDefault);
  Log::info(gameObject()->name + " " + std::to_string(stored));
  if (stored == PrefsKeys::kFlagSet) {
    Trace::record("chest_gone", {{"chest", gameObject()->name}, {"key", chestKey}});
    gameObject()->SetActive(false);
    // Its reward panel opened before a quit and the reward was never
    // collected: the chest will not come back to disappear, so its own
    // objective is met here, or the level would wait on it for good.
    if (isCurrentObjective(ownObjective())) {
      Log::info("ChestManager: '" + gameObject()->name +
                "' was opened in an earlier run; its objective counts as met.");
      completeCurrentObjective();
    }
    return;
  }
  // An empty list leaves selectedReward as it was. The index stays inside the list because the
  // upper bound of the range is exclusive.
  if (!possibleRewards.empty()) {
    const int i = Random::range(0, static_cast<int>(possibleRewards.size()));
    selectedReward = possibleRewards[static_cast<size_t>(i)];
  }
  Trace::record("chest_ready",
                {{"chest", gameObject()->name}, {"key", chestKey}, {"reward", selectedReward.itemName}});
}

// Only the first two chests in the hub's list have an objective of their own. Any other chest, or
// a scene without a hub, gets an empty text. Start relies on this so that an already opened second
// chest does not meet the objective of the first.
std::string_view ChestManager::ownObjective() const {
  GameManager* hub = GameManager::instance.get();
  if (!hub) return {};
  const auto& chests = hub->chests;
  if (chests.size() > 0 && chests[0].get() == gameObject()) return texts::kFindChest;
  if (chests.size() > 1 && chests[1].get() == gameObject()) return texts::kFindSecondChest;
  return {};
}

void ChestManager::ShowReward() {
  GameObject* panel = rewardPanel.get();
  // Comes before anything is stored, so a chest that cannot show its reward is not marked as
  // opened.
  if (!panel || !hasReward()) {
    Log::info("ChestManager: '" + gameObject()->name + "' has " +
              (panel ? std::string("no reward to show") : std::string("no rewardPanel")) +
              "; it stays unopened in the store.");
    return;
  }
  // Opened before it started (a test, a scene made in code): the key is where it stands now.
  if (chestKey.empty()) chestKey = PrefsKeys::ChestKey(transform()->position());
  panel->SetActive(true);
  bool pictureShown = false;
  if (Image* image = rewardImage.get()) {
    // Without its picture the reward is still named: the text alone tells
    // the player what he got.
    const std::string& sprite = selectedReward.itemSprite;
    const bool drawn = !sprite.empty() && isKnownSprite(sprite);
    if (!drawn)
      Log::warning("ChestManager: the reward \"" + selectedReward.itemName + "\" has " +
                   (sprite.empty() ? std::string("no picture") : "an unknown picture \"" + sprite + "\"") +
                   "; showing its text alone.");
    image->sprite = drawn ? sprite : std::string();
    image->setEnabled(drawn);
    pictureShown = drawn;
  }
  if (Text* t = rewardText.get()) t->setText(std::string(texts::kRewardFound) + selectedReward.itemName);
  if (Button* b = rewardButton.get()) {
    // Clears what an earlier showing may have attached; otherwise one click could run several
    // collections.
    b->removeAllListeners();
    b->addListener(this, &ChestManager::CollectReward);
    b->gameObject()->SetActive(true);
  }
  // Written and saved when the reward is shown, not when it is collected, so from here on a
  // restart finds this chest opened.
  PlayerPrefs::SetInt(chestKey, PrefsKeys::kFlagSet);
  PlayerPrefs::Save();
  Trace::record("reward_shown", {{"chest", gameObject()->name},
                                 {"key", chestKey},
                                 {"reward", selectedReward.itemName},
                                 {"picture", pictureShown}});
}

// The manager is held as a plain Component, so the pick-up method is found by name through the
// registry. Each failed check logs and returns, and CollectReward still goes on to close the panel
// and retire the chest.
void ChestManager::giveWeapon(const char* handler) {
  Component* manager = pickThrowManager.get();
  if (!manager) {
    Log::info("ChestManager: '" + gameObject()->name + "' has no pickThrowManager; the reward \"" +
              selectedReward.itemName + "\" is collected without a weapon.");
    return;
  }
  const TypeInfo* type = registry().typeOf(*manager);
  if (!type || !type->findHandler(handler)) {
    Log::info("ChestManager: the pickThrowManager of '" + gameObject()->name + "' has no " + handler +
              "; the reward \"" + selectedReward.itemName + "\" is collected without a weapon.");
    return;
  }
  callHandler(manager, handler, {});
}

void ChestManager::CollectReward() {
  // The chest stays active until the delay is over, so a second click can still arrive;
  // `collected_` is set before anything is handed out and makes that click do nothing.
  if (!hasReward() || collected_) return;
  collected_ = true;
  const std::string& name = selectedReward.itemName;
  GameManager* hub = GameManager::instance.get();
  // Rewards are recognised by their item name, which must equal one of these texts exactly. A name
  // that matches none gives nothing, yet the chest is still used up.
  if (name == texts::kRewardRocketLauncher) {
    giveWeapon("pickRocketLauncher");
  } else if (name == texts::kRewardWaterGun) {
    giveWeapon("pickWaterGun");
  } else if (name == texts::kRewardShockGun) {
    giveWeapon("pickShockGun");
  } else if (name == texts::kRewardHeadPhone) {
    // Stored even without a hub, so the headphones are kept though nothing in the scene can react
    // to them.
    PrefsKeys::HeadPhone.set(PrefsKeys::kFlagSet);
    if (hub) {
      hub->HeadPhonePutOn();
      if (GameObject* b = hub->HeadPhoneOPenBtn.get()) b->SetActive(false);
    }
  } else if (name == texts::kRewardTab) {
    PrefsKeys::Tab.set(PrefsKeys::kFlagSet);
    if (hub) {
      hub->TabOpen();
      if (GameObject* overlay = hub->nonClickableImage.get()) overlay->SetActive(true);
    }
  }
  Trace::record("reward_collected", {{"chest", gameObject()->name}, {"reward", name}});
  CloseRewardPanel();
  // The objective is completed in DisableChest, so it too waits for `disableDelay`.
  Invoke(&ChestManager::DisableChest, disableDelay);
}

void ChestManager::CloseRewardPanel() {
  if (GameObject* panel = rewardPanel.get()) panel->SetActive(false);
}

// Accepts either chest objective, whichever chest this is, while Start asks for the chest's own.
void ChestManager::DisableChest() {
  gameObject()->SetActive(false);
  Trace::record("chest_disabled", {{"chest", gameObject()->name}, {"key", chestKey}});
  if (isCurrentObjective(texts::kFindChest) || isCurrentObjective(texts::kFindSecondChest))
    completeCurrentObjective();
}

}  // namespace game
