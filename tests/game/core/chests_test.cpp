// Keys and chests on the small progress scene: paying, the chest's key in
// the settings store, the reward drawn at start, the panel and collecting,
// what each effective reward opens, and when the chest objectives complete.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/prefs/player_prefs.h"
#include "game/core/GameTexts.h"
#include "tests/game/core/progress_scene.h"

namespace game_core_test {
namespace {
using game::Level;
using game::RewardItem;
namespace texts = game::texts;

// The objective sentences also serve as identifiers: tests put them into a level and compare them
// with GetCurrentObjective().
const std::string kChest(texts::kFindChest);
const std::string kSecondChest(texts::kFindSecondChest);
const std::string kFlower(texts::kBreakFlower);

class Chests : public ProgressScene {
 protected:
  // The house chest's objective first, then a flower; the chest costs
  // `price` and holds `rewards`; the player owns `keys`.
  void play(int keys, int price, std::vector<RewardItem> rewards,
            std::vector<std::string> sentences = {kChest, kFlower}) {
    // The key count goes into the settings before build(), so that the inventory finds it there
    // when the scene starts.
    engine::PlayerPrefs::SetInt("TotalKeys", keys);
    SceneSetup s;
    s.levels = {Level{std::move(sentences), 1}};
    s.chests[0].price = price;
    s.chests[0].rewards = std::move(rewards);
    build(s);
  }
  // Pays for the house chest and waits for its reward panel.
  void openHouseChest() {
    // OpenChest() works on the chest aimed at, so aiming comes first. The helper checks nothing
    // itself: with too few keys or an empty chest it returns just the same with no panel up, so a
    // test that needs the panel has to assert it.
    aimAt(chests[0]);
    hub->OpenChest();
    tickSeconds(1.05f);
  }
  game::ChestManager* house() { return chests[0]; }
};

TEST_F(Chests, UseKeysPaysOnlyWhatIsOwned) {
  struct Case {
    int owned, price;
    bool paid;
    int left;
  };
  // Paying the exact amount works, one key short takes nothing, a price of 0 is paid without loss,
  // and a negative price is refused, as subtracting it would add keys.
  const Case cases[] = {{3, 3, true, 0}, {2, 3, false, 2}, {5, 0, true, 5}, {4, -1, false, 4}};
  for (const Case& c : cases) {
    // Each case gets a fresh scene by calling the fixture's own hooks. The framework has already
    // run SetUp once and will run TearDown once more after the body, so both have to bear being
    // repeated.
    SetUp();
    play(c.owned, 0, {});
    EXPECT_EQ(inventory->UseKeys(c.price), c.paid) << c.owned << " for " << c.price;
    EXPECT_EQ(inventory->totalKeys, c.left);
    // The inventory, the text on screen and the stored setting must agree after every attempt,
    // refused ones included.
    EXPECT_EQ(keyText->text(), std::to_string(c.left));
    EXPECT_EQ(engine::PlayerPrefs::GetInt("TotalKeys"), c.left);
    // The rat machine asks the same question by name.
    EXPECT_EQ(engine::askHandler<bool>(inventory, "UseKeys", c.price), c.left >= c.price && c.price >= 0);
    TearDown();
  }
}

TEST_F(Chests, TheChestKeyIsItsPositionWithTwoDecimals) {
  play(0, 0, {{"Sticker", "star"}});
  // The text rests on the house chest standing at 1.5, 0, -3.25 in the scene. Opened chests are
  // stored under this key, so another format or a moved chest would no longer find its old entry.
  EXPECT_EQ(house()->chestKey, "Chest_(1.50, 0.00, -3.25)");
  EXPECT_EQ(logged("HouseChest 0"), 1) << "the start logs the chest's name and its stored value";
  EXPECT_FALSE(chests[1]->gameObject()->activeSelf()) << "the other chest waits for its objective";
  EXPECT_TRUE(house()->chestKey.find("Chest_(") == 0);
}

TEST_F(Chests, TheRewardIsDrawnFromTheSeededSource) {
  const std::vector<RewardItem> rewards = {{"Sticker", "star"},
                                           {"Tab", ""},
                                           {"HeadPhone", "headphones"},
                                           {"Water Gun", ""},
                                           {"Balloon", "circle"}};
  std::vector<std::string> drawn;
  // Seed 3 comes twice to compare equal draws. Seed 11 only has to give one of the candidates; it
  // may well give the same reward, so no difference is demanded.
  for (uint64_t seed : {3u, 3u, 11u}) {
    SetUp();
    // The seed has to be set before play(), because the reward is drawn while the scene starts.
    engine::Random::initState(seed);
    play(0, 0, rewards);
    drawn.push_back(house()->selectedReward.itemName);
    TearDown();
  }
  EXPECT_EQ(drawn[0], drawn[1]) << "the same seed draws the same reward";
  for (const std::string& name : drawn) {
    bool candidate = false;
    for (const RewardItem& r : rewards) candidate = candidate || r.itemName == name;
    EXPECT_TRUE(candidate) << name;
  }
}

TEST_F(Chests, OpeningShowsTheRewardAndCollectingMakesTheChestDisappear) {
  play(3, 2, {{"Sticker", "star"}});
  openHouseChest();
  // 3 keys less the price of 2.
  EXPECT_EQ(inventory->totalKeys, 1);
  ASSERT_TRUE(rewardPanel->activeSelf());
  EXPECT_EQ(rewardText->text(), "You found Sticker");
  EXPECT_EQ(rewardImage->sprite, "star");
  EXPECT_TRUE(rewardImage->enabled());
  EXPECT_TRUE(collect->gameObject()->activeSelf());
  EXPECT_EQ(collect->listenerCount(), 1u);
  // The chest counts as opened as soon as the panel shows, before anything is collected.
  // AShownRewardNeverCollectedIsGoneNextStart depends on this.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Chest_(1.50, 0.00, -3.25)"), 1) << "opened for good once shown";

  ASSERT_TRUE(collect->click());
  EXPECT_FALSE(rewardPanel->activeSelf());
  EXPECT_EQ(count("reward_collected"), 1);
  // The two waits of 4.9 s and 0.15 s bracket the 5 s delay: the chest is still there just before
  // it ends and gone at 5.05 s. Changing disableDelay means changing both.
  tickSeconds(4.9f);
  EXPECT_TRUE(house()->gameObject()->activeSelf());
  EXPECT_EQ(objectives->GetCurrentObjective(), kChest);
  tickSeconds(0.15f);
  EXPECT_FALSE(house()->gameObject()->activeSelf()) << "gone disableDelay (5 s) after collecting";
  EXPECT_EQ(objectives->GetCurrentObjective(), kFlower) << "its disappearance completes the objective";
  // A direct call bypasses the button and the closed panel, so the chest itself has to refuse the
  // second collection.
  house()->CollectReward();
  EXPECT_EQ(count("reward_collected"), 1) << "a reward is collected once";
}

TEST_F(Chests, TheSecondChestCompletesItsObjectiveToo) {
  engine::PlayerPrefs::SetInt("TotalKeys", 1);
  SceneSetup s;
  // The second chest's objective is put first so that this chest is active from the start; with
  // the house objective first it stays hidden.
  s.levels = {Level{{kSecondChest, kFlower}, 0}};
  build(s);
  ASSERT_TRUE(chests[1]->gameObject()->activeSelf());
  aimAt(chests[1]);
  hub->OpenChest();
  tickSeconds(1.05f);
  ASSERT_TRUE(collect->click());
  tickSeconds(5.05f);
  EXPECT_EQ(objectives->GetCurrentObjective(), kFlower);
}

TEST_F(Chests, ARewardWithoutItsPictureStillShowsItsText) {
  // The two cases are a reward with no picture named and one whose name matches no picture. Both
  // must leave the text readable and the image off.
  for (const char* sprite : {"", "no-such-picture"}) {
    SetUp();
    play(0, 0, {{"Marbles", sprite}});
    openHouseChest();
    ASSERT_TRUE(rewardPanel->activeSelf()) << sprite;
    EXPECT_EQ(rewardText->text(), "You found Marbles");
    EXPECT_FALSE(rewardImage->enabled()) << "no plain rectangle where the picture would be";
    TearDown();
  }
}

TEST_F(Chests, AChestWithoutRewardsTakesTheKeysAndStays) {
  play(4, 3, {});
  openHouseChest();
  EXPECT_EQ(inventory->totalKeys, 1) << "the keys are spent";
  EXPECT_TRUE(house()->isOpened);
  EXPECT_FALSE(rewardPanel->activeSelf());
  EXPECT_EQ(engine::PlayerPrefs::GetInt(house()->chestKey), 0) << "not stored as opened";
  // 8 s is well past the 5 s after which a collected chest disappears, so a late disappearance
  // would show here.
  tickSeconds(8);
  EXPECT_TRUE(house()->gameObject()->activeSelf()) << "it never disappears";
  EXPECT_EQ(objectives->GetCurrentObjective(), kChest) << "and never completes its objective";
  hub->OpenChest();
  EXPECT_EQ(inventory->totalKeys, 1) << "an opened chest takes nothing more";
}

// The reward panel opened and the game quit before collecting: on the next
// start the chest is gone and its reward lost, and its objective no longer
// waits for a disappearance that cannot come.
TEST_F(Chests, AShownRewardNeverCollectedIsGoneNextStart) {
  play(2, 2, {{"HeadPhone", "headphones"}});
  openHouseChest();
  ASSERT_TRUE(rewardPanel->activeSelf());
  // The settings outlive the restart while the scene is built anew, so the chest finds its stored
  // 1 and goes at its start.
  restart();
  EXPECT_FALSE(house()->gameObject()->activeSelf());
  EXPECT_EQ(count("chest_gone"), 1);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("HeadPhone"), 0) << "the reward is lost";
  // The objective has to move on without a collection, or the player would be stuck on a chest
  // that no longer exists.
  EXPECT_EQ(objectives->GetCurrentObjective(), kFlower);
}

TEST_F(Chests, ACollectedRewardOpensWhatItOpens) {
  struct Case {
    const char* reward;
    const char* key;  // the settings key it writes, or null
  };
  const Case cases[] = {{"HeadPhone", "HeadPhone"}, {"Tab", "Tab"}, {"Sticker", nullptr}};
  for (const Case& c : cases) {
    SetUp();
    play(0, 0, {{c.reward, ""}});
    openHouseChest();
    ASSERT_TRUE(collect->click()) << c.reward;
    // Both keys are checked for every reward, so one that writes the other's key is caught too.
    // c.key is tested first because a std::string must not be made from the null pointer of the
    // Sticker case.
    for (const char* key : {"HeadPhone", "Tab"})
      EXPECT_EQ(engine::PlayerPrefs::GetInt(key), c.key && std::string(c.key) == key ? 1 : 0)
          << c.reward << " " << key;
    const bool headphones = std::string(c.reward) == "HeadPhone";
    const bool tab = std::string(c.reward) == "Tab";
    EXPECT_EQ(hub->HeadPhone->activeSelf(), headphones) << c.reward;
    EXPECT_EQ(hub->HeadPhoneUI->activeSelf(), headphones) << c.reward;
    // Won and put on at once, or not won at all: either way not on offer.
    EXPECT_FALSE(hub->HeadPhoneOPenBtn->activeSelf()) << c.reward;
    EXPECT_EQ(tabScreen->activeSelf(), tab) << c.reward;
    EXPECT_EQ(overlay->activeSelf(), tab) << c.reward;
    TearDown();
  }
}

// Weapons go to the chest's Pick_Throw_Manager by its equip handlers; a chest
// without one still gives its reward away, with a log line.
class WeaponTaker : public engine::Behaviour {
 public:
  // Keeps every call in order, so comparing the whole list also catches a weapon equipped twice or
  // a second one beside it.
  std::vector<std::string> equipped;
  void pickRocketLauncher() { equipped.push_back("rocket"); }
  void pickWaterGun() { equipped.push_back("water"); }
  void pickShockGun() { equipped.push_back("shock"); }
};

TEST_F(Chests, WeaponRewardsGoToTheWeaponController) {
  struct Case {
    const char* reward;
    const char* equipped;
  };
  const Case cases[] = {{"Rocket Launcher", "rocket"}, {"Water Gun", "water"}, {"Shock Gun", "shock"}};
  for (const Case& c : cases) {
    for (bool withTaker : {true, false}) {
      SetUp();
      engine::registry()
          .add<WeaponTaker>("Pick_Throw_Manager")
          .handler("pickRocketLauncher", &WeaponTaker::pickRocketLauncher)
          .handler("pickWaterGun", &WeaponTaker::pickWaterGun)
          .handler("pickShockGun", &WeaponTaker::pickShockGun);
      play(0, 0, {{c.reward, ""}});
      WeaponTaker* taker = nullptr;
      if (withTaker) {
        taker = picker->gameObject()->AddComponent<WeaponTaker>();
        // The taker is attached after the scene was built, so the chest has to read this field
        // when the reward is collected, not at its start.
        house()->pickThrowManager = taker;
      }
      openHouseChest();
      ASSERT_TRUE(collect->click());
      if (taker) {
        EXPECT_EQ(taker->equipped, std::vector<std::string>{c.equipped}) << c.reward;
      } else {
        EXPECT_EQ(logged("has no pickThrowManager"), 1) << c.reward;
      }
      tickSeconds(5.05f);
      // The objective completes with or without a taker: a missing weapon controller must not
      // block progress.
      EXPECT_EQ(objectives->GetCurrentObjective(), kFlower) << c.reward;
      TearDown();
    }
  }
}

TEST_F(Chests, OpenChestWithNothingAimedAtSpendsNothing) {
  play(5, 2, {{"Sticker", ""}});
  aimAt(nullptr);
  hub->OpenChest();
  EXPECT_EQ(logged("OpenChest with no chest aimed at"), 1);
  EXPECT_EQ(inventory->totalKeys, 5);
  EXPECT_FALSE(house()->isOpened);
  EXPECT_FALSE(hub->messageText->gameObject()->activeSelf());
}

TEST_F(Chests, NotEnoughKeysIsSaidAndNothingChanges) {
  play(1, 2, {{"Sticker", ""}});
  // The helper runs its full wait here as well, so a panel that opened late despite the refused
  // payment would be noticed.
  openHouseChest();
  EXPECT_EQ(hub->messageText->text(), "not enough keys!");
  EXPECT_EQ(inventory->totalKeys, 1);
  EXPECT_FALSE(house()->isOpened);
  EXPECT_FALSE(rewardPanel->activeSelf());
}

TEST_F(Chests, AStoredChestIsHiddenAtStart) {
  // The key is written out because no chest exists yet to ask for chestKey, and it must be stored
  // before the chest starts.
  engine::PlayerPrefs::SetInt("Chest_(1.50, 0.00, -3.25)", 1);
  // The flower comes first, so the chest is still inactive after the build and its start runs only
  // once its own objective comes up.
  play(0, 0, {{"Sticker", ""}}, {kFlower, kChest});
  objectives->CompleteObjective();  // the chest objective shows the chest; its start hides it again
  tick();
  EXPECT_FALSE(house()->gameObject()->activeSelf());
  EXPECT_EQ(house()->selectedReward.itemName, "") << "no reward is drawn for a chest that is gone";
}

}  // namespace
}  // namespace game_core_test
