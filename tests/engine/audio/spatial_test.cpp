// Positional sound: the pure placement model, then what the audio system
// and the null backend make of it (per-source placement, placed one-shots,
// no listener, streamed clips).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio.h"
#include "engine/audio/null_audio_device.h"
#include "engine/audio/spatial.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"

namespace {

using namespace engine;
using Kind = AudioEvent::Kind;

const ListenerPose kOrigin{{0, 0, 0}, {1, 0, 0}};  // at the origin, right ear along +X

TEST(Placement, PanFollowsTheSideTheSoundIsOn) {
  // The fields are blend, minimum distance, maximum distance and rolloff. A blend of 1 leaves the
  // pan unscaled.
  SpatialSettings s{1, 1, 20, AudioRolloff::Inverse};
  struct Case {
    const char* name;
    ListenerPose listener;
    Vec3 at;
    float pan;
  };
  // Pan is how far the direction to the sound points along the right ear: (3, 0, 3) has length
  // 4.243, and 3 / 4.243 is 0.7071. Ahead, behind and above all give 0, since pan carries nothing
  // but left and right. At distance 0 there is no direction, and the answer must be 0 and not NAN.
  // In the last case the offset is 3 - 5 = -2, hence the left.
  const Case cases[] = {
      {"right", kOrigin, {3, 0, 0}, 1},
      {"left", kOrigin, {-3, 0, 0}, -1},
      {"ahead", kOrigin, {0, 0, 3}, 0},
      {"behind", kOrigin, {0, 0, -3}, 0},
      {"ahead and right", kOrigin, {3, 0, 3}, 0.7071f},
      {"above", kOrigin, {0, 3, 0}, 0},
      {"at the ear", kOrigin, {0, 0, 0}, 0},
      // Turned round (right ear along -X), the same sound is on the other side.
      {"turned round", {{0, 0, 0}, {-1, 0, 0}}, {3, 0, 0}, -1},
      {"moved past it", {{5, 0, 0}, {1, 0, 0}}, {3, 0, 0}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(placeSound(s, c.listener, c.at).pan, c.pan, 1e-4f);
  }
}

TEST(Placement, LevelFallsWithDistanceAndStopsAtTheMaximum) {
  for (AudioRolloff rolloff : {AudioRolloff::Inverse, AudioRolloff::Linear}) {
    SCOPED_TRACE(toString(rolloff));
    SpatialSettings s{1, 2, 20, rolloff};
    // Starts above any possible level, so the first comparison holds.
    float last = 2;
    // Steps of 0.5 are exact in a float, so the loop lands on both limits, 2 and 20, and goes on
    // past the maximum.
    for (float d = 0; d <= 30; d += 0.5f) {
      float a = placeSound(s, kOrigin, {0, 0, d}).attenuation;
      EXPECT_GE(a, 0.0f);
      EXPECT_LE(a, 1.0f);
      EXPECT_LE(a, last) << "at " << d << " m";
      // Between the limits the level must fall at each step; past the maximum it may stay level,
      // which the check above already allows.
      if (d <= 2) {
        EXPECT_FLOAT_EQ(a, 1.0f) << "full level inside the minimum distance";
      } else if (d < 20) {
        EXPECT_LT(a, last) << "still falling at " << d << " m";
      }
      last = a;
    }
  }
  SpatialSettings inverse{1, 2, 20, AudioRolloff::Inverse};
  // The minimum over the distance: 2 / 4. Beyond the maximum the distance counts as 20, so the
  // next line expects 2 / 20.
  EXPECT_FLOAT_EQ(placeSound(inverse, kOrigin, {0, 0, 4}).attenuation, 0.5f) << "halves per doubling";
  EXPECT_FLOAT_EQ(placeSound(inverse, kOrigin, {0, 0, 100}).attenuation, 0.1f)
      << "floor min / max beyond max";
  SpatialSettings linear{1, 2, 20, AudioRolloff::Linear};
  // The share of the range still ahead: (20 - 11) / (20 - 2) = 0.5.
  EXPECT_FLOAT_EQ(placeSound(linear, kOrigin, {0, 0, 11}).attenuation, 0.5f);
  EXPECT_FLOAT_EQ(placeSound(linear, kOrigin, {0, 0, 20}).attenuation, 0.0f) << "silent at max";
  EXPECT_FLOAT_EQ(placeSound(linear, kOrigin, {0, 0, 100}).attenuation, 0.0f) << "and beyond";
}

TEST(Placement, BlendMixesFlatAndPositional) {
  Vec3 farRight{16, 0, 0};
  // Fully positional, the level at 16 is (32 - 16) / (32 - 1), about 0.516. Blend 0.5 goes half of
  // the way there from 1, to about 0.758, and halves the pan from 1 to 0.5.
  SpatialSettings s{0, 1, 32, AudioRolloff::Linear};
  EXPECT_EQ(placeSound(s, kOrigin, farRight), Placement{}) << "blend 0 is flat";
  s.blend = 1;
  Placement full = placeSound(s, kOrigin, farRight);
  s.blend = 0.5f;
  Placement half = placeSound(s, kOrigin, farRight);
  EXPECT_NEAR(half.attenuation, 1 + (full.attenuation - 1) * 0.5f, 1e-5f);
  EXPECT_NEAR(half.pan, full.pan * 0.5f, 1e-5f);
}

TEST(Placement, NonsenseSettingsAreMadePlayable) {
  bool fixed = false;
  SpatialSettings s = sanitize({NAN, -3, 0.001f, AudioRolloff::Linear}, &fixed);
  EXPECT_TRUE(fixed);
  EXPECT_EQ(s.blend, 0);
  EXPECT_GT(s.minDistance, 0);
  EXPECT_GT(s.maxDistance, s.minDistance);
  // The flag still holds true from the call before, so this also shows that sanitize() clears it
  // when nothing had to change.
  sanitize({0.5f, 1, 10, AudioRolloff::Inverse}, &fixed);
  EXPECT_FALSE(fixed);
  // Equal distances would make the linear formula divide by zero, and the position is NAN as well.
  // placeSound() gets both without sanitize() being called first, and must still return finite
  // numbers.
  Placement p = placeSound({1, 1, 1, AudioRolloff::Linear}, kOrigin, {NAN, 0, 0});
  EXPECT_TRUE(std::isfinite(p.attenuation) && std::isfinite(p.pan));
}

TEST(Placement, EarGainsKeepACentredSoundAtFullLevel) {
  // Both ears get 1, not a share each, so a sound without pan is as loud as one that was not
  // placed at all. Panning then lowers the ear on the far side and leaves the near one at 1.
  EarGains centre = earGains(0);
  EXPECT_FLOAT_EQ(centre.left, 1);
  EXPECT_FLOAT_EQ(centre.right, 1);
  EarGains right = earGains(1), left = earGains(-1), half = earGains(0.5f);
  EXPECT_NEAR(right.left, 0, 1e-6f);
  EXPECT_FLOAT_EQ(right.right, 1);
  EXPECT_FLOAT_EQ(left.left, 1);
  EXPECT_NEAR(left.right, 0, 1e-6f);
  // Halfway over, the far ear is quieter but not silent. The range leaves the exact curve open.
  EXPECT_GT(half.left, 0.3f);
  EXPECT_LT(half.left, 0.8f);
  // A pan that is not a number counts as centred.
  EXPECT_FLOAT_EQ(earGains(NAN).left, 1);
}

// ---- through the audio system ----------------------------------------------

class PositionalAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    null = sys.nullDevice();
    ASSERT_NE(null, nullptr);
  }
  void TearDown() override { Log::setQuiet(false); }

