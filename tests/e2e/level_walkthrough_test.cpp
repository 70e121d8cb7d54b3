// Plays the first levels of the real game headless, from a fresh settings
// store, with the input a player gives: the football into the net, the house
// chest opened and its reward collected, a flower broken, a shoe thrown at
// GrandPa followed by a run out of the porch until he gives up, and the
// first-floor chest and another flower. Each level
// ends on its level-complete panel and its Next button goes on to the next.
// Teleports only move the baby (and GrandPa, once, to the porch) between
// rooms before an objective; the escape is run with the stick and Shift, and
// GrandPa chases to 20 m before he gives up: the garden must leave room to
// outrun him.
//
// The binary runs for the whole suite at once (one CTest entry): every test
// reads the same traces and the same settings file. NH_WALK_TRACE=FILE keeps
// the walkthrough's trace.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kFootball = "Pick up the football and throw it in the net.";
constexpr const char* kChest = "Find the chest in the house and open it.";
constexpr const char* kFlower = "Break any one Flower.";
constexpr const char* kEscape = "Throw any object at GrandPa 1 time and do not get caught.";
constexpr const char* kSecondChest = "Go to the 1st floor and find another chest.";

// Screen points (0..1 from the top left) of the panels' buttons, from the
// HUD layout: the level-complete card's Next button and the reward panel's
// Collect button.
constexpr const char* kNextButton = "0.5 0.667";
constexpr const char* kCollectButton = "0.745 0.671";
// The banner's hide button in its top-right corner, and the Goal button in the top row.
constexpr const char* kHideBanner = "0.954 0.186";
constexpr const char* kGoalButton = "0.768 0.074";

std::string tap(int frame, const char* where) {
  return std::to_string(frame) + " do touch down 1 " + where + "\n" + std::to_string(frame + 1) +
         " do touch up 1 " + where + "\n";
}

// The throw at GrandPa and the escape, from frame `at`, running until `until`:
// GrandPa on the porch, a shoe from the rack, the throw with the centre dot
// kept on him, then a run north through the porch's opening to the tree by
// the fence, and on west along the north fence should he still follow.
std::string escapeSteps(int at, int until) {
  auto f = [at](int d) { return std::to_string(at + d); };
  std::string s = f(0) + " do teleport GrandPa 10.2 0 3.2\n" + f(2) + " do teleport Player 12.2 0.05 6.3\n" +
                  f(6) + " do aim Shoe_01\n" + f(10) + " press Pick\n";
  for (int d = 26; d <= 50; ++d) s += f(d) + " do aim GrandPa\n";
  s += f(32) + " press Pick\n" + f(52) + " do aim Trunk6\n";
  s += f(54) + "-" + std::to_string(until) + " axis Vertical 1\n" + f(54) + "-" + std::to_string(until) +
       " key LeftShift\n";
  s += f(150) + " do aim Trunk0\n";
  return s;
}

// Frames are 1/30 s. Each step leaves the game time to finish the one before.
std::string walkthroughScript() {
  std::string s;
  // The banner hidden and brought back by its buttons.
  s += tap(3, kHideBanner) + tap(6, kGoalButton);
  // Level 1: the football lies in the hall two metres ahead of the baby.
  s += "10 do aim football\n12 press Pick\n";
  s += "40 do teleport Player 9.2 0.05 4\n44 do aim FootballNet/GoalTrigger\n48 press Pick\n";
  s += tap(120, kNextButton);
  // Level 2: the chest in the bedroom (2 keys from level 1), then a flower in the kitchen.
  s += "200 do teleport Player -7.0 0.05 -2.8\n204 do aim Chests/Chest0/Model\n208 press Pick\n";
  s += tap(260, kCollectButton);
  s += "440 do teleport Player -6.2 0.05 2.3\n444 do aim Flower_02\n448 press Pick\n";
  s += "470 do aim DiningTable\n474 press Pick\n";
  s += tap(560, kNextButton);
  // Level 3: a throw at GrandPa and the escape.
  s += escapeSteps(640, 1230);
  s += tap(1270, kNextButton);
  // Level 4: the chest in the first-floor study (3 of the 5 keys), then the
  // flower in the TV lawn's corner thrown at the TV.
  s += "1350 do teleport Player 6.9 3.25 3.3\n1354 do aim Chests/Chest1/Model\n1358 press Pick\n";
  s += tap(1410, kCollectButton);
  s += "1580 do teleport Player 5.8 0.05 7.4\n1584 do aim Flower_01\n1588 press Pick\n";
  s += "1610 do aim TV\n1614 press Pick\n";
  s += tap(1700, kNextButton);
  return s;
}

