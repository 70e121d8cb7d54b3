// The settings panel of the main menu and the pause panel of the game scene,
// on small scenes made in code: the first values each writes to an empty
// store, the stored values each shows, what a slider move does at once, and
// the save when a panel closes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "engine/audio/audio_listener.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/prefs_store.h"
#include "engine/ui/slider.h"
#include "game/core/PrefsKeys.h"
#include "game/menus/PausePanel.h"
#include "game/menus/Registration.h"
#include "game/menus/SettingsController.h"
#include "game/player/Registration.h"
#include "game/player/TouchOrbitCamera.h"

using namespace engine;
namespace keys = game::PrefsKeys;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// World, store and volume are shared by the whole process, so they are reset around each test.
// SetUp leaves build() to the test, which lets a test seed the store before any panel exists.
class SettingsPanels : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    World::get().reset();
    SceneManager::reset();
    PlayerPrefs::resetForTests();
    AudioListener::setVolume(1);
    // The pause panel reaches the camera through its registered field.
    game::registerPlayerComponents();
    game::registerMenusComponents();
  }
  // The world goes before the store and the store before its directory, so each is dropped ahead
  // of what it may still rely on. dir stays empty unless a test opens a store on disk, and then
  // there is nothing to delete.
  void TearDown() override {
    World::get().reset();
    PlayerPrefs::resetForTests();
    if (!dir.empty()) std::filesystem::remove_all(dir);
    Log::setQuiet(false);
  }

  // Made as a child of the panel, so it is shown and hidden with it. Every value the tests use
  // lies inside the ranges passed in, so a clamp cannot alter an expected number.
  static Slider* slider(const char* name, GameObject* parent, float lo, float hi) {
    GameObject* go = GameObject::Create(name, parent->transform());
    auto* s = go->AddComponent<Slider>();
    s->minValue = lo;
    s->maxValue = hi;
    return s;
  }
  // Both panels hidden, as the scenes have them, and the game's orbit camera.
  void build() {
    camera = GameObject::Create("MainCamera")->AddComponent<game::TouchOrbitCamera>();
    GameObject* settingsGo = GameObject::Create("SettingPanel");
    // Switched off before the component is added, so the slider fields are filled in while the
    // panel is still hidden and open() is its first showing.
    settingsGo->SetActive(false);
    settings = settingsGo->AddComponent<game::SettingsController>();
    settings->soundSlider = slider("Sound", settingsGo, 0, 1);
    settings->sensitivitySlider = slider("Sensitivity", settingsGo, 0.5f, 8);
    GameObject* pauseGo = GameObject::Create("PausePanel");
    pauseGo->SetActive(false);
    pause = pauseGo->AddComponent<game::PausePanel>();
    pause->soundSlider = slider("Sound", pauseGo, 0, 1);
    pause->sensitivitySlider = slider("Sensitivity", pauseGo, 0.5f, 8);
    pause->TPController = camera;
    tick();
  }
  static void tick() { World::get().tick(kFrame); }
  // Leaves the other panel as it is, so a test that opens both has both up at once.
  void open(bool pausePanel) {
    (pausePanel ? pause->gameObject() : settings->gameObject())->SetActive(true);
    tick();
  }
  // Keeps a missing key apart from a stored number: comparing with a float fails when nothing was
  // written, where get() alone might hand back a default.
  static std::optional<float> stored(const keys::FloatKey& k) {
    if (!k.exists()) return std::nullopt;
    return k.get();
  }

  game::TouchOrbitCamera* camera = nullptr;
  game::SettingsController* settings = nullptr;
  game::PausePanel* pause = nullptr;
  std::filesystem::path dir;
};

struct FirstCase {
  const char* name;
  bool pauseFirst;
  float sensitivity;  // what the first panel stores
  bool cameraSet;     // the pause panel also turns the camera
};
void PrintTo(const FirstCase& c, std::ostream* os) { *os << c.name; }
class FirstValues : public SettingsPanels, public ::testing::WithParamInterface<FirstCase> {};