  AudioSystem sys;
  // Borrowed from sys, which lives as long as the fixture.
  NullAudioDevice* null = nullptr;
  AudioClipPtr thud = synth::tone("thud", {synth::Waveform::Sine, 200, 0.3f, {}, 0.8f});
};

TEST_F(PositionalAudio, SourcePlacementFollowsListenerAndPosition) {
  int src = sys.createSource();
  sys.setListener(kOrigin);
  sys.setSpatial(src, {1, 1, 20, AudioRolloff::Inverse});
  sys.setPosition(src, {4, 0, 0});
  // Nothing has been played yet: the device keeps a placement for the source itself, which later
  // sounds start with.
  EXPECT_NEAR(null->placement(src).pan, 1, 1e-5f);
  EXPECT_NEAR(null->placement(src).attenuation, 0.25f, 1e-5f);

  sys.setVolume(src, 0.8f);
  sys.play(src, thud);
  const AudioEvent& e = null->events().back();
  EXPECT_EQ(e.kind, Kind::Play);
  EXPECT_NEAR(e.gain, 0.8f * 0.25f, 1e-5f) << "volume times attenuation";
  EXPECT_NEAR(e.placement.pan, 1, 1e-5f);

  // The source at x = 4 is now 4 to the left of the listener at x = 8, so the side changes and the
  // level does not.
  sys.setListener({{8, 0, 0}, {1, 0, 0}});  // walked past it
  EXPECT_NEAR(null->placement(src).pan, -1, 1e-5f);
  EXPECT_NEAR(sys.placement(src).attenuation, 0.25f, 1e-5f);
  sys.setSpatial(src, {0, 1, 20, AudioRolloff::Inverse});
  EXPECT_EQ(null->placement(src), Placement{}) << "blend 0 plays flat again";
}

