/*
 * Checks the audio system below the component level, where sources are plain integer ids and the
 * recording device shows which events, gains and placements arrive. Most cases use a fixture with
 * its own system and a clock that moves only when a test assigns to it, so clip lengths can be
 * checked at exact times. One case feeds events straight to a device to check its slots. The
 * remaining cases go through the shared Audio facade, two of them with the SDL backend, and shut
 * it down at the end so that nothing carries over. The SDL cases skip themselves where no output
 * can be opened.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/null_audio_device.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"
#include "engine/data/scene_loader.h"

namespace {

using namespace engine;
using Kind = AudioEvent::Kind;

class AudioSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    sys.setClock([this] { return clock; });
    null = sys.nullDevice();
    ASSERT_NE(null, nullptr);
  }
  void TearDown() override { Log::setQuiet(false); }

  // Separate from the shared Audio facade, so these tests need no shutdown. A default-built system
  // has the recording device.
  AudioSystem sys;
  NullAudioDevice* null = nullptr;
  double clock = 0;
  // Half a second long; the times in the tests below are worked out from that.
  AudioClipPtr blip = synth::tone("blip", {synth::Waveform::Sine, 440, 0.5f, {}, 0.5f});
};

TEST_F(AudioSystemTest, NullBackendRecordsPlayLoopStop) {
  int music = sys.createSource(AudioCategory::Music);
  clock = 1.5;
  sys.play(music, blip, /*loop=*/true);
  ASSERT_EQ(null->events().size(), 1u);
  // A reference into the device's event list, so it is read before stop() below adds another
  // entry.
  const AudioEvent& e = null->events()[0];
  EXPECT_EQ(e.kind, Kind::Play);
  EXPECT_EQ(e.source, music);
  EXPECT_EQ(e.clip, "blip");
  EXPECT_TRUE(e.loop);
  EXPECT_EQ(e.category, AudioCategory::Music);
  EXPECT_DOUBLE_EQ(e.time, 1.5);

  clock = 100;
  EXPECT_TRUE(sys.isPlaying(music)) << "a loop plays until stopped";
  sys.stop(music);
  EXPECT_FALSE(sys.isPlaying(music));
  EXPECT_EQ(null->events().back().kind, Kind::Stop);
}

TEST_F(AudioSystemTest, ClipAndOneShotsPlayForTheirLength) {
  int src = sys.createSource();
  sys.play(src, blip);
  // The clip runs from 0 to 0.5. The one-shot starts at 0.4 and ends at 0.9, so at 0.6 it alone
  // keeps the source playing, and at 0.95 nothing does.
  clock = 0.4;
  EXPECT_TRUE(sys.isPlaying(src));
  sys.playOneShot(src, blip, 0.3f);
  EXPECT_FLOAT_EQ(null->events().back().volume, 0.3f);
  clock = 0.6;
  EXPECT_TRUE(sys.isPlaying(src)) << "the one-shot still sounds";
  clock = 0.95;
  EXPECT_FALSE(sys.isPlaying(src));

  // Replaying replaces the clip; stop silences one-shots too.
  sys.play(src, blip);
  sys.playOneShot(src, blip);
  // The clock has not moved since both sounds started, so only the stop can have ended them.
  sys.stop(src);
  EXPECT_FALSE(sys.isPlaying(src));
}

