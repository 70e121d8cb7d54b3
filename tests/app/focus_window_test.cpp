// Nothing is lost when the player looks away or closes the window, in a
// windowed run driven by the window events SDL itself delivers: losing the
// focus saves the settings at once and, in the game scene, pauses behind the
// pause panel (a menu has nothing to pause, a scripted run plays on);
// closing the window ends the run with the settings saved. Checked on the
// file the store writes, while the run is still going. Needs a display (Xvfb
// in the test runs); skips without one.
//
// Other tests' windows on the same display may take the focus too: the
// checks that nothing was saved before the event hold only when the window
// lost no focus before it (which a scripted run does not count).

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "app/command_line.h"
#include "app/modes.h"
#include "app/windowed.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/prefs/player_prefs.h"

namespace app {
namespace {
namespace fs = std::filesystem;

constexpr int kChangeFrame = 2;  // a setting changes, written but not saved
constexpr int kEventFrame = 10;  // the window event arrives after this frame
constexpr int kLastFrame = 40;

class WindowEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display (run under xvfb-run)";
    engine::Application::resetForTests();
    dir_ = fs::temp_directory_path() / ("nh_focus_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    std::ofstream(dir_ / "script.txt") << "# nothing: a run with a script of its own\n";
  }
  void TearDown() override {
    windowHooks() = WindowHooks();
    engine::World::get().reset();
    engine::SceneManager::reset();
    engine::Application::resetForTests();
    fs::remove_all(dir_);
  }

  // The stored sensitivity as the file on disk holds it, or -1.
  double storedOnDisk() const {
    std::ifstream in(dir_ / "data" / "prefs.json");
    auto doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.contains("Sensitivity")) return -1;
    return doc["Sensitivity"].value("float", -1.0);
  }

  // Runs `scene` in a window (with a script or not); after frame kEventFrame
  // SDL delivers a window event of kind `event`; `each` sees every drawn frame.
  int run(const char* scene, bool scripted, Uint8 event, const std::function<void(int frame)>& each) {
    Options o;
    o.scene = scene;
    o.frames = kLastFrame;
    o.frameTime = 1.0f / 30.0f;
    o.frameTimeGiven = true;
    o.dataDir = (dir_ / "data").string();
    if (scripted) o.scriptFile = (dir_ / "script.txt").string();
    SDL_Window* window = nullptr;
    windowHooks().onWindowCreated = [&window](engine::Window&, engine::Renderer&) {
      window = SDL_GL_GetCurrentWindow();
    };
    windowHooks().drawUi = [&](engine::UiPainter&, engine::Vec2) {
      const int frame = engine::Time::frameCount;
      if (frame == kChangeFrame) engine::PlayerPrefs::SetFloat("Sensitivity", 2.5f);
      if (frame == kEventFrame - 1) lostEarly_ = engine::Application::focusLosses() > 0;
      if (frame == kEventFrame && window) {
        // The focus comes back first: another window may have taken it already.
        for (Uint8 kind : {static_cast<Uint8>(SDL_WINDOWEVENT_FOCUS_GAINED), event}) {
          SDL_Event e{};
          e.type = SDL_WINDOWEVENT;
          e.window.event = kind;
          e.window.windowID = SDL_GetWindowID(window);
          SDL_PushEvent(&e);
        }
      }
      each(frame);
    };
    return runWindowed(o);
  }

  fs::path dir_;
  bool lostEarly_ = false;  // another window took the focus before the event
};

struct FocusCase {
  const char* name;
  const char* scene;
  bool scripted;
  bool pauses;
};
void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class FocusLoss : public WindowEvents, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(FocusLoss, SavesTheSettingsAtOnceAndPausesOnlyTheGame) {
  const FocusCase& c = GetParam();
  double beforeLoss = 0, afterLoss = 0;
  float scaleAfter = -1;
  bool panelAfter = false;
  int lastFrame = 0;
  const int code = run(c.scene, c.scripted, SDL_WINDOWEVENT_FOCUS_LOST, [&](int frame) {
    lastFrame = frame;
    if (frame == kEventFrame - 1) beforeLoss = storedOnDisk();
    if (frame == kEventFrame + 3) {
      afterLoss = storedOnDisk();
      scaleAfter = engine::Time::timeScale;
      engine::GameObject* panel = engine::GameObject::Find("Canvas/PausePanel");
      panelAfter = panel && panel->activeInHierarchy();
    }
  });
  ASSERT_EQ(code, kExitOk);
  EXPECT_EQ(lastFrame, kLastFrame) << "losing the focus does not end the run";
  if (!lostEarly_ && !c.scripted) {
    EXPECT_EQ(beforeLoss, -1) << "the change was not on disk before the focus went";
  }
  EXPECT_EQ(afterLoss, 2.5) << "the focus went and the change was not saved";
  EXPECT_EQ(scaleAfter, c.pauses ? 0.0f : 1.0f);
  EXPECT_EQ(panelAfter, c.pauses);
}

const FocusCase kFocusCases[] = {{"InTheGame", "Game", false, true},
                                 {"InTheMainMenu", "MainMenu", false, false},
                                 {"AScriptedGamePlaysOn", "Game", true, false}};
INSTANTIATE_TEST_SUITE_P(Scenes, FocusLoss, ::testing::ValuesIn(kFocusCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowEvents, ClosingTheWindowEndsTheRunWithTheSettingsSaved) {
  double beforeClose = 0;
  int lastFrame = 0;
  const int code = run("Game", false, SDL_WINDOWEVENT_CLOSE, [&](int frame) {
    lastFrame = frame;
    if (frame == kEventFrame - 1) beforeClose = storedOnDisk();
  });
  ASSERT_EQ(code, kExitOk);
  if (!lostEarly_) {
    EXPECT_EQ(beforeClose, -1) << "the change was not on disk before the window closed";
  }
  EXPECT_LE(lastFrame, kEventFrame + 1) << "the run went on after its window closed";
  EXPECT_EQ(storedOnDisk(), 2.5);
}

}  // namespace
}  // namespace app