TEST_F(PositionalAudio, PlacedOneShotsCarryTheirOwnPlacement) {
  int src = sys.createSource();  // flat itself, as the baby's own source is
  // Blend 0 keeps the source flat, yet its distances of 1 and 16 still shape the one-shots placed
  // below.
  sys.setSpatial(src, {0, 1, 16, AudioRolloff::Inverse});
  sys.setListener(kOrigin);
  sys.setMasterVolume(0.5f);
  struct Case {
    Vec3 at;
    float pan, attenuation;
  };
  // (3, 0, 4) is 5 away, so its pan is 3 / 5 and its level 1 / 5. The last point lies beyond the
  // maximum, so its level stops at 1 / 16 instead of 1 / 40.
  const Case cases[] = {
      {{-2, 0, 0}, -1, 0.5f}, {{0, 0, 8}, 0, 0.125f}, {{3, 0, 4}, 0.6f, 0.2f}, {{40, 0, 0}, 1, 1 / 16.0f}};
  for (const Case& c : cases) {
    ASSERT_TRUE(sys.playOneShotAt(src, thud, c.at, 0.5f));
    const AudioEvent& e = null->events().back();
    EXPECT_EQ(e.kind, Kind::PlayOneShot);
    EXPECT_TRUE(e.placed);
    EXPECT_EQ(e.position, c.at);
    EXPECT_NEAR(e.placement.pan, c.pan, 1e-4f);
    EXPECT_NEAR(e.placement.attenuation, c.attenuation, 1e-4f);
    // For the first case that is 0.5 x 0.5 x 0.5 = 0.125.
    EXPECT_NEAR(e.gain, 0.5f * 0.5f * c.attenuation, 1e-5f) << "master x scale x attenuation";
  }
  EXPECT_EQ(null->placement(src), Placement{}) << "the source's own sounds are untouched";
  sys.playOneShot(src, thud);
  EXPECT_FALSE(null->events().back().placed);
  // An ordinary one-shot with no scale given has just the master volume on it.
  EXPECT_FLOAT_EQ(null->events().back().gain, 0.5f);
}

