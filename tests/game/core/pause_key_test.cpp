// The pause key (Escape, and the gamepad's Start, which the input layer holds
// as Escape) on a small hub scene made in code: it pauses as the pause button
// does and resumes as the pause panel's Resume button does. Input comes from
// the engine's script controls, sampled by the World as in a real run.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/prefs/player_prefs.h"
#include "game/core/GameManager.h"
#include "game/core/Registration.h"
#include "game/menus/PausePanel.h"
#include "game/menus/Registration.h"

using namespace engine;
using game::GameManager;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class PauseKey : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    World::get().reset();
    PlayerPrefs::resetForTests();
    Input::resetForTests();
    game::registerCoreComponents();
    game::registerMenusComponents();
    World::get().addSystem(&InputSystem::instance());

    canvas = GameObject::Create("Canvas");
    pausePanel = panel("PausePanel");
    panelScript = pausePanel->AddComponent<game::PausePanel>();
    GameObject* hub = GameObject::Create("GameManager");
    gm = hub->AddComponent<GameManager>();
    gm->PausePanel = pausePanel;
    gm->FailPanel = panel("FailPanel");
    gm->levelCompletePanel = panel("LevelCompletePanel");
    gm->LoadingPanel = panel("LoadingPanel");
    tick();
  }
  void TearDown() override {
    World::get().removeSystem(&InputSystem::instance());
    World::get().reset();
    Input::resetForTests();
    PlayerPrefs::resetForTests();
    Time::timeScale = 1;
    Log::setQuiet(false);
  }

  GameObject* panel(const char* name) {
    GameObject* go = GameObject::Create(name, canvas->transform());
    go->SetActive(false);
    return go;
  }
  static void tick(int frames = 1) {
    for (int i = 0; i < frames; ++i) World::get().tick(kFrame);
  }
  // Escape down for one frame, then up for one.
  static void tapEscape() {
    InputSystem::instance().script().holdKey(KeyCode::Escape, true);
    tick();
    InputSystem::instance().script().holdKey(KeyCode::Escape, false);
    tick();
  }
  bool paused() const { return Time::timeScale == 0 && pausePanel->activeSelf(); }
  bool playing() const { return Time::timeScale == 1 && !pausePanel->activeSelf(); }

  GameObject* canvas = nullptr;
  GameObject* pausePanel = nullptr;
  game::PausePanel* panelScript = nullptr;
  GameManager* gm = nullptr;
};

TEST_F(PauseKey, EscapePausesAsThePauseButtonAndResumesAsTheResumeButton) {
  EXPECT_FALSE(PlayerPrefs::HasKey("Sensitivity"));
  InputSystem::instance().script().holdKey(KeyCode::Escape, true);
  tick(20);  // held: one press, not one a frame
  ASSERT_TRUE(paused());
  EXPECT_TRUE(PlayerPrefs::HasKey("Sensitivity")) << "the panel ran its showing, as after the button";
  InputSystem::instance().script().holdKey(KeyCode::Escape, false);
  tick();
  EXPECT_TRUE(paused());

  tapEscape();
  EXPECT_TRUE(playing());

  // The pause button and the key are one switch: either undoes the other.
  gm->onclickPause();
  tapEscape();
  EXPECT_TRUE(playing());
  tapEscape();
  panelScript->Resume();
  EXPECT_TRUE(playing());
}

TEST_F(PauseKey, ThePadsStartDoesTheSame) {
  GamepadSource& pad = InputSystem::instance().gamepad();
  pad.setPause(true);
  tick();
  pad.setPause(false);
  tick();
  EXPECT_TRUE(paused());
  pad.setPause(true);
  tick();
  EXPECT_TRUE(playing());
}

TEST_F(PauseKey, NoPausingUnderAPanelThatCoversThePauseButton) {
  for (const std::function<GameObject*()>& cover :
       {std::function<GameObject*()>([this] { return gm->FailPanel.get(); }),
        std::function<GameObject*()>([this] { return gm->levelCompletePanel.get(); }),
        std::function<GameObject*()>([this] { return gm->LoadingPanel.get(); })}) {
    GameObject* c = cover();
    c->SetActive(true);
    tapEscape();
    EXPECT_TRUE(playing()) << c->name;
    c->SetActive(false);
  }
  tapEscape();
  EXPECT_TRUE(paused());
}

TEST_F(PauseKey, APanelWithoutResumeOrNoPanelStillResumes) {
  GameObject* bare = panel("BarePanel");
  gm->PausePanel = bare;
  tapEscape();
  EXPECT_EQ(Time::timeScale, 0);
  EXPECT_TRUE(bare->activeSelf());
  tapEscape();
  EXPECT_EQ(Time::timeScale, 1) << "resumed, with a warning naming the missing PausePanel";
  EXPECT_FALSE(bare->activeSelf());

  gm->PausePanel = nullptr;
  tapEscape();
  EXPECT_EQ(Time::timeScale, 0);
  tapEscape();
  EXPECT_EQ(Time::timeScale, 1);
}

}  // namespace
