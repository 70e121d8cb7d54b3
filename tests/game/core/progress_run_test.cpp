// The levels and the chests in the real binary, headless, driven by scripts
// and the console from a fresh settings store in a scratch folder: a level
// finished just before a SIGKILL or a scene restart comes back finished and
// paid once, a chest whose reward panel opened before a SIGKILL is gone on
// the next start, keys are spent only when there are enough, and a completed
// game starts on level 1.
//
// The scene is this test's own small one (the objective banner, the
// level-complete panel, the keys, two chests), so that it stays the same
// when the game's level list changes. A run to be killed is killed once its
// log says the state under test is stored; nothing waits on a clock.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/running_game.h"

namespace {
using test_support::Running;
namespace fs = std::filesystem;
using nlohmann::json;

// A bound in case a kill is ever missed: the run then ends by itself.
constexpr const char* kFrameBound = "200000";

// Level 1: three objectives no reporter of this scene meets (the console
// meets them), 2 keys. Level 2: the house chest, then a flower, 1 key.
constexpr const char* kScene = R"SCENE(
{"name": "Game", "objects": [
 {"name": "Player", "components": [{"type": "AudioSource"}, {"type": "PickAndThrow", "audioSource": "@."}]},
 {"name": "Canvas",
  "components": [{"type": "Canvas"}],
  "children": [
   {"name": "ObjectiveBG", "active": false,
    "children": [
     {"name": "ObjectiveText", "components": [{"type": "Text"}]},
     {"name": "Counter", "components": [{"type": "Text"}]}
    ]
   },
   {"name": "LevelText", "components": [{"type": "Text"}]},
   {"name": "Progress", "components": [{"type": "Slider"}]},
   {"name": "KeyText", "components": [{"type": "Text"}]},
   {"name": "MessageText", "active": false, "components": [{"type": "Text"}]},
   {"name": "LevelComplete", "active": false,
    "children": [
     {"name": "RewardLine", "components": [{"type": "Text"}]},
     {"name": "KeysCount", "components": [{"type": "Text"}]},
     {"name": "NextButton",
      "components": [{"type": "Button", "onClick": ["@GameManager:ObjectiveManager.NextLevel"]}]
     }
    ]
   },
   {"name": "Confetti", "active": false},
   {"name": "NonClickable", "active": false},
   {"name": "KeyAttractor", "active": false,
    "components": [{"type": "UIParticleBurst", "target": "@Canvas/KeyText"}]
   },
   {"name": "RewardPanel", "active": false,
    "children": [
     {"name": "RewardImage", "components": [{"type": "Image"}]},
     {"name": "RewardText", "components": [{"type": "Text"}]},
     {"name": "Collect", "components": [{"type": "Button"}]}
    ]
   }
  ]
 },
 {"name": "Arrow0", "active": false},
 {"name": "Arrow1", "active": false},
 {"name": "Arrow2", "active": false},
 {"name": "Arrow3", "active": false},
 {"name": "HouseChest", "tag": "Chest", "active": false, "transform": {"position": [1.5, 0, -3.25]},
  "components": [
   {
    "type": "ChestManager", "RequiredKeys": 2, "rewardPanel": "@Canvas/RewardPanel",
    "rewardImage": "@Canvas/RewardPanel/RewardImage", "rewardText": "@Canvas/RewardPanel/RewardText",
    "rewardButton": "@Canvas/RewardPanel/Collect",
    "possibleRewards": [{"itemName": "Sticker", "itemSprite": "star"}]
   }
  ]
 },
 {"name": "UpperChest", "tag": "Chest", "active": false, "transform": {"position": [4, 3, 1]},
  "components": [{"type": "ChestManager", "RequiredKeys": 1}]
 },
 {"name": "GameManager",
  "components": [
   {
    "type": "ObjectiveManager",
    "levels": [
     {"objectives": ["Break any one Flower.", "Scratch any one Object.", "Use Water Gun 1 time."],
      "rewardKeys": 2},
     {"objectives": ["Find the chest in the house and open it.", "Break any one Flower."], "rewardKeys": 1}
    ],
    "objectiveBG": "@Canvas/ObjectiveBG", "objectiveText": "@Canvas/ObjectiveBG/ObjectiveText",
    "Objectivetext_2": "@Canvas/ObjectiveBG/Counter", "levelText": "@Canvas/LevelText",
    "progressSlider": "@Canvas/Progress", "rewardText": "@Canvas/LevelComplete/RewardLine",
    "keysCount": "@Canvas/LevelComplete/KeysCount", "keyAttractor": "@Canvas/KeyAttractor",
    "arrows": ["@Arrow0", "@Arrow1", "@Arrow2", "@Arrow3"], "successSound": "audio/effects/pop.ogg"
   },
   {"type": "PlayerInventory", "keyText": "@Canvas/KeyText"},
   {
    "type": "GameManager", "levelCompletePanel": "@Canvas/LevelComplete", "confetti": "@Canvas/Confetti",
    "nonClickableImage": "@Canvas/NonClickable", "messageText": "@Canvas/MessageText",
    "chests": ["@HouseChest", "@UpperChest"], "pickThrowManager": "@Player:PickAndThrow"
   }
  ]
 }
]}
)SCENE";

class ProgressRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("nh_progress_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    fs::create_directories(dir_ / "assets" / "scenes");
    std::ofstream(dir_ / "assets" / "build.json")
        << R"([{"index": 0, "name": "Game", "path": "scenes/game.json"}])";
    std::ofstream(dir_ / "assets" / "scenes" / "game.json") << kScene;
    fs::create_directory_symlink(fs::path(NH_SOURCE_DIR) / "assets" / "audio", dir_ / "assets" / "audio");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A headless run of the scene on the scratch store, with `script`.
  std::vector<std::string> args(const std::string& name, const std::string& script,
                                const char* frames = kFrameBound) {
    fs::path s = dir_ / (name + ".script");
    std::ofstream(s) << script;
    return {"--headless",
            "--assets",
            (dir_ / "assets").string(),
            "--scene",
            "Game",
            "--frames",
            frames,
            "--script",
            s.string(),
            "--data-dir",
            (dir_ / "data").string(),
            "--trace",
            (dir_ / (name + ".jsonl")).string()};
  }
  // The store as the last run left it.
  json store() {
    std::ifstream in(dir_ / "data" / "prefs.json");
    json doc = json::parse(in, nullptr, false);
    return doc.is_discarded() ? json::object() : doc;
  }
  int stored(const std::string& key) {
    json doc = store();
    return doc.contains(key) && doc[key].contains("int") ? doc[key]["int"].get<int>() : -1;
  }
  void storeInts(const std::vector<std::pair<std::string, int>>& values) {
    json doc = json::object();
    for (auto& [k, v] : values) doc[k] = {{"int", v}};
    std::ofstream(dir_ / "data" / "prefs.json") << doc.dump();
  }
  // The events of a run's trace.
  std::vector<json> trace(const std::string& name) {
    std::vector<json> out;
    std::ifstream in(dir_ / (name + ".jsonl"));
    std::string line;
    while (std::getline(in, line)) {
      json e = json::parse(line, nullptr, false);
      if (!e.is_discarded()) out.push_back(e);
    }
    return out;
  }
  static std::vector<json> ofType(const std::vector<json>& events, const std::string& type) {
    std::vector<json> out;
    for (const json& e : events)
      if (e.value("type", "") == type) out.push_back(e);
    return out;
  }
  // The texts a label showed, in order.
  static std::vector<std::string> texts(const std::vector<json>& events, const std::string& path) {
    std::vector<std::string> out;
    for (const json& e : ofType(events, "text"))
      if (e.value("path", "") == path) out.push_back(e.value("text", ""));
    return out;
  }
  static int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  // Warnings and errors the test did not name.
  static std::vector<std::string> unexpected(const std::vector<json>& events) {
    std::vector<std::string> out;
    for (const json& e : events) {
      const std::string type = e.value("type", "");
      if (type == "warning" || type == "error") out.push_back(e.value("message", ""));
    }
    return out;
  }

  fs::path dir_;
};