TEST_F(PositionalAudio, WithoutAListenerPositionalSoundsPlayFlatWithOneWarning) {
  int warnings = 0;
  int sink = Log::addSink([&](LogLevel l, std::string_view) { warnings += l == LogLevel::Warning; });
  int src = sys.createSource();
  sys.setSpatial(src, {1, 1, 20, AudioRolloff::Linear});
  sys.setPosition(src, {10, 0, 0});
  sys.play(src, thud);
  sys.playOneShotAt(src, thud, {-10, 0, 0});
  Log::removeSink(sink);
  EXPECT_EQ(warnings, 1);
  // The last event is the one-shot at x = -10. With a listener it would be quieter and on the
  // left; here it is at full level in the centre.
  EXPECT_FLOAT_EQ(null->events().back().gain, 1);
  EXPECT_FLOAT_EQ(null->events().back().placement.pan, 0);

  sys.setListener(kOrigin);
  // The position set earlier was kept, so the source is placed as soon as there is a listener,
  // without being played again.
  EXPECT_NEAR(null->placement(src).pan, 1, 1e-5f);
  sys.clearListener();
  EXPECT_EQ(null->placement(src), Placement{});
}

// A silent stereo WAV long enough to be streamed.
std::filesystem::path longWav(const char* name, float seconds) {
  auto path = std::filesystem::temp_directory_path() / name;
  // A frame is 4 bytes: two channels of 16 bits.
  const uint32_t frames = static_cast<uint32_t>(seconds * AudioClip::kSampleRate), bytes = frames * 4;
  std::ofstream out(path, std::ios::binary);
  // Writes the low n bytes of v, lowest first, as WAV stores its numbers: put(16, 2) gives 16 and
  // then 0.
  auto put = [&out](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  out.write("RIFF", 4);
  // The size leaves out the 8 bytes up to and including itself. The 36 are 4 for "WAVE", 24 for
  // the format chunk and 8 for the head of the data chunk.
  put(36 + bytes, 4);
  out.write("WAVEfmt ", 8);
  put(16, 4);
  put(1, 2);
  put(2, 2);
  put(AudioClip::kSampleRate, 4);
  put(AudioClip::kSampleRate * 4, 4);
  put(4, 2);
  put(16, 2);
  out.write("data", 4);
  put(bytes, 4);
  // One call is a whole frame of silence, both channels at once.
  for (uint32_t i = 0; i < frames; ++i) put(0, 4);
  return path;
}

TEST_F(PositionalAudio, StreamedClipsHaveOneStreamAndNoOneShots) {
  auto path = longWav("nh_spatial_stream.wav", 11);
  AudioClipPtr song = AudioClip::openStream(path);
  ASSERT_NE(song, nullptr);
  EXPECT_TRUE(song->isStreamed());
  EXPECT_NEAR(song->length(), 11, 1e-3f);
  EXPECT_EQ(song->channels(), 2);

  int a = sys.createSource(AudioCategory::Music), b = sys.createSource(AudioCategory::Music);
  EXPECT_TRUE(sys.play(a, song, true));
  EXPECT_TRUE(sys.isPlaying(a));
  EXPECT_FALSE(sys.playOneShot(a, song)) << "a stream is not a one-shot";
  EXPECT_FALSE(sys.playOneShotAt(b, song, {1, 0, 0}));
  // Starting on another source succeeds and ends the first stream; it is not refused because one
  // is already playing.
  EXPECT_TRUE(sys.play(b, song, true));
  EXPECT_FALSE(sys.isPlaying(a)) << "the second stream took the first one's place";
  EXPECT_TRUE(sys.isPlaying(b));

  sys.setListener(kOrigin);
  sys.setSpatial(b, {1, 1, 20, AudioRolloff::Inverse});
  sys.setPosition(b, {10, 0, 0});
  // Played again so that there is an event from after the listener and position were set. A clip
  // in memory would have pan 1 and level 0.1 here.
  sys.play(b, song, true);
  EXPECT_EQ(null->events().back().placement, Placement{}) << "streams play flat";
  std::filesystem::remove(path);
}

}  // namespace