TEST_F(AudioSystemTest, MuteVolumeAndMasterReachTheBackend) {
  int a = sys.createSource();
  int b = sys.createSource(AudioCategory::Music);
  sys.setVolume(a, 0.5f);
  EXPECT_FLOAT_EQ(null->gain(a), 0.5f);
  sys.setMasterVolume(0.5f);
  // Gain is source volume times master: 0.5 * 0.5 for a, 1 * 0.5 for b.
  EXPECT_FLOAT_EQ(null->gain(a), 0.25f);
  EXPECT_FLOAT_EQ(null->gain(b), 0.5f) << "master covers music as well";

  sys.play(a, blip, true);
  sys.setMute(a, true);
  EXPECT_FLOAT_EQ(null->gain(a), 0.0f);
  EXPECT_TRUE(sys.isPlaying(a)) << "muted sources keep playing";
  EXPECT_TRUE(sys.isMuted(a));
  // Also a reference into the event list, read before the next setMute appends to it.
  const AudioEvent& mute = null->events().back();
  EXPECT_EQ(mute.kind, Kind::Mute);
  EXPECT_TRUE(mute.muted);
  sys.setMute(a, false);
  EXPECT_FLOAT_EQ(null->gain(a), 0.25f);

  struct Clamp {
    float in, out;
  };
  // Events and getters must both show the clamped value, not the one passed in. The 0.7 case has
  // to stay last, because the NaN check below expects the master and b to be left at 0.7.
  for (Clamp c : {Clamp{1.5f, 1.0f}, Clamp{-0.2f, 0.0f}, Clamp{0.7f, 0.7f}}) {
    sys.setMasterVolume(c.in);
    EXPECT_FLOAT_EQ(sys.masterVolume(), c.out);
    EXPECT_EQ(null->events().back().kind, Kind::MasterVolume);
    EXPECT_FLOAT_EQ(null->events().back().volume, c.out);
    sys.setVolume(b, c.in);
    EXPECT_FLOAT_EQ(sys.volume(b), c.out);
  }
  sys.setMasterVolume(NAN);
  EXPECT_FLOAT_EQ(sys.masterVolume(), 0.7f) << "NaN leaves the volume alone";
  EXPECT_FLOAT_EQ(null->gain(b), 0.7f * 0.7f);
}

// The recording backend keeps its sources in slots that destroyed sources
// hand on: a new source must find nothing of the old one, and each of many
// live sources keeps its own level, placement and sounds.
TEST_F(AudioSystemTest, EachSourceKeepsItsOwnStateAndADestroyedOneLeavesNone) {
  NullAudioDevice device;
  std::vector<int> live;
  // An even source is destroyed at the end of its round, so the odd one after it meets a used
  // slot. Its checks before setGain would show a level, placement or sound left behind.
  for (int i = 0; i < 150; ++i) {
    int id = 1000 + i;
    EXPECT_FALSE(device.isPlaying(id, 0));
    AudioEvent play;
    play.kind = Kind::Play;
    play.source = id;
    play.loop = i % 3 == 0;
    device.apply(play, blip);
    EXPECT_FLOAT_EQ(device.gain(id), 1.0f) << "never set, whatever the slot held before";
    EXPECT_EQ(device.placement(id), Placement{});
    // The level depends on i, so a mix-up between slots shows: source 1003 gets 0.03 and source
    // 1007 gets 0.07.
    device.setGain(id, 0.01f * static_cast<float>(i % 100));
    device.setPlacement(id, Placement{0.5f, i % 2 ? 1.0f : -1.0f});
    for (int k = 0; k < 12; ++k) {  // more overlapping one-shots than a slot has room for
      AudioEvent shot;
      shot.kind = Kind::PlayOneShot;
      shot.source = id;
      shot.time = 0.01 * k;
      device.apply(shot, blip);
    }
    if (i % 2 == 0) {  // every other one goes, and its slot is taken by the next
      AudioEvent gone;
      gone.kind = Kind::Destroy;
      gone.source = id;
      device.apply(gone, nullptr);
      EXPECT_FLOAT_EQ(device.gain(id), 1.0f);
      EXPECT_FLOAT_EQ(device.placement(id).attenuation, 1.0f);
      // At 0.2 the last one-shot would still be sounding, so false means that the destroy dropped
      // it.
      EXPECT_FALSE(device.isPlaying(id, 0.2));
    } else {
      live.push_back(i);
    }
  }
  ASSERT_EQ(live.size(), 75u) << "more than the slots made up front";
  for (int i : live) {
    SCOPED_TRACE(i);
    int id = 1000 + i;
    EXPECT_FLOAT_EQ(device.gain(id), 0.01f * static_cast<float>(i % 100));
    EXPECT_FLOAT_EQ(device.placement(id).pan, i % 2 ? 1.0f : -1.0f);
    // The twelfth one-shot starts at 0.01 * 11 = 0.11 and ends at 0.61. At 0.5 it still sounds; at
    // 0.7 just the sources with a looping clip do, such as 1003.
    EXPECT_TRUE(device.isPlaying(id, 0.5)) << "the last one-shot, started at 0.11 s, lasts 0.5 s";
    EXPECT_EQ(device.isPlaying(id, 0.7), i % 3 == 0) << "then only a loop";
  }
  // A stop silences the source and keeps its level and placement.
  AudioEvent stop;
  stop.kind = Kind::Stop;
  // live[0] is 1, so this source has gain 0.01 and pan 1. Its sounds would still be running at
  // 0.05 without the stop.
  stop.source = 1000 + live[0];
  device.apply(stop, nullptr);
  EXPECT_FALSE(device.isPlaying(stop.source, 0.05));
  EXPECT_FLOAT_EQ(device.gain(stop.source), 0.01f * static_cast<float>(live[0] % 100));
  EXPECT_FLOAT_EQ(device.placement(stop.source).pan, 1.0f);
  EXPECT_TRUE(device.isPlaying(1000 + live[1], 0.05)) << "the others play on";
}