// The last objective of a level, a SIGKILL right after it, then a scene
// restart before the next-level press: each start shows the finished level's
// panel again, the keys stay paid once, and the button goes on to level 2.
TEST_F(ProgressRun, AFinishedLevelSurvivesAKillAndARestart) {
  {
    Running run(NH_APP_BINARY, args("killed",
                                    "5 do call GameManager CompleteObjective\n"
                                    "6 do call GameManager CompleteObjective\n"
                                    "7 do call GameManager CompleteObjective\n"));
    ASSERT_TRUE(run.waitFor("level 1 finished, 2 keys paid.")) << run.output();
    run.signal(SIGKILL);
    EXPECT_EQ(run.finish(), 1000 + SIGKILL);
  }
  EXPECT_EQ(stored("TotalKeys"), 2) << "the level's keys are stored the moment they are paid";
  EXPECT_EQ(stored("CurrentLevel"), 0);
  EXPECT_EQ(stored("CurrentObjective"), 3);

  Running run(NH_APP_BINARY, args("after",
                                  "10 do call GameManager CompleteObjective\n"
                                  "80 do call GameManager onclickRestart\n"
                                  "200 do click Canvas/LevelComplete/NextButton\n"
                                  "340 do pref int GameCompleted 1\n"
                                  "341 do call GameManager onclickRestart\n"
                                  "360 do quit\n"));
  EXPECT_EQ(run.finish(), 0) << run.output();
  const std::vector<json> events = trace("after");
  EXPECT_EQ(unexpected(events), std::vector<std::string>{});
  EXPECT_EQ(occurrences(run.output(), "was finished before the restart"), 2) << run.output();
  EXPECT_EQ(occurrences(run.output(), "All levels completed or waiting for player action."), 1);
  ASSERT_EQ(ofType(events, "level_complete_panel").size(), 2u) << "at the start and after the restart";
  for (const json& e : ofType(events, "level_completed")) {
    EXPECT_EQ(e.value("paid", true), false);
    EXPECT_EQ(e.value("keys", 0), 2);
  }
  EXPECT_EQ(ofType(events, "keys_changed").size(), 0u) << "paid once, in the killed run";
  EXPECT_EQ(ofType(events, "success_sound").size(), 0u) << "the sound is the finished level's, heard once";
  const std::vector<std::string> lines = texts(events, "Canvas/LevelComplete/RewardLine");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Congratulations! You got 2 keys!");
  EXPECT_EQ(texts(events, "Canvas/KeyText").front(), "2");
  EXPECT_EQ(ofType(events, "next_level").size(), 1u);
  // Level 2 began; then the completed game started on level 1 again, the
  // "Completed!" of loading replaced at once.
  EXPECT_EQ(texts(events, "Canvas/LevelText"),
            (std::vector<std::string>{"Level 1", "Level 1", "Level 2", "Completed!", "Level 1"}));
  EXPECT_EQ(texts(events, "Canvas/ObjectiveBG/ObjectiveText").back(), "Break any one Flower.");
  EXPECT_EQ(texts(events, "Canvas/ObjectiveBG/Counter").back(), "1/3");
  EXPECT_EQ(stored("TotalKeys"), 2);
  EXPECT_EQ(stored("CurrentLevel"), 1) << "level 2 was saved when it began";
  EXPECT_EQ(stored("CurrentObjective"), 0);
}

// The house chest's reward panel opens, the run is killed before the reward
// is collected: the store holds the chest as opened under its position's
// key, and the next start hides it for good and goes on past its objective.
// That run also spends keys from the console.
TEST_F(ProgressRun, AChestOpenedBeforeAKillIsGoneAndKeysAreSpentOnlyWhenOwned) {
  storeInts({{"CurrentLevel", 1}, {"CurrentObjective", 0}, {"TotalKeys", 3}});
  {
    Running run(NH_APP_BINARY, args("killed",
                                    "10 do call GameManager OpenChest\n"
                                    "12 do call HouseChest ShowReward\n"));
    ASSERT_TRUE(run.waitFor("is opened for good")) << run.output();
    run.signal(SIGKILL);
    EXPECT_EQ(run.finish(), 1000 + SIGKILL);
    EXPECT_EQ(occurrences(run.output(), "OpenChest with no chest aimed at"), 1) << run.output();
    EXPECT_EQ(occurrences(run.output(), "HouseChest 0"), 1) << "the chest's start logs its stored value";
  }
  EXPECT_EQ(stored("Chest_(1.50, 0.00, -3.25)"), 1);
  EXPECT_EQ(stored("TotalKeys"), 3) << "nothing was aimed at: nothing was spent";

  Running run(NH_APP_BINARY, args("after",
                                  "10 do call GameManager UseKeys 3\n"
                                  "11 do call GameManager AddKey 2\n"
                                  "12 do call GameManager UseKeys 3\n"
                                  "20 do quit\n"));
  EXPECT_EQ(run.finish(), 0) << run.output();
  EXPECT_EQ(occurrences(run.output(), "HouseChest 1"), 1) << run.output();
  const std::vector<json> events = trace("after");
  EXPECT_EQ(unexpected(events), std::vector<std::string>{});
  ASSERT_EQ(ofType(events, "chest_gone").size(), 1u);
  EXPECT_EQ(ofType(events, "reward_shown").size(), 0u);
  bool hidden = false;
  for (const json& e : ofType(events, "hidden")) hidden = hidden || e.value("path", "") == "HouseChest";
  EXPECT_TRUE(hidden);
  const std::vector<json> completed = ofType(events, "objective_completed");
  ASSERT_EQ(completed.size(), 1u);
  EXPECT_EQ(completed[0].value("objective", ""), "Find the chest in the house and open it.");
  EXPECT_EQ(texts(events, "Canvas/ObjectiveBG/ObjectiveText").back(), "Break any one Flower.");

  const std::vector<json> changed = ofType(events, "keys_changed");
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0].value("total", -1), 0) << "3 keys pay 3";
  EXPECT_EQ(changed[1].value("total", -1), 2);
  const std::vector<json> refused = ofType(events, "keys_refused");
  ASSERT_EQ(refused.size(), 1u) << "2 keys do not pay 3";
  EXPECT_EQ(refused[0].value("total", -1), 2);
  EXPECT_EQ(stored("TotalKeys"), 2);
}

}  // namespace
