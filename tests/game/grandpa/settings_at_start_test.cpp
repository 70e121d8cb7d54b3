// The settings the player chose last time take effect when the game scene
// starts, before any panel is opened; a stored value no slider could have
// written is ignored and the scene keeps its own. Runs on the real game scene.

#include <cmath>
#include <optional>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/prefs/player_prefs.h"
#include "game/core/PrefsKeys.h"
#include "game/player/TouchOrbitCamera.h"
#include "tests/game/grandpa/grandpa_fixture.h"

using namespace game;  // the game's components, by their design names

using namespace engine;

namespace grandpa_test {
namespace {

struct StoredCase {
  const char* name;
  std::optional<float> volume;       // stored "SoundVolume", if any
  std::optional<float> sensitivity;  // stored "Sensitivity", if any
  float expectVolume;                // master volume after the first frame
  std::optional<float> expectLook;   // both camera components; empty: the scene's own value
};

class SettingsAtStart : public GrandPaScene, public ::testing::WithParamInterface<StoredCase> {};

TouchOrbitCamera* orbitCamera() {
  for (auto& go : World::get().objects())
    if (auto* c = go->GetComponent<TouchOrbitCamera>()) return c;
  return nullptr;
}

TEST_P(SettingsAtStart, StoredValuesApplyBeforeAnyPanelOpens) {
  const StoredCase& c = GetParam();
  PlayerPrefs::resetForTests();
  AudioListener::setVolume(1);
  if (c.volume) PlayerPrefs::SetFloat(game::PrefsKeys::SoundVolume.name, *c.volume);
  if (c.sensitivity) PlayerPrefs::SetFloat(game::PrefsKeys::Sensitivity.name, *c.sensitivity);

  std::string which, error;
  ASSERT_TRUE(loadGameScene(&which, &error)) << error;
  ASSERT_EQ(which.rfind("file", 0), 0u) << "this runs on the generated game scene, not " << which;
  TouchOrbitCamera* cam = orbitCamera();
  ASSERT_NE(cam, nullptr);
  const Vec2 sceneOwn = cam->sensitivity;
  tick(2);

  EXPECT_FLOAT_EQ(AudioListener::volume(), c.expectVolume);
  const Vec2 want = c.expectLook ? Vec2(*c.expectLook, *c.expectLook) : sceneOwn;
  EXPECT_FLOAT_EQ(cam->sensitivity.x, want.x);
  EXPECT_FLOAT_EQ(cam->sensitivity.y, want.y);
  // Starting the scene writes nothing: first-open values stay the panels' job.
  EXPECT_EQ(PlayerPrefs::HasKey(game::PrefsKeys::SoundVolume.name), c.volume.has_value());
  EXPECT_EQ(PlayerPrefs::HasKey(game::PrefsKeys::Sensitivity.name), c.sensitivity.has_value());
  AudioListener::setVolume(1);
}

INSTANTIATE_TEST_SUITE_P(Stores, SettingsAtStart,
                         ::testing::Values(StoredCase{"Both", 0.25f, 2.5f, 0.25f, 2.5f},
                                           StoredCase{"Silent", 0.0f, std::nullopt, 0.0f, std::nullopt},
                                           StoredCase{"FreshInstall", std::nullopt, std::nullopt, 1.0f,
                                                      std::nullopt},
                                           StoredCase{"VolumeAboveOne", 3.0f, 2.0f, 1.0f, 2.0f},
                                           StoredCase{"NegativeLook", 0.5f, -4.0f, 0.5f, std::nullopt},
                                           StoredCase{"ZeroLook", 0.5f, 0.0f, 0.5f, std::nullopt},
                                           StoredCase{"HugeLook", -1.0f, 1e30f, 1.0f, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace grandpa_test