TEST_F(AudioSystemTest, BadIdsAndMissingClipsAreHarmless) {
  int src = sys.createSource();
  sys.destroySource(src);
  EXPECT_FALSE(sys.isValid(src));
  size_t before = null->events().size();
  int warnings = 0;
  // Sinks receive messages even though SetUp made the log quiet; only warnings are counted.
  int sink = Log::addSink([&](LogLevel l, std::string_view) { warnings += l == LogLevel::Warning; });
  sys.play(src, blip);
  sys.playOneShot(12345, blip);
  sys.stop(-1);
  sys.setMute(0, true);
  sys.setVolume(src, 1);
  sys.destroySource(src);
  int live = sys.createSource();
  // The seventh warning: a valid source but no clip. The six before it come from the destroyed id,
  // used four times counting the second destroy, and from 12345, -1 and 0, less the one play.
  sys.play(live, nullptr);
  // The sink refers to a local variable, so it must be gone before the test returns.
  Log::removeSink(sink);
  EXPECT_EQ(warnings, 7);
  // Rejected calls must not reach the backend, and creating a source records no event either.
  EXPECT_EQ(null->events().size(), before);
  EXPECT_FALSE(sys.isPlaying(src));
  EXPECT_NE(live, src) << "ids are not reused";
}

TEST_F(AudioSystemTest, ListenersSeeEveryEvent) {
  std::vector<AudioEvent> seen;
  int id = sys.addListener([&](const AudioEvent& e) { seen.push_back(e); });
  int src = sys.createSource();
  sys.play(src, blip);
  sys.setVolume(src, 0.2f);
  sys.destroySource(src);
  // createSource ran after the listener was added, yet it is not among the three: a source is
  // first heard of when something is done with it.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].kind, Kind::Play);
  EXPECT_EQ(seen[1].kind, Kind::Volume);
  EXPECT_EQ(seen[2].kind, Kind::Destroy);
  sys.removeListener(id);
  sys.setMasterVolume(1);
  EXPECT_EQ(seen.size(), 3u);
}

TEST(AudioFacade, HeadlessInitUsesTheNullBackend) {
  AudioSystem& sys = Audio::init(/*headless=*/true);
  EXPECT_STREQ(sys.backendName(), "null");
  EXPECT_EQ(&Audio::get(), &sys);
  Audio::shutdown();
  // After a shutdown, get() makes a recording system on demand instead of failing. The second
  // shutdown clears that one away.
  EXPECT_STREQ(Audio::get().backendName(), "null") << "used before init: records only";
  Audio::shutdown();
}