constexpr int kFrames = 1800;

struct Walk {
  int code = -1;
  std::string output;
  std::vector<json> events;
  json prefs;
};

// Runs the binary headless on `assets` with `script`, from the settings in
// `prefs` (JSON, or empty for a first run), in a scratch folder `dir`.
int runGame(const fs::path& dir, const fs::path& assets, const std::string& script, const std::string& prefs,
            int frames, std::string* output, std::vector<json>* events, json* stored) {
  fs::create_directories(dir / "data");
  std::ofstream(dir / "script.txt") << script;
  if (!prefs.empty()) std::ofstream(dir / "data" / "prefs.json") << prefs;
  const fs::path trace = dir / "trace.jsonl", log = dir / "out.txt";
  const std::string cmd = std::string("'") + NH_APP_BINARY + "' --assets '" + assets.string() +
                          "' --headless --scene Game --frame-time 0.0333333 --seed 3 --frames " +
                          std::to_string(frames) + " --trace '" + trace.string() + "' --script '" +
                          (dir / "script.txt").string() + "' --data-dir '" + (dir / "data").string() +
                          "' > '" + log.string() + "' 2>&1";
  const int code = e2e::run(cmd);
  *output = e2e::readAll(log);
  *events = e2e::readTrace(trace);
  if (stored) *stored = json::parse(e2e::readAll(dir / "data" / "prefs.json"), nullptr, false);
  // NH_WALK_TRACE=FILE keeps the walkthrough's trace for a look at what happened when.
  if (const char* keep = std::getenv("NH_WALK_TRACE"); keep && *keep && stored)
    fs::copy_file(trace, keep, fs::copy_options::overwrite_existing);
  return code;
}

Walk* walk = nullptr;

class LevelWalkthrough : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    walk = new Walk;
    const char* src = std::getenv("NH_SOURCE_DIR");
    const fs::path source = src && *src ? fs::path(src) : fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("nh_e2e_walkthrough_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    walk->code = runGame(dir / "walk", source / "assets", walkthroughScript(), "", kFrames, &walk->output,
                         &walk->events, &walk->prefs);
    fs::remove_all(dir);
  }
  static void TearDownTestSuite() {
    delete walk;
    walk = nullptr;
  }

  static std::vector<json> ofType(const std::string& type, const std::string& path = "") {
    std::vector<json> out;
    for (const json& e : walk->events)
      if (e.is_object() && e.value("type", "") == type && (path.empty() || e.value("path", "") == path))
        out.push_back(e);
    return out;
  }
  static int frameOf(const json& e) { return e.value("frame", -1); }
};

TEST_F(LevelWalkthrough, RunsCleanly) {
  ASSERT_EQ(walk->code, 0) << walk->output;
  for (const json& e : walk->events) {
    EXPECT_NE(e.value("type", ""), "error") << e.dump();
    EXPECT_NE(e.value("type", ""), "warning") << e.dump();
    if (e.value("type", "") == "command") {
      EXPECT_TRUE(e.value("ok", false)) << e.dump();
    }
  }
}

TEST_F(LevelWalkthrough, TheBannerHidesAndComesBack) {
  const auto hidden = ofType("hidden", "Canvas/ObjectiveBG");
  const auto shown = ofType("shown", "Canvas/ObjectiveBG");
  ASSERT_FALSE(hidden.empty());
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(ofType("clicked", "Canvas/ObjectiveBG/HideButton").size(), 1u);
  EXPECT_EQ(ofType("clicked", "Canvas/ObjectiveButton").size(), 1u);
  EXPECT_LE(frameOf(hidden[0]), 5);
  EXPECT_GT(frameOf(shown[0]), frameOf(hidden[0]));
  EXPECT_LE(frameOf(shown[0]), 8);
}

