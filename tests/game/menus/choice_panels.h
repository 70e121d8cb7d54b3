/*
 * Drives the menu the way a player does: scenes are loaded from the asset folder, buttons are
 * clicked by object path, and the world is ticked frame by frame. BabyPanel resets the engine's
 * process-wide state around each test and opens a settings store in a temporary directory.
 * GrandPaPanel continues from there, so its opening step first runs the baby panel's. The helpers
 * that read a panel go through a pointer set by these opening steps, so a test must open the panel
 * before asking what it shows.
 */
#pragma once
// The generated main menu up to its baby and GrandPa panels, with the real
// game scene behind them and a settings store on disk: the fixtures the
// choice tests share.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/anim/animator.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/components.h"
#include "engine/platform/application.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/prefs_store.h"
#include "engine/render/components.h"
#include "engine/ui/button.h"
#include "engine/ui/register_ui.h"
#include "game/core/PrefsKeys.h"
#include "game/core/Registration.h"
#include "game/grandpa/Registration.h"
#include "game/menus/GrandPaSelection.h"
#include "game/menus/PlayerSelection.h"
#include "game/menus/Registration.h"
#include "game/menus/SceneLoader_2.h"
#include "game/player/Registration.h"
#include "game/services/Registration.h"

namespace choice_test {
using namespace engine;
using game::GrandPaSelection;
using game::PlayerSelection;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kMenu = 1, kGame = 2;
constexpr int kBabies = 5;

// The environment variable wins over the path compiled in, so a built test can run against another
// source tree.
inline std::string sourceDir() {
  if (const char* s = std::getenv("NH_SOURCE_DIR")) return s;
  return NH_SOURCE_DIR;
}

// Loads a scene text and expects it clean (`fault` empty) or refused with
// exactly one fault that begins with `fault`.
inline void expectSceneFault(const std::string& text, const char* file, const std::string& fault) {
  std::vector<data::LoadError> errors;
  auto prepared = data::prepareSceneText(text, file, &errors);
  // Destroyed before the checks, since a failing ASSERT below returns at once and would leave the
  // bundle in the world for later tests.
  if (prepared) World::get().destroyBundle(prepared.bundle);
  if (fault.empty()) {
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].text());
    return;
  }
  ASSERT_EQ(errors.size(), 1u);
  // rfind from position 0 can match only at the very start, so 0 means the text begins with
  // `fault`; a match further in gives npos and fails.
  EXPECT_EQ(errors[0].text().rfind(fault, 0), 0u) << errors[0].text();
}

class BabyPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    Log::resetForTests();
    World::get().reset();
    SceneManager::reset();
    PlayerPrefs::resetForTests();
    Application::resetForTests();
    Application::setHeadless(true);
    data::installSceneLoader();
    data::setAssetRoot(sourceDir() + "/assets");
    registerPhysicsComponents();
    registerNavComponents();
    registerRenderComponents();
    registerAnimComponents();
    registerAudioComponents();
    registerUiComponents();
    // Static, because gtest builds a new fixture object for each test: the game types are
    // registered by the first SetUp in the process only, the engine's own by every one.
    static bool gameTypes = false;
    if (!gameTypes) {
      game::registerCoreComponents();
      game::registerPlayerComponents();
      game::registerGrandpaComponents();
      game::registerMenusComponents();
      game::registerServicesComponents();
      gameTypes = true;
    }
    SceneManager::setBuildTable({BuildEntry{kMenu, "MainMenu", "scenes/main_menu.json", {}},
                                 BuildEntry{kGame, "Game", "scenes/game.json", {}}});
    // The process id keeps test programs running at the same time out of each other's store; the
    // removal below clears what an earlier run with the same id left behind.
    dir = std::filesystem::temp_directory_path() / ("nh_baby_panel_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(PlayerPrefs::open(dir));
  }
  void TearDown() override {
    World::get().reset();
    SceneManager::reset();
    SceneManager::setBuildTable({});
    PlayerPrefs::resetForTests();
    Application::resetForTests();
    Log::resetForTests();
    Log::setQuiet(false);
    Time::timeScale = 1;
    std::filesystem::remove_all(dir);
  }

  static void load(int index) {
    std::string error;
    ASSERT_TRUE(SceneManager::loadNow(index, &error)) << error;
  }
  static void tick(float dt = kFrame) { World::get().tick(dt); }
  // Runs whole frames, rounded to the nearest: 0.3 s is 18 frames, 0.12 s is 7.2 and so 7. Without
  // the added half, a quotient a hair under 18 would be cut to 17.
  static void seconds(float s) {
    for (int i = 0; i < static_cast<int>(s / kFrame + 0.5f); ++i) tick();
  }
  // No frame is ticked here, so a check right after sees only what the click did at once. A failed
  // ASSERT leaves this helper but not the test that called it.
  static void click(const std::string& path) {
    GameObject* go = GameObject::Find(path);
    ASSERT_NE(go, nullptr) << path;
    Button* b = go->GetComponent<Button>();
    ASSERT_NE(b, nullptr) << path;
    ASSERT_TRUE(b->click()) << path;
  }
  // The menu up to an open baby panel, its component and the babies.
  void openPanel() {
    load(kMenu);
    tick();
    click("Canvas/MainPanel/Play");
    click("Canvas/ModesPanel/PrankMode");
    GameObject* panel = GameObject::Find("Canvas/BabyPanel");
    ASSERT_NE(panel, nullptr);
    sel = panel->GetComponent<PlayerSelection>();
    ASSERT_NE(sel, nullptr);
    ASSERT_EQ(sel->Cats.size(), static_cast<size_t>(kBabies));
  }
  // Which babies are shown, as a string of 0/1 by index ("10000").
  std::string shown() const {
    std::string s;
    for (const auto& c : sel->Cats) s += c->activeSelf() ? '1' : '0';
    return s;
  }
  // The value shown() gives when baby `i` alone is visible: only(2) is "00100". `i` must lie in 0
  // to kBabies - 1.
  static std::string only(int i) {
    std::string s(kBabies, '0');
    s[i] = '1';
    return s;
  }
  Vec3 camera() const { return sel->mainCamera->position(); }
  Vec3 pose(int i) const { return sel->cameraPositions[i]->position(); }
  static float distance(Vec3 a, Vec3 b) { return (a - b).magnitude(); }

  // Parses the file into a separate store, so a value set in memory but not yet flushed does not
  // count. Gives -1 for a missing key, which a stored -1 would look like too.
  static int onDisk(std::string_view key) {
    std::ifstream in(PlayerPrefs::store().filePath());
    std::stringstream ss;
    ss << in.rdbuf();
    PrefsStore copy;
    copy.loadText(ss.str());
    return copy.hasKey(key) ? copy.getInt(key, 0) : -1;
  }

  std::filesystem::path dir;
  // Set by openPanel() and not cleared when another scene replaces the menu, so don't read it
  // after the game has loaded.
  PlayerSelection* sel = nullptr;
};

// The GrandPa panel, opened from the baby panel.
class GrandPaPanel : public BabyPanel {
 protected:
  void openGrandPas() {
    openPanel();
    click("Canvas/BabyPanel/Select");
    GameObject* panel = GameObject::Find("Canvas/GrandPaPanel");
    ASSERT_NE(panel, nullptr);
    gp = panel->GetComponent<GrandPaSelection>();
    ASSERT_NE(gp, nullptr);
    ASSERT_EQ(gp->GrandPas.size(), 5u);
  }
  std::string shownGrandPas() const {
    std::string s;
    for (const auto& g : gp->GrandPas) s += g->activeSelf() ? '1' : '0';
    return s;
  }
  // Which GrandPas wear their marker and outline ("00100").
  std::string marked() const {
    std::string s;
    for (const auto& g : gp->GrandPas) {
      // The marker is found by position, as the first child, so the order of a GrandPa's children
      // matters here.
      bool marker = g->transform()->GetChild(0)->gameObject()->activeSelf();
      bool outline = g->GetComponent<Outline>()->enabled();
      // A '?' stands for one of the two without the other, so a half-marked GrandPa matches
      // neither '1' nor '0' in the expected string.
      s += marker && outline ? '1' : (marker || outline ? '?' : '0');
    }
    return s;
  }
  // Angle between the arrow and a pose pitched -90 about x and turned to `heading`. The pitch is
  // part of the target, so a tipped arrow counts as off even at the right heading.
  float arrowOff(float heading) const {
    return angle(gp->arrowIndicator->rotation(), Quat::euler(-90, heading, 0));
  }
  Vec3 cam() const { return gp->mainCamera->position(); }
  bool playShown() const { return gp->playButton->activeSelf(); }
  GrandPaSelection* gp = nullptr;
};

}  // namespace choice_test
