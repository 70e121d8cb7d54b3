// Scratching, picking and dropping with the second controller in the real
// game scene, driven by scripts and console commands as a tester would: two
// props scratched in a row anger GrandPa, a football cannot be scratched,
// and the pick/drop button and the Pick input each move one controller only.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/core/console.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/prefs/player_prefs.h"
#include "game/player/PickAndThrow.h"
#include "game/player/Pick_Throw_Manager.h"

using namespace game;  // the game's components, by their design names

namespace app {
namespace {
namespace fs = std::filesystem;
using engine::GameObject;
using engine::TraceEvent;

// Every captured event of a type, in order.
std::vector<TraceEvent> events(const std::string& type) {
  std::vector<TraceEvent> out;
  for (const TraceEvent& e : engine::Trace::captured())
    if (e.type == type) out.push_back(e);
  return out;
}

// One scripted run. The script holds one step per line, each starting with its frame number, and
// frames has to reach past the last step so its effect can show: the first case presses at 18 and
// runs 30 frames.
struct SceneCase {
  const char* name;
  const char* script;
  int frames;
  std::function<void()> check;  // run on the scene after the last frame
};
void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

// The world, scene manager, console, preferences and trace are shared by the whole process, so
// they are cleared both before and after each case. Without that, one case's events and objects
// would count in the next.
class ScratchScene : public ::testing::TestWithParam<SceneCase> {
 protected:
  void SetUp() override {
    engine::Log::setQuiet(true);
    engine::World::get().reset();
    engine::SceneManager::reset();
    engine::console().clear();
    engine::PlayerPrefs::resetForTests();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The name of a parameterised test contains a slash, which would otherwise turn the folder
    // name into a nested path.
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = fs::temp_directory_path() / ("nh_scratch_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Capture has to be on before the session starts, since events() reads nothing but what was
    // captured.
    engine::Trace::setCapture(true);
    engine::Trace::clearCaptured();
  }
  void TearDown() override {
    engine::Trace::setCapture(false);
    engine::Trace::clearCaptured();
    engine::console().clear();
    engine::World::get().reset();
    engine::SceneManager::reset();
    engine::PlayerPrefs::resetForTests();
    // The time scale is a global too, and a value left behind by one run would change the pace of
    // the next.
    engine::Time::timeScale = 1;
    engine::Log::setQuiet(false);
    fs::remove_all(dir_);
  }
  void play(const SceneCase& c) {
    fs::path script = dir_ / "script.txt";
    // The temporary stream closes at the end of this statement, so the script is fully on disk
    // before the session opens it.
    std::ofstream(script) << c.script;
    Options o;
    o.headless = true;
    o.scene = "Game";
    o.frames = c.frames;
    o.scriptFile = script.string();
    o.dataDir = (dir_ / "data").string();
    std::string error;
    ASSERT_EQ(session_.start(o, &error), kExitOk) << error;
    while (!session_.finished()) session_.frame(o.frameTime);
    // A console command that fails would leave the scene unprepared and the later checks
    // misleading, so each must report ok. An event without a boolean "ok" counts as failed.
    for (const TraceEvent& e : events("command")) {
      const auto* ok = std::get_if<bool>(e.get("ok"));
      EXPECT_TRUE(ok && *ok) << e.str("line") << ": " << e.str("result");
    }
    for (const TraceEvent& e : engine::Trace::captured()) {
      EXPECT_NE(e.type, "warning") << engine::Trace::toJsonLine(e);
      EXPECT_NE(e.type, "error") << engine::Trace::toJsonLine(e);
    }
    // The check comes before finish(), while the scene is still up. A failed ASSERT inside it
    // leaves just the lambda, so finish() still runs.
    c.check();
    session_.finish();
  }

  fs::path dir_;
  Session session_;
};

// Looked up afresh on each call; null when there is no Player or it lacks the component, which is
// why the checks assert on it first.
Pick_Throw_Manager* scratcher() {
  GameObject* p = GameObject::Find("Player");
  return p ? p->GetComponent<Pick_Throw_Manager>() : nullptr;
}
PickAndThrow* picker() {
  GameObject* p = GameObject::Find("Player");
  return p ? p->GetComponent<PickAndThrow>() : nullptr;
}
// Picks by each controller ("" for PickAndThrow, which names none).
int picksBy(const std::string& by) {
  int n = 0;
  for (const TraceEvent& e : events("pick")) n += e.str("by") == by;
  return n;
}
// An object that is not found counts as not shown, so EXPECT_FALSE(shown(...)) accepts both a
// hidden object and one that is gone.
bool shown(const char* name) {
  GameObject* go = GameObject::Find(name);
  return go && go->activeInHierarchy();
}

const SceneCase kCases[] = {
    {"TwoPropsInARowAngerGrandPa",
     "0  do teleport Player 5 0.05 3.4\n"
     "2  do aim Vase_02\n"
     "6  press Scratch\n"
     "12 do teleport Player 3.6 0.05 5.0\n"
     "14 do aim Book_01\n"
     "18 press Scratch\n",
     30,
     [] {
       std::vector<TraceEvent> scratches = events("scratch");
       // Stops here on a wrong count, because the lines below index both entries.
       ASSERT_EQ(scratches.size(), 2u);
       EXPECT_EQ(scratches[0].str("object"), "Vase_02");
       EXPECT_EQ(scratches[1].str("object"), "Book_01");
       std::vector<TraceEvent> angry = events("grandpa_angry");
       ASSERT_EQ(angry.size(), 1u) << "GrandPa got angry on the second scratch";
       // Equal frames tie the anger to the second scratch itself, not to something later in the
       // run.
       EXPECT_EQ(angry[0].frame, scratches[1].frame);
       EXPECT_FALSE(shown("Vase_02"));
       EXPECT_FALSE(shown("Book_01"));
       ASSERT_NE(scratcher(), nullptr);
       // After two scratches the count must read 0 rather than 2, so the next prop starts a new
       // row.
       EXPECT_EQ(scratcher()->currentScratches, 0);
       int sounds = 0;
       for (const TraceEvent& e : events("sound")) sounds += e.str("clip") == "scratch";
       EXPECT_EQ(sounds, 2);
     }},
    {"AFootballIsNotScratched",
     "0  do teleport Player 5 0.05 0.5\n"
     "2  do aim football\n"
     "6  press Scratch\n",
     12,
     [] {
       EXPECT_TRUE(events("scratch").empty());
       EXPECT_TRUE(shown("football"));
       EXPECT_FALSE(shown("CatRightHand"));
     }},
    // The mouse, the E key and the HUD's "Pick!" button are all "Pick".
    {"ThePickDropButtonMovesOnlyItsController",
     "0  do teleport Player 5 0.05 0.5\n"
     "2  do aim football\n"
     "6  do click Canvas/PlayerControls/PickDropButton\n"
     "20 press Pick\n"
     "30 do click Canvas/PlayerControls/PickDropButton\n",
     40,
     [] {
       // The click in frame 6 picks, the Pick press in frame 20 must change nothing, and the click
       // in frame 30 drops. That leaves one pick, one drop and no throw.
       EXPECT_EQ(picksBy("Pick_Throw_Manager"), 1);
       EXPECT_EQ(picksBy(""), 0) << "PickAndThrow picked too";
       EXPECT_EQ(events("drop").size(), 1u);
       EXPECT_EQ(events("throw").size(), 0u);
       ASSERT_NE(picker(), nullptr);
       EXPECT_FALSE(picker()->isHolding);
       EXPECT_EQ(scratcher()->heldObject.get(), nullptr);
     }},
    {"ThePickInputMovesOnlyPickAndThrow",
     "0  do teleport Player 5 0.05 0.5\n"
     "2  do aim football\n"
     "6  press Pick\n",
     20,
     [] {
       EXPECT_EQ(picksBy(""), 1);
       EXPECT_EQ(picksBy("Pick_Throw_Manager"), 0);
       ASSERT_NE(picker(), nullptr);
       EXPECT_TRUE(picker()->isHolding);
       EXPECT_EQ(scratcher()->heldObject.get(), nullptr);
       EXPECT_FALSE(shown("PickDropButton")) << "a second pick offered with the hand full";
     }},
};

TEST_P(ScratchScene, PlaysAsTheScriptSays) { play(GetParam()); }

// The generator puts the case name into the test name, so names in the table must be unique and
// limited to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, ScratchScene, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace app