TEST_F(LevelWalkthrough, EachLevelEndsOnItsPanelAndNextGoesOn) {
  std::vector<std::string> done;
  for (const json& e : ofType("objective_completed")) done.push_back(e.value("objective", ""));
  EXPECT_EQ(done, (std::vector<std::string>{kFootball, kChest, kFlower, kEscape, kSecondChest, kFlower}));

  // The panel opens once per level, a second after its last objective, and
  // the Next press moves the banner on to the next level.
  const auto panels = ofType("level_complete_panel");
  const auto levels = ofType("level_completed");
  ASSERT_EQ(panels.size(), 4u);
  ASSERT_EQ(levels.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("level " + std::to_string(i + 1));
    EXPECT_EQ(levels[i].value("level", -1), static_cast<int>(i));
    EXPECT_NEAR(frameOf(panels[i]) - frameOf(levels[i]), 30, 2);
  }
  EXPECT_EQ(ofType("shown", "Canvas/LevelCompletePanel").size(), 4u);
  EXPECT_EQ(ofType("clicked", "Canvas/LevelCompletePanel/Card/NextButton").size(), 4u);
  EXPECT_EQ(ofType("next_level").size(), 4u);
  // Level 1's line is the scene's own; each Next writes the next one.
  std::vector<std::string> levelTexts;
  for (const json& e : ofType("text", "Canvas/ObjectiveBG/LevelText"))
    levelTexts.push_back(e.value("text", ""));
  EXPECT_EQ(levelTexts, (std::vector<std::string>{"Level 2", "Level 3", "Level 4", "Level 5"}));

  // The success sound once per level, not again while a panel waits.
  int success = 0;
  for (const json& e : ofType("sound"))
    if (e.value("clip", "") == "keys") ++success;
  EXPECT_EQ(success, 4);
}

TEST_F(LevelWalkthrough, TheKeysPayTheChestsAndTheirRewardsAreCollected) {
  // Levels pay 2, 2, 3 and 3; the house chest takes 2 and the first-floor chest 3.
  std::vector<int> totals;
  for (const json& e : ofType("keys_changed")) totals.push_back(e.value("total", -1));
  EXPECT_EQ(totals, (std::vector<int>{2, 0, 2, 5, 2, 5}));
  std::vector<std::string> counter;
  for (const json& e : ofType("text", "Canvas/KeyCounter/KeyText")) counter.push_back(e.value("text", ""));
  EXPECT_EQ(counter, (std::vector<std::string>{"2", "0", "2", "5", "2", "5"}));
  // A line the panel already shows is not written again.
  std::vector<std::string> lines;
  for (const json& e : ofType("text", "Canvas/LevelCompletePanel/Card/RewardText"))
    lines.push_back(e.value("text", ""));
  EXPECT_EQ(lines, (std::vector<std::string>{"Congratulations! You got 2 keys!",
                                             "Congratulations! You got 3 keys!"}));

  // Each chest: opened for its price, its reward shown and collected, gone 5 s later.
  const auto shown = ofType("reward_shown");
  const auto collected = ofType("clicked", "Canvas/ChestRewardPanel/CollectButton");
  const auto gone = ofType("chest_disabled");
  ASSERT_EQ(shown.size(), 2u);
  ASSERT_EQ(collected.size(), 2u);
  ASSERT_EQ(gone.size(), 2u);
  EXPECT_EQ(ofType("reward_collected").size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const std::string chest = "Chest" + std::to_string(i);
    SCOPED_TRACE(chest);
    EXPECT_EQ(shown[i].value("chest", ""), chest);
    EXPECT_EQ(gone[i].value("chest", ""), chest);
    EXPECT_NEAR(frameOf(gone[i]) - frameOf(collected[i]), 150, 2);
    EXPECT_EQ(ofType("hidden", "Chests/" + chest).size(), 1u) << "an opened chest goes for good";
  }
}

TEST_F(LevelWalkthrough, GrandPaGivesUpTheChaseWithoutACatch) {
  const auto hits = ofType("grandpa_hit");
  const auto gaveUp = ofType("grandpa_gave_up");
  ASSERT_FALSE(hits.empty());
  ASSERT_EQ(gaveUp.size(), 1u);
  EXPECT_TRUE(ofType("grandpa_catch").empty());
  EXPECT_GT(gaveUp[0].value("distance", 0.0), 20.0);
  // Nothing was teleported between the hit and the end of the chase.
  for (const json& e : ofType("command")) {
    const int f = frameOf(e);
    if (f >= frameOf(hits[0]) && f <= frameOf(gaveUp[0])) {
      EXPECT_EQ(e.value("line", "").find("teleport"), std::string::npos) << e.dump();
    }
  }
}

TEST_F(LevelWalkthrough, TheStoreHoldsTheProgressAndTheOpenedChest) {
  ASSERT_TRUE(walk->prefs.is_object()) << "no settings file written";
  auto intOf = [](const char* key) {
    const json& p = walk->prefs;
    return p.contains(key) && p[key].contains("int") ? p[key]["int"].get<int>() : -1;
  };
  EXPECT_EQ(intOf("CurrentLevel"), 4);
  EXPECT_EQ(intOf("CurrentObjective"), 0);
  EXPECT_EQ(intOf("TotalKeys"), 5);
  EXPECT_EQ(intOf("Chest_(-6.00, 0.00, -4.00)"), 1);
  EXPECT_EQ(intOf("Chest_(5.50, 3.20, 2.50)"), 1);
}

}  // namespace
