/*
 * Renders sounds as float samples at the clip rate and wraps them as clips. Tones and chirps share
 * one oscillator loop, while noise is filtered, brought to full level and then shaped by the same
 * kind of envelope. The music loop is composed from these renderers: one seeded generator makes
 * its choices, the notes are added into a stereo buffer that wraps, and the sum is scaled to the
 * requested peak. Nothing is kept between calls, so the same definition gives the same samples.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine::synth {
namespace {

constexpr float kRate = static_cast<float>(AudioClip::kSampleRate);
constexpr double kTwoPi = 6.283185307179586;

// std::clamp would let a NaN through, so anything not finite takes the fallback before it can
// reach a buffer size or a filter.
float sane(float v, float lo, float hi, float fallback) {
  return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

// The 60 second cap bounds how much memory one duration can ask for; a negative or non-finite
// length becomes 0 frames.
size_t framesFor(float seconds) { return static_cast<size_t>(std::lround(sane(seconds, 0, 60, 0) * kRate)); }

// splitmix64: small, fast and good enough for noise and note choices.
struct Rng {
  uint64_t state;
  explicit Rng(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // The shift leaves 24 bits, which a float holds exactly, so the result can be 0 but stays below
  // 1.
  float uniform() { return static_cast<float>(next() >> 40) / static_cast<float>(1 << 24); }  // 0..1
  float bipolar() { return uniform() * 2.0f - 1.0f; }
  int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

// Only the fraction of the phase counts, so callers may let it grow without wrapping it. The
// triangle runs from -1 at 0 through 0 at a quarter cycle to 1 at a half.
float oscillator(Waveform wave, double phase) {  // phase in cycles
  double p = phase - std::floor(phase);
  switch (wave) {
    case Waveform::Sine:
      return static_cast<float>(std::sin(kTwoPi * p));
    case Waveform::Square:
      return p < 0.5 ? 1.0f : -1.0f;
    case Waveform::Triangle:
      return static_cast<float>(p < 0.5 ? 4 * p - 1 : 3 - 4 * p);
    case Waveform::Saw:
      return static_cast<float>(2 * p - 1);
  }
  return 0.0f;
}

struct EnvShape {
  float a, d, s, r, total;
};

// Attack and release are shrunk together when they don't fit: 0.3 s and 0.1 s in a 0.2 s sound
// become 0.15 s and 0.05 s. Decay is left as it is, and the release may start before it ends.
EnvShape shape(const Envelope& e, float duration) {
  EnvShape out{sane(e.attack, 0, 60, 0.005f), sane(e.decay, 0, 60, 0.05f), sane(e.sustain, 0, 1, 0.8f),
               sane(e.release, 0, 60, 0.05f), duration};
  if (out.a + out.r > duration && out.a + out.r > 0) {
    float k = duration / (out.a + out.r);
    out.a *= k;
    out.r *= k;
  }
  return out;
}

// A zero attack or decay fails its strict comparison, so neither is divided by. The release
// multiplies whatever level the earlier stages gave, so it fades without a jump even when it
// begins during the decay.
float envelopeAt(const EnvShape& e, float t) {
  float level;
  if (t < e.a) {
    level = t / e.a;
  } else if (t < e.a + e.d) {
    level = 1.0f - (1.0f - e.s) * (t - e.a) / e.d;
  } else {
    level = e.s;
  }
  float left = e.total - t;
  if (left < e.r) level *= std::max(0.0f, left / e.r);
  return level;
}

// One-pole filters; coefficient from the cut-off in Hz.
float onePoleCoeff(float hz) { return 1.0f - std::exp(static_cast<float>(-kTwoPi) * hz / kRate); }

// Each output moves a fraction a of the way to the input. Capping the cut-off at half the sample
// rate keeps a below 1, so the output can't overshoot.
void lowpass(std::vector<float>& x, float hz) {
  float a = onePoleCoeff(sane(hz, 1, kRate / 2, 1000)), y = 0;
  for (float& v : x) v = y += a * (v - y);
}
// Tracks the low-pass in y and subtracts it, leaving the fast changes.
void highpass(std::vector<float>& x, float hz) {
  float a = onePoleCoeff(sane(hz, 1, kRate / 2, 1000)), y = 0;
  for (float& v : x) {
    y += a * (v - y);
    v -= y;
  }
}

// A tone whose frequency follows freqAt(t); phase is accumulated so sweeps
// and wobbles stay smooth.
template <typename FreqFn>
std::vector<float> renderVoice(Waveform wave, float duration, const Envelope& env, float volume,
                               FreqFn freqAt) {
  duration = sane(duration, 0, 60, 0.25f);
  volume = sane(volume, 0, 1, 0.8f);
  EnvShape e = shape(env, duration);
  std::vector<float> out(framesFor(duration));
  // Counted in cycles, and in double so that rounding over many thousands of small steps doesn't
  // pull the pitch off.
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    float t = static_cast<float>(i) / kRate;
    out[i] = oscillator(wave, phase) * envelopeAt(e, t) * volume;
    phase += sane(freqAt(t), 1, 20000, 440) / kRate;
  }
  return out;
}

}  // namespace

// Note 69 is 440 Hz and each 12 notes double it, so 81 gives 880 and 57 gives 220.
float noteHz(float midiNote) { return 440.0f * std::pow(2.0f, (midiNote - 69.0f) / 12.0f); }

std::vector<float> renderTone(const ToneDef& def) {
  float f = sane(def.frequency, 1, 20000, 440);
  return renderVoice(def.wave, def.duration, def.envelope, def.volume, [f](float) { return f; });
}

std::vector<float> renderChirp(const ChirpDef& def) {
  float f0 = sane(def.startHz, 1, 20000, 880), f1 = sane(def.endHz, 1, 20000, 220);
  // The floor keeps t / dur finite for a zero duration.
  float dur = std::max(sane(def.duration, 0, 60, 0.2f), 1e-4f);
  bool expo = def.exponential;
  return renderVoice(def.wave, def.duration, def.envelope, def.volume, [=](float t) {
    float u = std::min(t / dur, 1.0f);
    // Halfway from 880 to 220 Hz the exponential sweep is at 440, an octave from both ends, and
    // the linear one at 550. Both ends are at least 1 Hz, so the ratio is finite.
    return expo ? f0 * std::pow(f1 / f0, u) : f0 + (f1 - f0) * u;
  });
}

std::vector<float> renderNoise(const NoiseDef& def) {
  float duration = sane(def.duration, 0, 60, 0.3f);
  EnvShape e = shape(def.envelope, duration);
  Rng rng(def.seed);
  std::vector<float> out(framesFor(duration));
  for (float& v : out) v = rng.bipolar();
  // A cut-off of zero or less leaves that filter out.
  if (def.lowpassHz > 0) lowpass(out, def.lowpassHz);
  if (def.highpassHz > 0) highpass(out, def.highpassHz);
  // Filtering loses level; bring the burst back to the asked-for peak.
  normalize(out, 1.0f);
  float volume = sane(def.volume, 0, 1, 0.6f);
  for (size_t i = 0; i < out.size(); ++i) out[i] *= envelopeAt(e, static_cast<float>(i) / kRate) * volume;
  return out;
}

// The destination grows to fit the source but is never shortened, so an existing tail survives.
// Sums are not limited here and may pass 1; callers that need a fixed peak call normalize
// afterwards.
void mixInto(std::vector<float>& dst, const std::vector<float>& src, float gain, float startSeconds) {
  size_t start = framesFor(startSeconds);
  if (dst.size() < start + src.size()) dst.resize(start + src.size(), 0.0f);
  gain = sane(gain, -4, 4, 1);
  for (size_t i = 0; i < src.size(); ++i) dst[start + i] += src[i] * gain;
}

void normalize(std::vector<float>& samples, float peak) {
  float top = 0;
  for (float v : samples) top = std::max(top, std::fabs(v));
  // Silence has no peak to scale from and is left alone, which also avoids dividing by zero.
  if (top < 1e-9f) return;
  float k = sane(peak, 0, 1, 1) / top;
  for (float& v : samples) v *= k;
}

AudioClipPtr tone(std::string name, const ToneDef& def) {
  return AudioClip::make(std::move(name), 1, renderTone(def));
}
AudioClipPtr chirp(std::string name, const ChirpDef& def) {
  return AudioClip::make(std::move(name), 1, renderChirp(def));
}
AudioClipPtr noiseBurst(std::string name, const NoiseDef& def) {
  return AudioClip::make(std::move(name), 1, renderNoise(def));
}

// ---- music ---------------------------------------------------------------

namespace {

struct MusicParams {
  float bpm;
  int bars;
  int root;
  float volume;
};

MusicParams params(const MusicDef& def) {
  return {sane(def.bpm, 40, 240, 120), std::clamp(def.bars, 1, 16), std::clamp(def.rootNote, 36, 84),
          sane(def.volume, 0, 1, 0.7f)};
}

// A stereo loop buffer that wraps what is written past its end.
struct LoopBuffer {
  std::vector<float> left, right;
  explicit LoopBuffer(size_t frames) : left(frames), right(frames) {}
  void add(const std::vector<float>& v, size_t start, float gain, float pan) {  // pan -1..1
    // Constant power: a centred sound gets about 0.71 on each side, and the squares of the two
    // gains add up to gain squared.
    float gl = gain * std::sqrt(0.5f * (1 - pan)), gr = gain * std::sqrt(0.5f * (1 + pan));
    size_t n = left.size();
    for (size_t i = 0; i < v.size(); ++i) {
      // A note ringing past the end lands on the start of the loop, so the repeat has no cut-off
      // tail. This needs at least one frame, which musicLoop ensures.
      size_t k = (start + i) % n;
      left[k] += v[i] * gl;
      right[k] += v[i] * gr;
    }
  }
};

constexpr std::array<int, 7> kMajor = {0, 2, 4, 5, 7, 9, 11};
// Scale degrees of the four chords, one chord a bar.
constexpr std::array<std::array<int, 4>, 4> kProgressions = {{
    {0, 4, 5, 3},  // I V vi IV
    {0, 3, 4, 0},  // I IV V I
    {0, 5, 3, 4},  // I vi IV V
    {3, 4, 0, 0},  // IV V I I
}};

// Rounds the octave down for negative degrees too, which keeps the table index in 0..6: degree 8
// gives 12 + 2 = 14, and -1 gives -12 + 11 = -1.
int degreeToSemitone(int degree) {
  int octave = degree >= 0 ? degree / 7 : (degree - 6) / 7;
  return octave * 12 + kMajor[static_cast<size_t>(degree - octave * 7)];
}

}  // namespace

float musicLoopLength(const MusicDef& def) {
  MusicParams p = params(def);
  return static_cast<float>(framesFor(p.bars * 4 * 60.0f / p.bpm)) / kRate;
}

AudioClipPtr musicLoop(std::string name, const MusicDef& def) {
  MusicParams p = params(def);
  Rng rng(def.seed);
  const size_t loopFrames = std::max<size_t>(framesFor(p.bars * 4 * 60.0f / p.bpm), 1);
  const int steps = p.bars * 8;  // eighth notes
  // Derived from the whole frame count, so the steps fill the loop. Four bars at 120 bpm last 8 s
  // and make 32 steps of 0.25 s.
  const double stepFrames = static_cast<double>(loopFrames) / steps;
  const float stepSec = static_cast<float>(stepFrames / kRate);
  // Rounds each position from the loop's start, so rounding errors don't add up from step to step.
  auto at = [&](int step) { return static_cast<size_t>(std::llround(step * stepFrames)); };

  // These draws and the melody's come from one sequence, so adding, removing or reordering a draw
  // changes the later choices for a given seed.
  const auto& progression = kProgressions[static_cast<size_t>(rng.below(4))];
  const int bassPattern = rng.below(3);
  const bool offbeatKick = rng.below(2) == 1;
  const Waveform lead = rng.below(3) == 0 ? Waveform::Triangle : Waveform::Square;
  LoopBuffer mix(loopFrames);

  // Drums, made once and placed many times.
  auto kick = renderChirp({Waveform::Sine, 150, 45, 0.14f, {0.001f, 0.08f, 0.3f, 0.05f}, 1.0f, true});
  auto snare = renderNoise({0.13f, 0, 1500, {0.001f, 0.05f, 0.25f, 0.06f}, 1.0f, def.seed + 7});
  mixInto(snare, renderTone({Waveform::Triangle, 190, 0.08f, {0.001f, 0.04f, 0.2f, 0.03f}, 0.6f}), 1, 0);
  auto hat = renderNoise({0.035f, 0, 7000, {0.0005f, 0.015f, 0.2f, 0.015f}, 1.0f, def.seed + 13});

  // Heard only through a walk from step 1 when step 0 is a rest; otherwise step 0 picks its own
  // note.
  int melodyDegree = 7 + rng.below(3) * 2;  // start on a chord tone an octave up
  for (int step = 0; step < steps; ++step) {
    const int bar = step / 8, inBar = step % 8;
    const int chord = progression[static_cast<size_t>(bar % 4)];
    const size_t start = at(step);

    // Drums: kick on 1 and 3 (and sometimes the "and" of 3), snare on 2 and 4, hats on eighths.
    if (inBar == 0 || inBar == 4 || (offbeatKick && inBar == 5)) mix.add(kick, start, 0.9f, 0);
    if (inBar == 2 || inBar == 6) mix.add(snare, start, 0.45f, 0.1f);
    mix.add(hat, start, inBar % 2 ? 0.18f : 0.12f, 0.45f);

    // Bass: root, fifth or octave on eighths, two octaves below the key.
    static constexpr std::array<std::array<int, 8>, 3> kBass = {{
        {0, 0, 4, 0, 0, 0, 4, 7},
        {0, 7, 0, 7, 4, 7, 0, 7},
        {0, 0, 0, 4, 0, 0, 2, 4},
    }};
    // With root 60, chord 4 and pattern entry 4 make degree 8, or 14 semitones, so the bass plays
    // note 60 - 24 + 14 = 50.
    int bassDegree = chord + kBass[static_cast<size_t>(bassPattern)][static_cast<size_t>(inBar)];
    float bassHz = noteHz(static_cast<float>(p.root - 24 + degreeToSemitone(bassDegree)));
    mix.add(renderTone({Waveform::Triangle, bassHz, stepSec * 0.9f, {0.004f, 0.05f, 0.7f, 0.03f}, 1.0f}),
            start, 0.5f, 0);

    // Melody: a random walk that leans on chord tones, with rests; the last
    // bar comes home to the key note so the loop resolves into its start.
    bool lastNote = step == steps - 2;
    // The closing note lasts 1.9 steps and covers this one. Drums and bass are already added, so
    // skipping here silences just the melody and its echo.
    if (step == steps - 1) continue;
    if (!lastNote && rng.uniform() < 0.22f) continue;
    if (lastNote) {
      melodyDegree = 7;
    } else if (inBar % 2 == 0) {
      static constexpr std::array<int, 3> kChordTones = {0, 2, 4};
      int target = 7 + chord + kChordTones[static_cast<size_t>(rng.below(3))];
      // Chord 5 with chord tone 4 would reach degree 16; the clamp holds it at 14, the key note
      // two octaves up.
      melodyDegree = std::clamp(target, 4, 14);
    } else {
      // Moves by -2 to 2 degrees from the last note played; rests leave the degree unchanged.
      melodyDegree = std::clamp(melodyDegree + rng.below(5) - 2, 4, 14);
    }
    float hz = noteHz(static_cast<float>(p.root + degreeToSemitone(melodyDegree)));
    float len = stepSec * (lastNote ? 1.9f : 0.8f);
    mix.add(renderTone({lead, hz, len, {0.005f, 0.06f, 0.6f, 0.04f}, 1.0f}), start, 0.16f, -0.3f);
    // A quiet echo an eighth later, for sparkle.
    mix.add(renderTone({Waveform::Sine, hz * 2, len, {0.005f, 0.06f, 0.5f, 0.04f}, 1.0f}), at(step + 1),
            0.05f, 0.5f);
  }

  // The tiny starting value keeps the division below finite if the mix is silent. One factor
  // scales both channels, which preserves the stereo balance.
  float top = 1e-9f;
  for (size_t i = 0; i < loopFrames; ++i)
    top = std::max({top, std::fabs(mix.left[i]), std::fabs(mix.right[i])});
  float k = p.volume / top;
  std::vector<float> interleaved(loopFrames * 2);
  for (size_t i = 0; i < loopFrames; ++i) {
    interleaved[2 * i] = mix.left[i] * k;
    interleaved[2 * i + 1] = mix.right[i] * k;
  }
  return AudioClip::make(std::move(name), 2, std::move(interleaved));
}

}  // namespace engine::synth
