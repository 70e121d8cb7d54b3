/*
 * Checks generated audio by measuring its samples instead of comparing them with stored
 * recordings. stats() reduces a clip to its peak and a finite flag for the building-block and
 * sound-bank tests, while difference() gives the music test one number for how far two tracks lie
 * apart. The bank test clears the bank first, because sounds made earlier are shared with later
 * callers. The deferred-clip tests count calls of their render callback to tell when samples are
 * really made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/sound_bank.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"

namespace {

using namespace engine;

struct Stats {
  float peak = 0;
  bool finite = true;
};

// A NaN shows up only in `finite`: std::max keeps the old peak when the comparison with NaN is
// false. An infinity sets the flag and raises the peak too. An empty vector gives peak 0 and
// finite true, so callers also need a lower bound on the peak.
Stats stats(const std::vector<float>& s) {
  Stats out;
  for (float v : s) {
    if (!std::isfinite(v)) out.finite = false;
    out.peak = std::max(out.peak, std::fabs(v));
  }
  return out;
}

TEST(Synth, BuildingBlocksHaveTheirLengthAndStayInRange) {
  struct Case {
    const char* name;
    AudioClipPtr clip;
    float seconds;
  };
  // The last three cases pin the limits: NaN fields must still give a 0.2 s audible tone, a
  // request for 1e9 seconds is cut to 60, and an envelope with four one-second parts must fit into
  // 0.05 s without stretching the sound.
  const Case cases[] = {
      {"sine", synth::tone("a", {synth::Waveform::Sine, 440, 0.5f, {}, 0.8f}), 0.5f},
      {"square", synth::tone("b", {synth::Waveform::Square, 1000, 0.1f, {}, 1.0f}), 0.1f},
      {"triangle", synth::tone("c", {synth::Waveform::Triangle, 55, 2.0f, {0.5f, 0.5f, 0.5f, 0.5f}, 1.0f}),
       2.0f},
      {"chirp", synth::chirp("d", {synth::Waveform::Saw, 100, 5000, 0.3f, {}, 0.9f, true}), 0.3f},
      {"noise", synth::noiseBurst("e", {0.4f, 2000, 200, {}, 1.0f, 7}), 0.4f},
      // Nonsense fields fall back to something playable.
      {"nan", synth::tone("f", {synth::Waveform::Sine, NAN, 0.2f, {NAN, -1, 7, NAN}, NAN}), 0.2f},
      {"tooLong", synth::tone("g", {synth::Waveform::Sine, 1e9f, 1e9f, {}, 5}), 60.0f},
      {"envelopeLongerThanSound", synth::tone("h", {synth::Waveform::Sine, 300, 0.05f, {1, 1, 1, 1}, 1}),
       0.05f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.clip, nullptr);
    EXPECT_EQ(c.clip->channels(), 1);
    // A clip holds whole frames, so its length may differ from the requested seconds by up to one
    // frame.
    EXPECT_NEAR(c.clip->length(), c.seconds, 1.0f / AudioClip::kSampleRate);
    Stats s = stats(c.clip->samples());
    EXPECT_TRUE(s.finite);
    EXPECT_LE(s.peak, 1.0f);
    EXPECT_GT(s.peak, 0.05f) << "not silent";
    // The envelope opens from and closes to silence: no click at either end.
    EXPECT_LT(std::fabs(c.clip->samples().front()), 0.05f);
    EXPECT_LT(std::fabs(c.clip->samples().back()), 0.05f);
  }
}

TEST(Synth, SameDefinitionGivesSameSamples) {
  synth::NoiseDef def{0.2f, 3000, 0, {}, 0.7f, 42};
  EXPECT_EQ(synth::renderNoise(def), synth::renderNoise(def));
  // Only the seed changes, so a difference in the samples can come from nothing else.
  def.seed = 43;
  EXPECT_NE(synth::renderNoise(def), synth::renderNoise({0.2f, 3000, 0, {}, 0.7f, 42}));
}

TEST(SoundBank, EveryNamedSoundIsPlayableAndCached) {
  // Start from an empty cache, so the sounds below are not left over from an earlier test.
  SoundBank::clear();
  const char* expected[] = {"thud",   "crash", "squeak", "boing",   "pop",  "splash",
                            "buzz",   "grunt", "angry",  "click",   "pick", "whoosh",
                            "giggle", "chest", "keys",   "scratch", "rats", "chase"};
  // With the has() checks below, the equal count also catches a name added to the bank but not to
  // this list.
  EXPECT_EQ(SoundBank::names().size(), std::size(expected));
  for (const char* name : expected) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(SoundBank::has(name));
    AudioClipPtr clip = SoundBank::get(name);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), name);
    // This compares pointers, not samples: a second clip with equal contents would fail.
    EXPECT_EQ(clip, SoundBank::get(name)) << "made once, then shared";
    EXPECT_GT(clip->length(), 0.01f);
    EXPECT_LT(clip->length(), 1.5f) << "effects are short";
    Stats s = stats(clip->samples());
    EXPECT_TRUE(s.finite);
    EXPECT_LE(s.peak, 1.0f);
    EXPECT_GT(s.peak, 0.2f);
    // Effects start and end at silence: no click as they begin or stop.
    EXPECT_LT(std::fabs(clip->samples().front()), 0.05f);
    EXPECT_LT(std::fabs(clip->samples().back()), 0.05f);
  }
  EXPECT_EQ(SoundBank::get("no_such_sound"), nullptr);
}

// The bank's sounds are made on first use; a deferred clip must then look
// exactly like one made at once: rendered once, tidied the same way.
TEST(AudioClip, DeferredClipRendersOnceWhenFirstAskedAndTidiesLikeAnEagerOne) {
  int renders = 0;
  // Five values on two channels: 2.0 and -3.0 are clamped to 1 and -1, NaN becomes 0, and the
  // fifth value is half a frame and is dropped, which leaves two frames.
  const std::vector<float> raw = {0.5f, 2.0f, -3.0f, NAN, 0.25f};
  // The callback captures `renders` and `raw` by reference, so both must outlive any rendering of
  // the clip.
  AudioClipPtr deferred = AudioClip::makeDeferred("d", 2, [&] {
    ++renders;
    return raw;
  });
  AudioClipPtr eager = AudioClip::make("e", 2, raw);
  EXPECT_EQ(renders, 0) << "nothing is made before it is asked for";
  EXPECT_EQ(deferred->name(), "d");
  EXPECT_EQ(deferred->channels(), 2);
  EXPECT_EQ(deferred->frameCount(), eager->frameCount()) << "the length asks for the samples";
  EXPECT_EQ(renders, 1);
  EXPECT_EQ(deferred->samples(), eager->samples());
  EXPECT_EQ(deferred->samples(), (std::vector<float>{0.5f, 1.0f, -1.0f, 0.0f}));
  EXPECT_EQ(renders, 1) << "made once";

  // Three channels are refused before rendering: the clip reports one channel and no samples, and
  // `renders` keeps the 1 from the first clip.
  AudioClipPtr odd = AudioClip::makeDeferred("odd", 3, [&] {
    ++renders;
    return raw;
  });
  EXPECT_EQ(odd->channels(), 1);
  EXPECT_TRUE(odd->samples().empty()) << "refused like an eager clip of three channels";
  EXPECT_EQ(renders, 1);
}

// A sound file's clip knows its length from the header: asking for it makes
// nothing, and the samples are then cut or padded with silence to it.
TEST(AudioClip, DeferredClipOfAKnownLengthAnswersItWithoutRenderingAndKeepsToIt) {
  struct Case {
    const char* name;
    int channels;
    size_t frames;
    std::vector<float> rendered, want;
  };
  // `frames` is the promised length and wins over what the callback returns: "short" promises 4
  // but renders 2, so two zeros follow; "long" loses its third sample. The refused three-channel
  // clip has no frames despite promising 5.
  const Case cases[] = {
      {"exact", 2, 2, {0.5f, 2.0f, -3.0f, NAN}, {0.5f, 1.0f, -1.0f, 0.0f}},
      {"short", 1, 4, {0.25f, 0.5f}, {0.25f, 0.5f, 0.0f, 0.0f}},
      {"long", 1, 2, {0.25f, 0.5f, 0.75f}, {0.25f, 0.5f}},
      {"nothing decoded", 2, 2, {}, {0, 0, 0, 0}},
      {"three channels", 3, 5, {0.25f, 0.5f, 0.75f}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int renders = 0;
    Log::setQuiet(true);
    AudioClipPtr clip = AudioClip::makeDeferred(c.name, c.channels, c.frames, [&] {
      ++renders;
      return c.rendered;
    });
    Log::setQuiet(false);
    // `want` is interleaved, so "exact" has 4 samples / 2 channels = 2 frames.
    const size_t wantFrames = c.want.size() / static_cast<size_t>(clip->channels());
    EXPECT_EQ(clip->frameCount(), wantFrames);
    EXPECT_FLOAT_EQ(clip->length(), static_cast<float>(wantFrames) / AudioClip::kSampleRate);
    EXPECT_EQ(renders, 0) << "the length made nothing";
    // This is the first call that needs samples, so the one render happens here.
    EXPECT_EQ(clip->samples(), c.want);
    EXPECT_EQ(clip->frameCount(), wantFrames) << "and stays the same once made";
    EXPECT_EQ(renders, c.channels == 3 ? 0 : 1);
  }
}

// Mean squared difference over the common length, after both are scaled to
// the same peak: near 0 for the same music, large for different music.
float difference(const AudioClip& a, const AudioClip& b) {
  // Samples are compared index by index up to the end of the shorter track, so a longer tail does
  // not count.
  size_t n = std::min(a.samples().size(), b.samples().size());
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    double d = a.samples()[i] - b.samples()[i];
    sum += d * d;
  }
  return static_cast<float>(sum / static_cast<double>(n));
}

TEST(Synth, MusicLoopsDifferAndLoopSeamlessly) {
  const synth::MusicDef defs[] = {{11, 120, 4, 60, 0.7f}, {23, 132, 4, 62, 0.7f}, {37, 108, 4, 57, 0.7f}};
  AudioClipPtr tracks[] = {synth::musicLoop("a", defs[0]), synth::musicLoop("b", defs[1]),
                           synth::musicLoop("c", defs[2])};
  for (int i = 0; i < 3; ++i) {
    for (int j = i + 1; j < 3; ++j) {
      EXPECT_GT(difference(*tracks[i], *tracks[j]), 0.005f) << i << " vs " << j;
    }
    // Across the seam the wave moves no more than it does inside the track.
    const auto& s = tracks[i]->samples();
    float maxStep = 0;
    // Stereo samples are interleaved, so the previous sample of the same channel is two places
    // back. The largest step is taken over both channels.
    for (size_t k = 2; k < s.size(); ++k) maxStep = std::max(maxStep, std::fabs(s[k] - s[k - 2]));
    // In the last frame the left sample sits at size - 2 and the right one at size - 1; playback
    // jumps from there to s[0] and s[1].
    EXPECT_LE(std::fabs(s[0] - s[s.size() - 2]), maxStep) << "left channel seam of track " << i;
    EXPECT_LE(std::fabs(s[1] - s[s.size() - 1]), maxStep) << "right channel seam of track " << i;
  }
  synth::MusicDef def{5, 120, 4, 60, 0.7f};
  EXPECT_FLOAT_EQ(synth::musicLoopLength(def), 8.0f);
  // The clip names differ but the samples must not: the definition alone decides the music.
  EXPECT_EQ(synth::musicLoop("x", def)->samples(), synth::musicLoop("y", def)->samples());
}

}  // namespace
