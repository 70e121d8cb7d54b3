// The screen stays awake in a windowed run: SDL's screen saver is off from
// the moment the splash's services object exists, through every later scene
// change. A window follows the system's setting until then, and a run that
// jumps past the splash (no services object) leaves the system's setting
// alone. Needs a display (Xvfb in the test runs); skips without one.

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/modes.h"
#include "app/windowed.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"

namespace app {
namespace {
namespace fs = std::filesystem;

struct Seen {
  int frame = 0;
  std::string scene;
  bool screenSaver = false;
};

struct AwakeCase {
  const char* name;
  const char* scene;   // --scene, "" for the splash
  const char* script;  // scene changes during the run
  bool screenSaverInPlay;
  std::vector<std::string> scenes;  // every scene the run shows, in order
};
void PrintTo(const AwakeCase& c, std::ostream* os) { *os << c.name; }

class ScreenAwake : public ::testing::TestWithParam<AwakeCase> {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display (run under xvfb-run)";
    engine::Application::resetForTests();
    dir_ = fs::temp_directory_path() /
           ("nh_awake_" + std::string(GetParam().name) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    windowHooks() = WindowHooks();
    engine::World::get().reset();
    engine::SceneManager::reset();
    engine::Application::resetForTests();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_P(ScreenAwake, ScreenSaverIsOffFromTheServicesObjectOn) {
  const AwakeCase& c = GetParam();
  std::ofstream(dir_ / "script.txt") << c.script;
  Options o;
  o.scene = c.scene;
  o.frames = 40;
  o.frameTime = 1.0f / 30.0f;
  o.frameTimeGiven = true;
  o.dataDir = (dir_ / "data").string();
  o.scriptFile = (dir_ / "script.txt").string();

  std::optional<bool> atWindow;
  std::vector<Seen> seen;
  windowHooks().onWindowCreated = [&atWindow](engine::Window&, engine::Renderer&) {
    atWindow = SDL_IsScreenSaverEnabled() == SDL_TRUE;
  };
  windowHooks().drawUi = [&seen](engine::UiPainter&, engine::Vec2) {
    seen.push_back({engine::Time::frameCount, engine::SceneManager::GetActiveScene().name,
                    SDL_IsScreenSaverEnabled() == SDL_TRUE});
  };
  ASSERT_EQ(runWindowed(o), kExitOk);

  ASSERT_TRUE(atWindow.has_value());
  EXPECT_TRUE(*atWindow) << "a new window keeps the system's setting until the game asks";
  ASSERT_GE(seen.size(), 30u);
  std::vector<std::string> scenes;
  for (const Seen& s : seen) {
    EXPECT_EQ(s.screenSaver, c.screenSaverInPlay) << "frame " << s.frame << " in " << s.scene;
    if (scenes.empty() || scenes.back() != s.scene) scenes.push_back(s.scene);
  }
  EXPECT_EQ(scenes, c.scenes);
}

const AwakeCase kCases[] = {
    {"FromTheSplash",
     "",
     "10 do scene MainMenu\n20 do scene Game\n30 do scene MainMenu\n",
     false,
     {"Splash", "MainMenu", "Game", "MainMenu"}},
    {"StraightIntoTheGame", "Game", "20 do scene MainMenu\n", true, {"Game", "MainMenu"}},
};
INSTANTIATE_TEST_SUITE_P(Runs, ScreenAwake, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace app
