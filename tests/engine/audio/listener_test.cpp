// The AudioListener component and positional AudioSources on scene objects:
// who hears, from where, and what the trace says each sound started at.

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/null_audio_device.h"
#include "engine/audio/sound_bank.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace {

using namespace engine;

class ListenerTest : public ::testing::Test {
 protected:
  // The world is emptied before a new audio system is made, so no object from an earlier test is
  // left to play through it. Capture is cleared last, which keeps setup out of the sounds a test
  // reads back.
  void SetUp() override {
    Log::setQuiet(true);
    World::get().reset();
    // Given no device, the system runs on the null one. The pointer is borrowed and is good until
    // TearDown() calls Audio::shutdown().
    null = Audio::initWith(nullptr).nullDevice();
    ASSERT_NE(null, nullptr);
    registerAudioComponents();
    Trace::setCapture(true);
    Trace::clearCaptured();
  }
  // The world goes first, so that sources and listeners are gone before the audio system they
  // report to is shut down.
  void TearDown() override {
    World::get().reset();
    Trace::setCapture(false);
    Trace::clearCaptured();
    Audio::shutdown();
    Log::setQuiet(false);
  }

  // The pose is set before the component is added, so the listener starts from its final place.
  // Yaw is in degrees: 90 turns it from +Z to +X.
  static GameObject* listenerAt(const std::string& name, Vec3 at, float yaw = 0) {
    GameObject* go = GameObject::Create(name);
    go->transform()->setPosition(at);
    go->transform()->setRotation(Quat::euler(0, yaw, 0));
    go->AddComponent<AudioListener>();
    return go;
  }
  // The object is inactive while the fields are filled in, so the source is enabled with all of
  // them set and not with its defaults. The test of bad fields depends on this: it expects a blend
  // of 3 to be 1 on return.
  static AudioSource* sourceAt(const std::string& name, Vec3 at, float blend) {
    GameObject* go = GameObject::Create(name);
    go->SetActive(false);
    go->transform()->setPosition(at);
    auto* s = go->AddComponent<AudioSource>();
    s->clip = SoundBank::get("buzz");
    s->loop = true;
    s->spatialBlend = blend;
    s->minDistance = 1;
    s->maxDistance = 20;
    go->SetActive(true);
    return s;
  }
  static const TraceEvent* lastSound() {
    const TraceEvent* out = nullptr;
    for (const auto& e : Trace::captured())
      if (e.type == "sound") out = &e;
    return out;
  }
  // A missing event, a missing key and a value that is not a double all give NAN. Comparisons with
  // NAN fail, so an absent field fails the test instead of passing as 0.
  static double num(const TraceEvent* e, const char* key) {
    const TraceValue* v = e ? e->get(key) : nullptr;
    return v && std::holds_alternative<double>(*v) ? std::get<double>(*v) : NAN;
  }

  NullAudioDevice* null = nullptr;
};

TEST_F(ListenerTest, APositionalSourceIsHeardFromTheListenersSide) {
  listenerAt("Camera", {0, 1, 0});
  AudioSource* radio = sourceAt("Radio", {4, 1, 0}, 1);
  radio->Play();
  const TraceEvent* e = lastSound();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->str("kind"), "play");
  EXPECT_NEAR(num(e, "pan"), 1, 1e-4) << "to the right of a camera facing +Z";
  // The source is 4 away with a minimum distance of 1, so its level is 1 / 4.
  EXPECT_NEAR(num(e, "gain"), 0.25, 1e-4);
  EXPECT_NEAR(num(e, "x"), 4, 1e-4);

  // The object moves: by the end of the frame the sound has moved with it.
  radio->transform()->setPosition({-2, 1, 0});
  // The new position reaches the device during the tick. At 2 to the left, the level is 1 / 2.
  World::get().tick(1.0f / 60);
  EXPECT_NEAR(null->placement(radio->nativeSource).pan, -1, 1e-4);
  EXPECT_NEAR(null->placement(radio->nativeSource).attenuation, 0.5f, 1e-4);

  // A flat source on the same object is heard the same anywhere.
  AudioSource* flat = sourceAt("Jingle", {-15, 1, 0}, 0);
  flat->PlayOneShot(SoundBank::get("pop"), 0.5f);
  // If it were positional, 15 to the left would give pan -1 and a gain near 0.03; with blend 0
  // just the scale of 0.5 is left.
  EXPECT_NEAR(num(lastSound(), "pan"), 0, 1e-6);
  EXPECT_NEAR(num(lastSound(), "gain"), 0.5, 1e-6);
}