// With PauseFirst, 4.0 is stored and reaches both camera axes, and the settings panel then shows
// 4.0 rather than its own 4.5. With SettingsFirst, 4.5 is stored, the camera keeps its old values,
// and the pause panel then shows 4.5.
TEST_P(FirstValues, FirstPanelWinsAndTheOtherReadsItBack) {
  const FirstCase& c = GetParam();
  build();
  const Vec2 before = camera->sensitivity;
  open(c.pauseFirst);
  EXPECT_EQ(stored(keys::Sensitivity), c.sensitivity);
  EXPECT_EQ(stored(keys::SoundVolume), 1.0f);
  if (c.cameraSet) {
    EXPECT_EQ(camera->sensitivity.x, c.sensitivity);
    EXPECT_EQ(camera->sensitivity.y, c.sensitivity);
  } else {
    EXPECT_EQ(camera->sensitivity.x, before.x);
    EXPECT_EQ(camera->sensitivity.y, before.y);
  }
  // The other panel finds the key and only shows it.
  open(!c.pauseFirst);
  EXPECT_EQ(stored(keys::Sensitivity), c.sensitivity);
  Slider* other = c.pauseFirst ? settings->sensitivitySlider.get() : pause->sensitivitySlider.get();
  EXPECT_FLOAT_EQ(other->value(), c.sensitivity);
}
INSTANTIATE_TEST_SUITE_P(Panels, FirstValues,
                         ::testing::Values(FirstCase{"PauseFirst", true, 4.0f, true},
                                           FirstCase{"SettingsFirst", false, 4.5f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// 0.3 and 6 differ from the first values 1, 4 and 4.5, so a panel that wrote its own defaults over
// the store would be caught.
TEST_F(SettingsPanels, StoredValuesAreShownAndNotRewritten) {
  keys::SoundVolume.set(0.3f);
  keys::Sensitivity.set(6.0f);
  build();
  for (bool pausePanel : {false, true}) {
    open(pausePanel);
    Slider* sound = pausePanel ? pause->soundSlider.get() : settings->soundSlider.get();
    Slider* look = pausePanel ? pause->sensitivitySlider.get() : settings->sensitivitySlider.get();
    EXPECT_FLOAT_EQ(sound->value(), 0.3f) << (pausePanel ? "pause" : "settings");
    EXPECT_FLOAT_EQ(look->value(), 6.0f) << (pausePanel ? "pause" : "settings");
    EXPECT_EQ(stored(keys::SoundVolume), 0.3f);
    EXPECT_EQ(stored(keys::Sensitivity), 6.0f);
  }
}

TEST_F(SettingsPanels, PauseSliderTurnsTheCameraAtOnce) {
  build();
  open(true);
  // No tick follows, so the camera and the store must both change inside setValue itself.
  pause->sensitivitySlider->setValue(2.5f);
  EXPECT_EQ(camera->sensitivity.x, 2.5f);
  EXPECT_EQ(camera->sensitivity.y, 2.5f);
  EXPECT_EQ(stored(keys::Sensitivity), 2.5f);
  // Shown again, the panel keeps one connection per slider: one move, one write.
  pause->gameObject()->SetActive(false);
  open(true);
  // Connecting again on each showing without disconnecting would give 2 here.
  EXPECT_EQ(pause->sensitivitySlider->listenerCount(), 1u);
}

TEST_F(SettingsPanels, SettingsSlidersSetVolumeAndStoreLookSpeed) {
  build();
  open(false);
  settings->soundSlider->setValue(0.4f);
  settings->sensitivitySlider->setValue(3.0f);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.4f);
  EXPECT_EQ(stored(keys::SoundVolume), 0.4f);
  EXPECT_EQ(stored(keys::Sensitivity), 3.0f);
}

TEST_F(SettingsPanels, LeavingEitherPanelSavesTheStore) {
  // The process id keeps test runs side by side out of each other's directory. dir is set before
  // the store opens, so TearDown cleans up even if the assertion below fails.
  dir = std::filesystem::temp_directory_path() / ("nh_settings_" + std::to_string(::getpid()));
  ASSERT_TRUE(PlayerPrefs::open(dir));
  build();
  // Reads the file into a separate store, so it sees what was flushed and not what is still in
  // memory. The -1 for a missing key lies below the slider's minimum of 0.5 and cannot pass for a
  // real setting.
  auto onDisk = [&] {
    std::ifstream in(PlayerPrefs::store().filePath());
    std::stringstream ss;
    ss << in.rdbuf();
    PrefsStore copy;
    copy.loadText(ss.str());
    return copy.hasKey(keys::Sensitivity.name) ? copy.getFloat(keys::Sensitivity.name, 0) : -1.0f;
  };
  open(false);
  settings->sensitivitySlider->setValue(5.0f);
  EXPECT_EQ(onDisk(), -1.0f) << "nothing is flushed while the panel is up";
  settings->Settingback();
  EXPECT_FALSE(settings->gameObject()->activeSelf());
  EXPECT_EQ(onDisk(), 5.0f);
  // The file holds 5 from the settings panel at this point, so finding 2 afterwards shows that
  // Resume made a save of its own.
  open(true);
  pause->sensitivitySlider->setValue(2.0f);
  pause->Resume();
  EXPECT_EQ(onDisk(), 2.0f);
}

}  // namespace
