// The accessibility page as a player uses it, headless: each setting chosen
// on the main menu's page, the run ended, and a second run in the game scene
// from the same settings folder (a fresh load of the store) doing what the
// setting says; the same second run without the first does what the default
// says. A key rebound on the page drives its action in the game and the old
// key no longer does.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
#include "engine/input/input.h"
#include "engine/input/input_bindings.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/components.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"
#include "game/core/PrefsKeys.h"
#include "game/player/AnimalController.h"

using namespace game;  // the game's components, by their design names

namespace app {
namespace {
namespace fs = std::filesystem;
using engine::GameObject;
using engine::TraceEvent;

std::vector<TraceEvent> events(const std::string& type) {
  std::vector<TraceEvent> out;
  for (const TraceEvent& e : engine::Trace::captured())
    if (e.type == type) out.push_back(e);
  return out;
}

// The menu clicks that open the page; a case adds its own and closes it
// (closing flushes the store).
const std::string kOpenPage =
    "1 do click Canvas/MainPanel/Settings\n"
    "2 do click Canvas/SettingPanel/Accessibility\n";
const std::string kClosePage =
    "40 do click Canvas/AccessibilityPanel/Back\n"
    "41 do click Canvas/SettingPanel/Back\n";

struct SettingCase {
  const char* name;
  std::string pageClicks;  // frames 3..39
  std::string gameScript;  // the second run, in the game scene
  int gameFrames;
  std::function<void(bool)> check;  // true: the setting was chosen
};
void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class AccessibilityRun : public ::testing::TestWithParam<SettingCase> {
 protected:
  void SetUp() override {
    engine::Log::setQuiet(true);
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = fs::temp_directory_path() / ("nh_access_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    engine::Trace::setCapture(true);
  }
  void TearDown() override {
    clean();
    engine::Trace::setCapture(false);
    engine::Log::setQuiet(false);
    fs::remove_all(dir_);
  }
  static void clean() {
    engine::Trace::clearCaptured();
    engine::console().clear();
    engine::World::get().reset();
    engine::SceneManager::reset();
    engine::PlayerPrefs::resetForTests();
    engine::Input::resetForTests();
    engine::Time::timeScale = 1;
  }
  // One run of the game from `scene`, its settings in `data`; `check` runs on
  // its last frame's world.
  void run(
      const std::string& scene, const std::string& script, int frames, const fs::path& data,
      const std::function<void()>& check = [] {}, const std::string& record = "") {
    clean();
    fs::path file = dir_ / "script.txt";
    std::ofstream(file) << script;
    Options o;
    o.headless = true;
    o.scene = scene;
    o.frames = frames;
    o.scriptFile = file.string();
    o.dataDir = data.string();
    o.recordFile = record;
    Session session;
    std::string error;
    ASSERT_EQ(session.start(o, &error), kExitOk) << error;
    while (!session.finished()) session.frame(o.frameTime);
    for (const TraceEvent& e : events("command")) {
      const auto* ok = std::get_if<bool>(e.get("ok"));
      EXPECT_TRUE(ok && *ok) << scene << ": " << e.str("line") << ": " << e.str("result");
    }
    for (const TraceEvent& e : engine::Trace::captured()) {
      EXPECT_NE(e.type, "warning") << engine::Trace::toJsonLine(e);
      EXPECT_NE(e.type, "error") << engine::Trace::toJsonLine(e);
    }
    check();
    session.finish();
  }

  fs::path dir_;
};

GameObject* find(const char* path) { return GameObject::Find(path); }
GameObject* named(const std::string& name) {
  for (auto& go : engine::World::get().objects())
    if (go->name == name) return go.get();
  return nullptr;
}
// The text of an object by its name, shown or not (the page is closed by the end of the run).
std::string textOf(const std::string& name) {
  for (auto& go : engine::World::get().objects())
    if (go->name == name)
      if (auto* t = go->GetComponent<engine::Text>()) return t->text();
  return "<no " + name + ">";
}

const SettingCase kCases[] = {
    {"RunOnAToggle",
     "3 do click Canvas/AccessibilityPanel/OptionsTab\n4 do click "
     "Canvas/AccessibilityPanel/OptionsPage/RunMode\n",
     "0-30 axis Vertical 1\n5 key LeftShift\n", 30,
     [](bool set) {
       GameObject* p = find("Player");
       ASSERT_NE(p, nullptr);
       auto* c = p->GetComponent<AnimalController>();
       ASSERT_NE(c, nullptr);
       EXPECT_EQ(c->currentSpeed, set ? c->runSpeed : c->walkSpeed) << "one tap of the run key";
     }},
    {"UiScale150",
     "3 do click Canvas/AccessibilityPanel/OptionsTab\n4 do click "
     "Canvas/AccessibilityPanel/OptionsPage/ScaleUp\n"
     "5 do click Canvas/AccessibilityPanel/OptionsPage/ScaleUp\n",
     "", 3,
     [](bool set) {
       EXPECT_FLOAT_EQ(engine::Canvas::userScale(), set ? 1.5f : 1.0f);
       // The touch controls grow with the rest: the Jump button is 150 reference pixels.
       GameObject* jump = find("JumpButton");
       ASSERT_NE(jump, nullptr);
       EXPECT_FLOAT_EQ(engine::screenRect(jump, {1920, 1080}).width, set ? 225.0f : 150.0f);
     }},
    {"ColourSafe",
     "3 do click Canvas/AccessibilityPanel/OptionsTab\n4 do click "
     "Canvas/AccessibilityPanel/OptionsPage/ColourSafe\n",
     "0 do teleport Player 5 0.05 0.5\n2 do aim football\n", 8,
     [](bool set) {
       GameObject* ball = find("football");
       ASSERT_NE(ball, nullptr);
       auto* o = ball->GetComponent<engine::Outline>();
       if (!o) o = ball->GetComponentInChildren<engine::Outline>(true);
       ASSERT_NE(o, nullptr);
       ASSERT_TRUE(o->enabled()) << "the aimed-at ball is highlighted";
       EXPECT_EQ(o->outlineColor == engine::Color::white(), set);
     }},
    {"Captions",
     "3 do click Canvas/AccessibilityPanel/OptionsTab\n4 do click "
     "Canvas/AccessibilityPanel/OptionsPage/Captions\n",
     "0 do teleport Player 5 0.05 0.5\n2 do aim football\n6 press Pick\n", 12,
     [](bool set) {
       GameObject* line = find("Captions");
       ASSERT_NE(line, nullptr);
       auto* t = line->GetComponent<engine::Text>();
       ASSERT_NE(t, nullptr);
       EXPECT_EQ(t->text(), set ? "Picked up" : "");
       EXPECT_EQ(events("caption").size(), set ? 1u : 0u);
     }},
    {"FlashesOff",
     "3 do click Canvas/AccessibilityPanel/OptionsTab\n4 do click "
     "Canvas/AccessibilityPanel/OptionsPage/Flashes\n",
     "2 do call GrandPa:GrandPa DealDamage\n", 5,
     [](bool set) {
       GameObject* flash = named("DamagePNG");
       ASSERT_NE(flash, nullptr);
       EXPECT_EQ(flash->activeSelf(), !set) << "the red hit flash";
       GameObject* fade = named("FadeInImage");
       ASSERT_NE(fade, nullptr);
       EXPECT_TRUE(fade->activeSelf()) << "the dimming is no flash and stays";
     }},
};

TEST_P(AccessibilityRun, ASettingOutlivesTheRunAndDoesWhatItSays) {
  const SettingCase& c = GetParam();
  const fs::path chosen = dir_ / "chosen", fresh = dir_ / "fresh";
  run("MainMenu", kOpenPage + c.pageClicks + kClosePage, 45, chosen);
  run("Game", c.gameScript, c.gameFrames, chosen, [&c] { c.check(true); });
  run("Game", c.gameScript, c.gameFrames, fresh, [&c] { c.check(false); });
}

INSTANTIATE_TEST_SUITE_P(Settings, AccessibilityRun, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

int picksAt(int frame) {
  int n = 0;
  for (const TraceEvent& e : events("pick")) n += e.str("by").empty() && e.frame == frame;
  return n;
}

TEST_F(AccessibilityRun, ARemappedKeyDrivesItsActionAndTheOldOneNoLonger) {
  const fs::path data = dir_ / "data";
  run("MainMenu", kOpenPage + "4 do click Canvas/AccessibilityPanel/KeysPage/KeyPick\n6 key R\n" + kClosePage,
      45, data, [] {
        EXPECT_EQ(engine::PlayerPrefs::GetInt("BindKey_Pick", 0), static_cast<int>(engine::KeyCode::R));
        EXPECT_EQ(textOf("Message"), "Pick / throw: R");
      });
  // The ball aimed at from frame 2: E at 6 picks nothing, R at 12 picks it.
  run("Game", "0 do teleport Player 5 0.05 0.5\n2 do aim football\n6 key E\n12 key R\n", 20, data, [] {
    EXPECT_EQ(picksAt(6) + picksAt(7), 0) << "the old key no longer picks";
    EXPECT_EQ(picksAt(12), 1) << "the new key picks";
  });
}

TEST_F(AccessibilityRun, AKeyTakenFromAnotherActionSwapsAndSaysSo) {
  const fs::path data = dir_ / "data";
  run("MainMenu", kOpenPage + "4 do click Canvas/AccessibilityPanel/KeysPage/KeyPick\n6 key Q\n" + kClosePage,
      45, data, [] {
        EXPECT_EQ(textOf("Message"), "Pick / throw: Q; Scratch swapped to E");
        EXPECT_EQ(engine::PlayerPrefs::GetInt("BindKey_Scratch", 0), static_cast<int>(engine::KeyCode::E));
      });
  run("Game", "0 do teleport Player 5 0.05 0.5\n2 do aim football\n6 key Q\n", 12, data,
      [] { EXPECT_EQ(picksAt(6), 1) << "Q picks now"; });
}

// A recording's header holds the UI scale its starting settings gave; a
// header that disagrees with its own settings is refused.
TEST_F(AccessibilityRun, ARecordingKeepsTheUiScaleOfItsSettings) {
  const fs::path data = dir_ / "data", rec = dir_ / "rec.txt";
  run("MainMenu",
      kOpenPage + "3 do click Canvas/AccessibilityPanel/OptionsTab\n4 do click " +
          "Canvas/AccessibilityPanel/OptionsPage/ScaleUp\n" + kClosePage,
      45, data);
  run(
      "Game", "", 5, data, [] {}, rec.string());
  std::ifstream in(rec);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_NE(text.find(" uiScale=1.25 "), std::string::npos) << text.substr(0, 300);
  auto replay = [this](const fs::path& file) {
    clean();
    Options o;
    o.replayFile = file.string();
    o.headless = true;
    Session session;
    std::string error;
    int code = session.start(o, &error);
    if (code == kExitOk) session.finish();
    return error;
  };
  EXPECT_EQ(replay(rec), "");
  const size_t at = text.find(" uiScale=1.25 ");
  std::ofstream(dir_ / "edited.txt") << text.replace(at, 14, " uiScale=1.5 ");
  EXPECT_NE(replay(dir_ / "edited.txt").find("UI scale of 1.5, and its starting settings give 1.25"),
            std::string::npos);
}

// In the pause panel, the page is the pause panel's: while it waits for a
// key, Escape cancels the wait and the game stays paused; the next Escape
// resumes, and the page goes with the panel.
TEST_F(AccessibilityRun, InThePausePanelEscapeCancelsAWaitBeforeItResumes) {
  const std::string page = "Canvas/PausePanel/AccessibilityPanel";
  run("Game",
      "5 key Escape\n8 do click Canvas/PausePanel/Accessibility\n10 do click " + page +
          "/KeysPage/KeyPick\n12 key Escape\n",
      16, dir_ / "data", [] {
        EXPECT_EQ(engine::Time::timeScale, 0.0f) << "still paused";
        EXPECT_EQ(textOf("Message"), "Kept as it was.");
        EXPECT_NE(find("Canvas/PausePanel/AccessibilityPanel"), nullptr) << "the page is still up";
      });
  run("Game",
      "5 key Escape\n8 do click Canvas/PausePanel/Accessibility\n10 do click " + page +
          "/KeysPage/KeyPick\n12 key Escape\n14 key Escape\n",
      18, dir_ / "data", [] {
        EXPECT_EQ(engine::Time::timeScale, 1.0f) << "resumed";
        EXPECT_EQ(find("Canvas/PausePanel/AccessibilityPanel"), nullptr) << "the page went with the panel";
      });
}

}  // namespace
}  // namespace app