TEST(SdlAudio, DummyDriverOpensAndPlays) {
  // The final 0 keeps a driver that is already set in the environment.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  auto device = createSdlAudioDevice();
  if (!device) GTEST_SKIP() << "no SDL audio output here";
  AudioSystem& sys = Audio::initWith(std::move(device));
  EXPECT_STREQ(sys.backendName(), "sdl_mixer");
  // Callers must expect null here: nullDevice() gives a device only when the recording backend is
  // in use.
  EXPECT_EQ(sys.nullDevice(), nullptr);

  auto music = synth::musicLoop("m", {3, 120, 1, 60, 0.5f});
  auto beep = synth::tone("beep", {synth::Waveform::Square, 600, 0.3f, {}, 0.5f});
  // A stereo clip without a single frame, to see that the backend accepts having nothing to play.
  auto stereoEmpty = AudioClip::make("empty", 2, {});
  int m = sys.createSource(AudioCategory::Music);
  int fx = sys.createSource();
  sys.play(m, music, true);
  EXPECT_TRUE(sys.isPlaying(m));
  // When voices run out, one-shots may have to give way, but the looping music must keep its own.
  for (int i = 0; i < 40; ++i) sys.playOneShot(fx, beep, 0.5f);  // more than the mixer has voices
  EXPECT_TRUE(sys.isPlaying(fx));
  EXPECT_TRUE(sys.isPlaying(m)) << "effects never take the music's voice";
  sys.play(fx, stereoEmpty);
  sys.setMasterVolume(0.3f);
  sys.setMute(m, true);
  EXPECT_TRUE(sys.isPlaying(m));
  sys.stop(fx);
  EXPECT_FALSE(sys.isPlaying(fx));
  sys.destroySource(m);
  EXPECT_FALSE(sys.isPlaying(m));
  Audio::shutdown();

  // And again: the output closes and reopens cleanly.
  EXPECT_STREQ(Audio::init(false).backendName(), "sdl_mixer");
  Audio::shutdown();
}

TEST(SdlAudio, StreamsTheMusicAndPansPlacedSounds) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Relative clip paths are looked up under the asset root, so it must be set before the first
  // loadClip.
  data::setAssetRoot(NH_SOURCE_ASSETS);
  auto device = createSdlAudioDevice();
  if (!device) GTEST_SKIP() << "no SDL audio output here";
  AudioSystem& sys = Audio::initWith(std::move(device));
  ClipHandle song = loadClip("audio/music/song_0.ogg");
  ASSERT_NE(song, nullptr) << "the music is committed under assets/audio/music";
  ASSERT_TRUE(song->isStreamed());
  ClipHandle other = loadClip("audio/music/song_1.ogg");
  ASSERT_NE(other, nullptr);

  int music = sys.createSource(AudioCategory::Music);
  // Muted before it plays, so the stream has to start out paused and resume on unmute.
  sys.setMute(music, true);
  sys.play(music, song, true);
  EXPECT_TRUE(sys.isPlaying(music)) << "a muted stream is paused, and still counts as playing";
  sys.setMute(music, false);
  EXPECT_TRUE(sys.isPlaying(music));
  sys.play(music, other, true);  // the next song replaces the stream
  EXPECT_TRUE(sys.isPlaying(music));
  int second = sys.createSource(AudioCategory::Music);
  sys.play(second, song, true);
  // Starting a stream on another source ends the first one's, and the system must report that
  // source as stopped although nobody called stop() on it.
  EXPECT_FALSE(sys.isPlaying(music)) << "one stream at a time";
  EXPECT_TRUE(sys.isPlaying(second));

  int fx = sys.createSource();
  sys.setListener({{0, 0, 0}, {1, 0, 0}});
  // Full reach ends at 20: the one-shot at -3 lies within it, the one at 50 outside, and both
  // calls still report success.
  sys.setSpatial(fx, {1, 1, 20, AudioRolloff::Linear});
  auto beep = synth::tone("beep", {synth::Waveform::Sine, 600, 0.3f, {}, 0.5f});
  EXPECT_TRUE(sys.playOneShotAt(fx, beep, {-3, 0, 0}));
  EXPECT_TRUE(sys.playOneShotAt(fx, beep, {50, 0, 0}));  // beyond reach: silent but harmless
  // The one-shots above brought their own positions; the looping clip uses the one set on the
  // source.
  sys.setPosition(fx, {5, 0, 0});
  sys.play(fx, beep, true);
  EXPECT_TRUE(sys.isPlaying(fx));
  sys.stop(second);
  EXPECT_FALSE(sys.isPlaying(second));
  Audio::shutdown();
  data::setAssetRoot("");
}

}  // namespace
