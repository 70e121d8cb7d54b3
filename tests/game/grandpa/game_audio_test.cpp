// The game scene's sound, on the real scene file: the headphones start the
// music at once and "Next song" walks through every track; a hit on GrandPa
// makes the baby giggle and GrandPa grunt from where he stands.

#include <cmath>

#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/null_audio_device.h"
#include "engine/core/game_object.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/button.h"
#include "tests/game/grandpa/grandpa_fixture.h"

using namespace engine;

namespace grandpa_test {
namespace {

class GameAudio : public GrandPaScene {
 protected:
  void SetUp() override {
    GrandPaScene::SetUp();
    Audio::get().setMasterVolume(1);
    // The headphones are won: their open button is offered only then.
    PlayerPrefs::SetInt("HeadPhone", 1);
    std::string which, error;
    ASSERT_TRUE(loadGameScene(&which, &error)) << error;
    ASSERT_EQ(which.rfind("file", 0), 0u) << which;
    std::string missing;
    ASSERT_TRUE(p.find(&missing)) << missing;
    Trace::clearCaptured();
  }

  static Button* button(const char* path) {
    GameObject* go = GameObject::Find(path);
    return go ? go->GetComponent<Button>() : nullptr;
  }
  // The "sound" trace events of one object, in order.
  static std::vector<const TraceEvent*> soundsOf(const std::string& object) {
    std::vector<const TraceEvent*> out;
    for (const TraceEvent* e : events("sound"))
      if (e->str("object") == object) out.push_back(e);
    return out;
  }
};

TEST_F(GameAudio, HeadphonesStartTheMusicAtOnceAndNextSongWalksTheList) {
  AudioSource* music = p.gameManager->audioSource.get();
  ASSERT_NE(music, nullptr);
  ASSERT_GE(p.gameManager->audioClips.size(), 3u);
  for (const ClipHandle& clip : p.gameManager->audioClips) {
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->isStreamed()) << clip->name() << " is streamed, not decoded at load";
    EXPECT_GE(clip->length(), 60.0f) << clip->name();
  }
  // Before the headphones: the first song runs, silently.
  ASSERT_NE(music->clip, nullptr);
  EXPECT_EQ(music->clip, p.gameManager->audioClips[0]);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_TRUE(music->mute);

  Button* on = button("HeadPhoneOPenBtn");
  ASSERT_NE(on, nullptr);
  ASSERT_TRUE(on->click());
  EXPECT_FALSE(music->mute) << "heard as soon as they are on";
  EXPECT_TRUE(music->isPlaying());
  EXPECT_EQ(music->clip->name(), "song_0");
  EXPECT_GT(Audio::get().nullDevice()->gain(music->nativeSource), 0.0f);

  // Each press plays the next track from its start, round and round.
  tickSeconds(1.5f);  // the panel's opening
  Button* next = button("MusicChange");
  ASSERT_NE(next, nullptr);
  const char* expected[] = {"song_1", "song_2", "song_0", "song_1"};
  for (const char* name : expected) {
    SCOPED_TRACE(name);
    size_t before = soundsOf("GameManager").size();
    ASSERT_TRUE(next->click());
    auto after = soundsOf("GameManager");
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back()->str("kind"), "play");
    EXPECT_EQ(after.back()->str("clip"), name);
    EXPECT_GT(number(after.back(), "gain"), 0.0) << "unmuted";
    EXPECT_TRUE(music->isPlaying());
    tickSeconds(0.5f);
    EXPECT_TRUE(music->isPlaying()) << "a looped stream keeps going";
  }

  // Off again: the music goes quiet but keeps its place.
  ASSERT_TRUE(button("HeadPhoneOff")->click());
  EXPECT_TRUE(music->mute);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_FLOAT_EQ(Audio::get().nullDevice()->gain(music->nativeSource), 0.0f);
}

TEST_F(GameAudio, AHitMakesTheBabyGiggleAndGrandPaGruntFromWhereHeIs) {
  Transform* cam = p.babyCamera->transform();
  struct Case {
    const char* name;
    float right;    // metres along the camera's right
    float forward;  // metres along its forward
  };
  const Case cases[] = {{"NearRight", 3, 1}, {"FarLeft", -14, 6}};
  double nearGain = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vec3 flatForward = Vec3(cam->forward().x, 0, cam->forward().z).normalized();
    Vec3 flatRight = Vec3(cam->right().x, 0, cam->right().z).normalized();
    Vec3 at = cam->position() + flatRight * c.right + flatForward * c.forward;
    at.y = p.grandpaObject->transform()->position().y;
    p.grandpaObject->transform()->setPosition(at);
    size_t giggles = soundsOf("Player").size(), grunts = soundsOf("GrandPa").size();

    p.grandpa->GetHit();
    auto baby = soundsOf("Player");
    ASSERT_EQ(baby.size(), giggles + 1);
    EXPECT_EQ(baby.back()->str("clip"), "giggle");
    auto grandpa = soundsOf("GrandPa");
    ASSERT_EQ(grandpa.size(), grunts + 1);
    const TraceEvent* grunt = grandpa.back();
    EXPECT_EQ(grunt->str("clip"), "grunt");
    EXPECT_EQ(grunt->str("kind"), "oneshot");
    double pan = number(grunt, "pan"), gain = number(grunt, "gain");
    EXPECT_GT(pan * (c.right > 0 ? 1 : -1), 0.5) << "heard on his side";
    Vec3 offset = at - cam->position();
    SpatialSettings s = Audio::get().spatial(p.grandpa->audioSource->nativeSource);
    EXPECT_NEAR(gain, s.minDistance / std::clamp(offset.magnitude(), s.minDistance, s.maxDistance), 1e-3);
    if (c.right > 0) {
      nearGain = gain;
    } else {
      EXPECT_LT(gain, nearGain * 0.5) << "farther is quieter";
    }
    tick(1);
  }
}

}  // namespace
}  // namespace grandpa_test
