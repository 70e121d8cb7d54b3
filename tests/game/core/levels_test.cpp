// Levels and objectives on the small progress scene: the banner's counter
// and bar, the reward line, the level-complete panel and the next level, the
// stored progress and what a start makes of it (a finished level, a game
// completed, indexes from a damaged store), and each objective's set-up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/prefs/player_prefs.h"
#include "game/core/GameTexts.h"
#include "tests/game/core/progress_scene.h"

namespace game_core_test {
namespace {
using game::Level;
namespace texts = game::texts;

// The level lists need std::string, and the case tables below keep pointers to these objects, so
// they have to live as long as the tests do.
const std::string kFlower(texts::kBreakFlower);
const std::string kThrow(texts::kThrowAtGrandPa);
const std::string kScratch(texts::kScratchObject);
const std::string kRats(texts::kReleaseRats);
const std::string kChest(texts::kFindChest);
const std::string kSecondChest(texts::kFindSecondChest);

// The default of -100 marks a key that was never written. It cannot be mistaken for 0 or for the
// negative values some tests put in the store.
int stored(const char* key) { return engine::PlayerPrefs::GetInt(key, -100); }

class Levels : public ProgressScene {
 protected:
  // Building the scene also starts it. A test that wants stored progress or keys to be found must
  // write them to the store before calling this.
  void play(std::vector<Level> levels) {
    SceneSetup s;
    s.levels = std::move(levels);
    build(s);
  }
  // Completing the last objective leaves currentLevel alone and moves currentObjective to the
  // list's size, which ends the loop: two objectives take two reports. currentLevel must be a
  // valid index, and every report must advance, or the loop would not end.
  void finishLevel() {
    const Level* l = &objectives->levels[static_cast<size_t>(objectives->currentLevel)];
    while (objectives->currentObjective < static_cast<int>(l->objectives.size()))
      objectives->CompleteObjective();
  }
};

TEST_F(Levels, ThreeObjectivesCountUpAndFillTheBar) {
  play({Level{{kFlower, kThrow, kScratch}, 2}, Level{{kFlower}, 1}});
  struct Step {
    const char* counter;
    float bar;
    const std::string* sentence;
  };
  // The counter shows the objective being worked on, while the bar shows the share already done.
  // After one of three is completed they read "2/3" and 1/3, so the bar is full only when the
  // level ends.
  const Step steps[] = {{"1/3", 0.0f, &kFlower}, {"2/3", 1.0f / 3, &kThrow}, {"3/3", 2.0f / 3, &kScratch}};
  for (const Step& s : steps) {
    EXPECT_TRUE(banner->activeSelf()) << s.counter;
    EXPECT_EQ(counter->text(), s.counter);
    EXPECT_FLOAT_EQ(bar->value(), s.bar) << s.counter;
    EXPECT_EQ(objectiveText->text(), *s.sentence);
    EXPECT_EQ(levelText->text(), "Level 1");
    EXPECT_EQ(objectives->GetCurrentObjective(), *s.sentence);
    objectives->CompleteObjective();
  }
  EXPECT_FLOAT_EQ(bar->value(), 1.0f) << "the bar is full once the level ends";
  EXPECT_EQ(counter->text(), "3/3") << "the texts stay as they were";
  EXPECT_FALSE(banner->activeSelf());
  EXPECT_TRUE(objectives->levelCompleted);
  EXPECT_EQ(objectives->GetCurrentObjective(), "");
  // The stored level stays at 0 until the next level is opened. An objective count of 3, one past
  // the last index, is what marks level 0 as finished.
  EXPECT_EQ(stored("CurrentLevel"), 0);
  EXPECT_EQ(stored("CurrentObjective"), 3) << "the finished level's objective count is saved";
  EXPECT_EQ(count("objective_completed"), 3);
  ASSERT_EQ(count("level_completed"), 1);
  const engine::TraceValue* paid = events("level_completed")[0]->get("paid");
  ASSERT_NE(paid, nullptr);
  // Reading the value with std::get<bool> also requires that the event holds it as a bool.
  EXPECT_TRUE(std::get<bool>(*paid));
}

TEST_F(Levels, TheRewardLineCountsTheKeys) {
  struct Case {
    int keys;
    const char* line;
  };
  const Case cases[] = {{0, "Congratulations! You got 0 key!"},
                        {1, "Congratulations! You got 1 key!"},
                        {2, "Congratulations! You got 2 keys!"},
                        {3, "Congratulations! You got 3 keys!"}};
  for (const Case& c : cases) {
    // gtest has already run SetUp once before the body and runs TearDown once after it. Calling
    // the pair here gives each case its own scene and store, so the fixture has to cope with
    // repeated calls.
    SetUp();
    engine::PlayerPrefs::SetInt("TotalKeys", 4);
    play({Level{{kFlower}, c.keys}});
    objectives->CompleteObjective();
    EXPECT_EQ(rewardLine->text(), c.line);
    EXPECT_EQ(keysCount->text(), std::to_string(c.keys));
    EXPECT_EQ(objectives->earnedKeys, c.keys);
    // Starting from 4 rather than 0 shows that the reward is added to the keys owned. The banner
    // line and keysCount show only the level's own share.
    EXPECT_EQ(inventory->totalKeys, 4 + c.keys);
    EXPECT_EQ(stored("TotalKeys"), 4 + c.keys) << "paid keys are stored at once";
    EXPECT_EQ(keyText->text(), std::to_string(4 + c.keys));
    TearDown();
  }
}

TEST_F(Levels, AFinishedLevelIgnoresReportsAndPlaysItsSoundOnce) {
  play({Level{{kFlower, kThrow}, 3}, Level{{kScratch}, 1}});
  finishLevel();
  ASSERT_TRUE(objectives->levelCompleted);
  for (int i = 0; i < 3; ++i) objectives->CompleteObjective();
  game::completeCurrentObjective();
  // Three direct reports and one through the free function make four log lines, so both ways in
  // meet the same guard.
  EXPECT_EQ(logged(texts::kLogLevelsDone), 4);
  EXPECT_EQ(objectives->currentObjective, 2);
  EXPECT_EQ(inventory->totalKeys, 3) << "paid once";
  EXPECT_EQ(count("success_sound"), 1);
  int played = 0;
  for (const engine::TraceEvent* e : events("sound"))
    if (e->str("clip") == "success") ++played;
  EXPECT_EQ(played, 1) << "on the baby's source";
  EXPECT_FALSE(game::isCurrentObjective(kFlower));
}

TEST_F(Levels, ThePanelOpensASecondAfterTheLevelAndTheNextLevelFollows) {
  play({Level{{kFlower}, 3}, Level{{kThrow, kScratch}, 1}});
  overlay->SetActive(true);
  objectives->CompleteObjective();
  // The two waits bracket the one-second delay: nothing at 0.95 s, the panel at 1.05 s. The 1.95 s
  // and 2.05 s checks further down do the same for the two-second flight of the keys.
  tickSeconds(0.95f);
  EXPECT_FALSE(levelPanel->activeSelf());
  tickSeconds(0.1f);
  EXPECT_TRUE(levelPanel->activeSelf());
  EXPECT_TRUE(confetti->activeSelf());
  EXPECT_FALSE(overlay->activeSelf()) << "the tablet's overlay gives way to the panel";

  objectives->NextLevel();
  // Without a guard, the second press could start a second wait and skip a level. The single
  // next_level event at the end shows that only one was accepted.
  objectives->NextLevel();  // a second press while the keys fly changes nothing
  EXPECT_FALSE(levelPanel->activeSelf());
  EXPECT_TRUE(attractor->activeSelf());
  EXPECT_EQ(burst->count, 3) << "one key flies for each key earned";
  EXPECT_TRUE(burst->playing());
  tickSeconds(1.95f);
  EXPECT_EQ(objectives->currentLevel, 0);
  tickSeconds(0.1f);
  EXPECT_EQ(objectives->currentLevel, 1);
  EXPECT_EQ(objectives->currentObjective, 0);
  EXPECT_FALSE(objectives->levelCompleted);
  EXPECT_FALSE(attractor->activeSelf());
  EXPECT_FALSE(confetti->activeSelf());
  EXPECT_TRUE(banner->activeSelf());
  EXPECT_EQ(levelText->text(), "Level 2");
  EXPECT_EQ(counter->text(), "1/2");
  EXPECT_FLOAT_EQ(bar->value(), 0.0f);
  EXPECT_EQ(objectives->GetCurrentObjective(), kThrow);
  EXPECT_EQ(stored("CurrentLevel"), 1);
  EXPECT_EQ(stored("CurrentObjective"), 0);
  EXPECT_EQ(count("next_level"), 1);
  // One level is still left to play, so the completed mark must not have been written at all.
  EXPECT_EQ(stored("GameCompleted"), -100);
}

TEST_F(Levels, AfterTheLastLevelTheTextSaysCompletedAndNothingIsSaved) {
  play({Level{{kFlower}, 1}});
  objectives->CompleteObjective();
  tickSeconds(1.1f);
  objectives->NextLevel();
  tickSeconds(2.1f);
  EXPECT_EQ(levelText->text(), "Completed!");
  EXPECT_FALSE(banner->activeSelf());
  EXPECT_EQ(objectives->GetCurrentObjective(), "");
  // The store keeps what the last objective wrote, level 0 with 1 of 1 done. There is no level 1
  // to store, and writing that index would point past the list.
  EXPECT_EQ(stored("CurrentLevel"), 0);
  EXPECT_EQ(stored("CurrentObjective"), 1);
  objectives->CompleteObjective();
  EXPECT_EQ(logged(texts::kLogLevelsDone), 1);
}

// A restart between a level's last objective and the next-level press finds
// the level finished: the panel comes back with its reward line, already
// paid, and its button goes on to the next level.
TEST_F(Levels, AFinishedLevelSurvivesARestart) {
  engine::PlayerPrefs::SetInt("TotalKeys", 1);
  play({Level{{kFlower, kThrow}, 3}, Level{{kScratch}, 0}});
  finishLevel();
  ASSERT_EQ(inventory->totalKeys, 4);
  // Two restarts in a row show that restoring a finished level changes nothing: the total stays at
  // 1 + 3 = 4 both times. The zero counts cover only what happened since the restart, as finishing
  // the level did play its sound and pay its keys.
  for (int run = 0; run < 2; ++run) {
    restart();
    EXPECT_TRUE(objectives->levelCompleted) << run;
    EXPECT_EQ(objectives->currentObjective, 2);
    EXPECT_EQ(rewardLine->text(), "Congratulations! You got 3 keys!");
    EXPECT_EQ(keysCount->text(), "3");
    EXPECT_EQ(levelText->text(), "Level 1") << "not \"Completed\": the level is still there";
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
    EXPECT_FALSE(banner->activeSelf());
    tickSeconds(1.05f);
    EXPECT_TRUE(levelPanel->activeSelf());
    EXPECT_EQ(inventory->totalKeys, 4) << "the keys are paid once";
    EXPECT_EQ(stored("TotalKeys"), 4);
    EXPECT_EQ(count("success_sound"), 0);
    EXPECT_EQ(count("keys_changed"), 0);
    EXPECT_EQ(logged(texts::kLogNoObjectives), 0);
    objectives->CompleteObjective();
    EXPECT_EQ(logged(texts::kLogLevelsDone), 1) << "the finished level still ignores reports";
  }
  objectives->NextLevel();
  tickSeconds(2.1f);
  EXPECT_EQ(levelText->text(), "Level 2");
  EXPECT_EQ(objectives->GetCurrentObjective(), kScratch);
  EXPECT_EQ(stored("CurrentLevel"), 1);
  EXPECT_EQ(stored("CurrentObjective"), 0);
}

TEST_F(Levels, ACompletedGameStillStartsOnLevelOne) {
  engine::PlayerPrefs::SetInt("GameCompleted", 1);
  // Stored alone, these indexes would resume at the second objective of level 2. The completed
  // mark overrides them, and play begins at the first objective of level 1.
  engine::PlayerPrefs::SetInt("CurrentLevel", 1);
  engine::PlayerPrefs::SetInt("CurrentObjective", 1);
  play({Level{{kFlower, kThrow}, 1}, Level{{kScratch, kThrow}, 1}});
  EXPECT_EQ(objectives->currentLevel, 0);
  EXPECT_EQ(objectives->currentObjective, 0);
  EXPECT_EQ(levelText->text(), "Level 1") << "\"Completed!\" is replaced at once";
  EXPECT_EQ(counter->text(), "1/2");
  EXPECT_FLOAT_EQ(bar->value(), 0.0f);
  EXPECT_EQ(objectives->GetCurrentObjective(), kFlower);
}

// Indexes from a damaged or hand-edited store take the start's failure path:
// nothing is current, nothing crashes, and reports are ignored.
TEST_F(Levels, StoredIndexesOutOfRangeFindNoObjective) {
  struct Case {
    int level;
    int objective;
  };
  // The levels have two objectives and one. An objective index may equal its level's size, which
  // means finished, so the first bad ones are 3 for level 0 and 2 for level 1. For the level
  // itself, 2 is already one past the end.
  const Case cases[] = {{-1, 0}, {2, 0}, {1000000, 0}, {0, -1}, {0, 3}, {1, 2}};
  for (const Case& c : cases) {
    SetUp();
    engine::PlayerPrefs::SetInt("CurrentLevel", c.level);
    engine::PlayerPrefs::SetInt("CurrentObjective", c.objective);
    play({Level{{kFlower, kThrow}, 1}, Level{{kScratch}, 1}});
    const std::string label = std::to_string(c.level) + "/" + std::to_string(c.objective);
    EXPECT_EQ(logged(texts::kLogNoObjectives), 1) << label;
    EXPECT_EQ(levelText->text(), "Completed") << label;
    EXPECT_EQ(objectives->GetCurrentObjective(), "") << label;
    objectives->CompleteObjective();
    EXPECT_EQ(count("objective_completed"), 0) << label;
    EXPECT_EQ(stored("CurrentLevel"), c.level) << label << ": the store is left as it was";
    TearDown();
  }
}

TEST_F(Levels, AnEmptyLevelListShowsCompleted) {
  play({});
  EXPECT_EQ(logged(texts::kLogNoObjectives), 1);
  EXPECT_EQ(levelText->text(), "Completed");
  objectives->CompleteObjective();
  // With no levels there is nothing to move on to, and the press must return without touching the
  // list. It adds no log line, so the one counted below comes from the report.
  objectives->NextLevel();
  EXPECT_EQ(logged(texts::kLogLevelsDone), 1);
}

TEST_F(Levels, ANegativeKeyCountStartsAtZero) {
  engine::PlayerPrefs::SetInt("TotalKeys", -4);
  play({Level{{kFlower}, 2}});
  EXPECT_EQ(inventory->totalKeys, 0);
  EXPECT_EQ(keyText->text(), "0");
  objectives->CompleteObjective();
  // The reward is added to the corrected 0, which gives 2. Added to the stored -4, it would give
  // -2.
  EXPECT_EQ(inventory->totalKeys, 2);
}

// The objective set-up shows what the objective needs, by the table's
// indexes into the arrows and the hub's chests.
TEST_F(Levels, EachObjectiveSetsUpItsArrowsAndChest) {
  struct Case {
    const std::string* sentence;
    std::vector<bool> arrowsShown;  // after the set-up, arrows 0..3 (all shown before)
    bool houseChest, upperChest;
  };
  // All arrows are raised before the set-up runs, so false marks one it took down: arrow 1 for the
  // first chest, arrow 0 for the rats. True means the arrow was up afterwards, whether raised or
  // left alone.
  const Case cases[] = {
      {&kChest, {true, false, true, true}, true, false},
      {&kSecondChest, {true, true, true, true}, false, true},
      {&kRats, {false, true, true, true}, false, false},
      {&kFlower, {true, true, true, true}, false, false},
  };
  for (const Case& c : cases) {
    SetUp();
    SceneSetup s;
    // The tested sentence comes second, behind a plain first objective. That leaves time to raise
    // all arrows between the build and the set-up being checked.
    s.levels = {Level{{kThrow, *c.sentence}, 0}};
    build(s);
    for (engine::GameObject* a : arrows) a->SetActive(true);
    objectives->CompleteObjective();  // the second objective is set up as it becomes current
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(arrows[i]->activeSelf(), c.arrowsShown[i]) << *c.sentence << i;
    EXPECT_EQ(chests[0]->gameObject()->activeSelf(), c.houseChest) << *c.sentence;
    EXPECT_EQ(chests[1]->gameObject()->activeSelf(), c.upperChest) << *c.sentence;
    TearDown();
  }
}

// The football's arrow points at the spawn point: once the ball is in the net
// it comes down, with the objective, not levels later with the rats.
TEST_F(Levels, TheFootballArrowComesDownWithItsObjective) {
  SceneSetup s;
  s.levels = {Level{{std::string(texts::kFootballInNet), kFlower}, 0}};
  build(s);
  EXPECT_TRUE(arrows[0]->activeSelf());
  objectives->CompleteObjective();
  EXPECT_FALSE(arrows[0]->activeSelf());
  for (size_t i = 1; i < 4; ++i) EXPECT_FALSE(arrows[i]->activeSelf()) << i;
}

TEST_F(Levels, ASetUpWithoutItsArrowsSkipsThemWithALogLine) {
  SceneSetup s;
  s.levels = {Level{{kChest}, 0}};
  // Two arrows allow the indexes 0 and 1, and this objective asks for index 2. Only that arrow is
  // skipped: the chest still appears, and arrow 1 ends up hidden.
  s.arrows = 2;
  build(s);
  EXPECT_TRUE(chests[0]->gameObject()->activeSelf());
  EXPECT_FALSE(arrows[1]->activeSelf());
  EXPECT_EQ(logged("uses guide arrow 2 but arrows has 2"), 1);
}

TEST_F(Levels, TheBannerButtonShowsAndHidesTheObjective) {
  play({Level{{kFlower}, 0}});
  // The button only changes what is visible. The objective stays current, so showing the banner
  // again needs no new set-up.
  objectives->ObjectiveTextToggle(false);
  EXPECT_FALSE(banner->activeSelf());
  objectives->ObjectiveTextToggle(true);
  EXPECT_TRUE(banner->activeSelf());
}

TEST_F(Levels, MarkObjectiveCompletedAdvancesLikeCompleteObjective) {
  play({Level{{kFlower, kThrow}, 0}});
  objectives->MarkObjectiveCompleted();
  EXPECT_EQ(objectives->GetCurrentObjective(), kThrow);
  EXPECT_EQ(counter->text(), "2/2");
}

}  // namespace
}  // namespace game_core_test