TEST_F(ListenerTest, PlayOneShotAtIsHeardFromThePointNotTheSource) {
  listenerAt("Camera", {0, 0, 0}, 90);  // facing +X: its right ear points along -Z
  // The source sits on the listener and is flat, so a pan in the trace can come from nothing but
  // the point passed in.
  AudioSource* baby = sourceAt("Baby", {0, 0, 0}, 0);
  baby->PlayOneShotAt(SoundBank::get("crash"), {0, 0, -3});
  const TraceEvent* e = lastSound();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->str("clip"), "crash");
  EXPECT_EQ(e->str("kind"), "oneshot");
  EXPECT_NEAR(num(e, "pan"), 1, 1e-4);
  EXPECT_NEAR(num(e, "gain"), 1 / 3.0, 1e-4);
  EXPECT_NEAR(num(e, "z"), -3, 1e-4);
  baby->PlayOneShotAt(SoundBank::get("crash"), {0, 0, 12});
  EXPECT_NEAR(num(lastSound(), "pan"), -1, 1e-4);
  // At 12 away the level is 1 / 12, about 0.083.
  EXPECT_LT(num(lastSound(), "gain"), 0.1) << "farther is quieter";
}

TEST_F(ListenerTest, TheLastListenerEnabledHearsAndTheOneBeforeTakesOver) {
  GameObject* babyCam = listenerAt("BabyCamera", {0, 0, 0});
  AudioSource* tv = sourceAt("Tv", {3, 0, 0}, 1);
  tv->Play();
  EXPECT_NEAR(null->placement(tv->nativeSource).pan, 1, 1e-4);

  GameObject* catchCam = listenerAt("CatchCamera", {6, 0, 0});
  EXPECT_EQ(AudioListener::active(), catchCam->GetComponent<AudioListener>());
  // From x = 6 the set at x = 3 is on the left. No tick has run since, so enabling a listener must
  // place the sources again at once.
  EXPECT_NEAR(null->placement(tv->nativeSource).pan, -1, 1e-4);

  catchCam->SetActive(false);
  EXPECT_EQ(AudioListener::active(), babyCam->GetComponent<AudioListener>());
  EXPECT_NEAR(null->placement(tv->nativeSource).pan, 1, 1e-4);

  babyCam->SetActive(false);
  EXPECT_EQ(AudioListener::active(), nullptr);
  EXPECT_FALSE(Audio::get().hasListener());
  EXPECT_EQ(null->placement(tv->nativeSource), Placement{}) << "nobody listening: flat";
}

TEST_F(ListenerTest, BadSpatialFieldsAreFixedOnceWithAWarning) {
  listenerAt("Camera", {0, 0, 0});
  AudioSource* s = sourceAt("Odd", {2, 0, 0}, 3);
  EXPECT_FLOAT_EQ(s->spatialBlend, 1) << "fixed as it was enabled";
  int warnings = 0;
  // The sink is added after sourceAt(), so correcting the blend is not counted. It holds a
  // reference to a local and has to be removed before the test returns.
  int sink = Log::addSink([&](LogLevel l, std::string_view) { warnings += l == LogLevel::Warning; });
  s->minDistance = 5;
  s->maxDistance = 1;
  s->Play();
  s->Play();
  World::get().tick(1.0f / 60);
  Log::removeSink(sink);
  EXPECT_EQ(warnings, 1) << "once for the fault, not at every play or frame";
  // Just the order of the two distances is required, not which values replace 5 and 1.
  EXPECT_GT(s->maxDistance, s->minDistance);
}

}  // namespace
