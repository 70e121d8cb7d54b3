#pragma once
// Sounds made in code: oscillators, noise, envelopes and a small music-loop
// generator, so the game needs no recorded audio. Every function is
// deterministic: the same definition (and seed) gives the same samples.
// Out-of-range or NaN fields fall back to sane values; nothing here fails.
//
// Randomness comes from each definition's own seed, never from the game's
// random source, so making a sound never changes the game's draws.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine::synth {

enum class Waveform { Sine, Square, Triangle, Saw };

// Attack, decay and release in seconds, sustain level 0..1. The release ends
// at the end of the sound; when attack + release exceed the duration they
// are shortened in proportion.
struct Envelope {
  float attack = 0.005f;
  float decay = 0.05f;
  float sustain = 0.8f;
  float release = 0.05f;
};

struct ToneDef {
  Waveform wave = Waveform::Sine;
  float frequency = 440.0f;  // Hz, 1..20000
  float duration = 0.25f;    // seconds, 0..60
  Envelope envelope;
  float volume = 0.8f;  // peak, 0..1
};

// A sweep from startHz to endHz over the duration.
struct ChirpDef {
  Waveform wave = Waveform::Sine;
  float startHz = 880.0f;  // Hz
  float endHz = 220.0f;    // Hz
  float duration = 0.2f;   // seconds
  Envelope envelope;
  float volume = 0.8f;      // 0..1
  bool exponential = true;  // equal pitch steps (sounds natural); false: linear in Hz
};

// White noise through optional one-pole filters.
struct NoiseDef {
  float duration = 0.3f;    // seconds
  float lowpassHz = 0.0f;   // cut-off, Hz; 0 = no low-pass
  float highpassHz = 0.0f;  // cut-off, Hz; 0 = no high-pass
  Envelope envelope;
  float volume = 0.6f;  // 0..1
  uint32_t seed = 1;
};

// A cheerful chiptune loop: bass, square-wave melody and drums over a
// four-chord major progression picked by the seed. The loop is seamless:
// note tails that run past the end come back in at the start.
struct MusicDef {
  uint32_t seed = 1;
  float bpm = 120.0f;   // beats per minute, 40..240
  int bars = 4;         // 4/4 bars, 1..16
  int rootNote = 60;    // MIDI note of the key (60 = middle C), 36..84
  float volume = 0.7f;  // peak of the mix, 0..1
};

// Mono buffers at 44100 Hz, for layering effects.
std::vector<float> renderTone(const ToneDef& def);
std::vector<float> renderChirp(const ChirpDef& def);
std::vector<float> renderNoise(const NoiseDef& def);
// Adds src * gain into dst from startSeconds on, growing dst as needed.
void mixInto(std::vector<float>& dst, const std::vector<float>& src, float gain, float startSeconds);
// Scales so the loudest sample is `peak` (0..1); silence stays silent.
void normalize(std::vector<float>& samples, float peak);

AudioClipPtr tone(std::string name, const ToneDef& def);
AudioClipPtr chirp(std::string name, const ChirpDef& def);
AudioClipPtr noiseBurst(std::string name, const NoiseDef& def);
// Stereo clip of exactly musicLoopLength(def) seconds.
AudioClipPtr musicLoop(std::string name, const MusicDef& def);
float musicLoopLength(const MusicDef& def);  // seconds

// Frequency of a MIDI note (69 = A 440 Hz).
float noteHz(float midiNote);

}  // namespace engine::synth
