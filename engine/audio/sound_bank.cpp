#include "engine/audio/sound_bank.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "engine/audio/synth.h"
#include "engine/core/log.h"

namespace engine {
namespace {
using namespace synth;

std::vector<float> thud() {
  auto body = renderChirp({Waveform::Sine, 140, 42, 0.28f, {0.002f, 0.12f, 0.25f, 0.1f}, 0.9f, true});
  mixInto(body, renderNoise({0.09f, 700, 0, {0.001f, 0.03f, 0.3f, 0.04f}, 0.5f, 3}), 1, 0);
  return body;
}

std::vector<float> crash() {
  // A bright noise smash followed by falling shards.
  auto out = renderNoise({0.7f, 0, 2500, {0.001f, 0.2f, 0.2f, 0.4f}, 0.6f, 5});
  mixInto(out, renderNoise({0.15f, 1800, 0, {0.001f, 0.05f, 0.3f, 0.08f}, 0.5f, 6}), 1, 0);
  const float shards[][2] = {{0.02f, 4200}, {0.07f, 5600}, {0.12f, 3300}, {0.19f, 6100},
                             {0.26f, 4700}, {0.34f, 3900}, {0.43f, 5200}};
  for (const auto& s : shards) {
    mixInto(out, renderTone({Waveform::Sine, s[1], 0.09f, {0.001f, 0.03f, 0.3f, 0.05f}, 0.3f}), 1, s[0]);
  }
  return out;
}

std::vector<float> squeak() {
  auto out = renderChirp({Waveform::Triangle, 900, 1900, 0.07f, {0.005f, 0.02f, 0.9f, 0.01f}, 0.55f, true});
  mixInto(out,
          renderChirp({Waveform::Triangle, 1900, 1150, 0.13f, {0.002f, 0.04f, 0.7f, 0.05f}, 0.55f, true}), 1,
          0.07f);
  return out;
}

std::vector<float> rats() {
  // The machine's hatch clanks open and the rats squeak off in a scatter.
  auto out = renderNoise({0.06f, 600, 0, {0.001f, 0.02f, 0.3f, 0.03f}, 0.55f, 41});
  mixInto(out, renderChirp({Waveform::Sine, 320, 180, 0.12f, {0.001f, 0.03f, 0.4f, 0.06f}, 0.6f, true}), 1,
          0);
  const float squeaks[][3] = {
      {0.1f, 1500, 2400}, {0.19f, 1250, 2100}, {0.27f, 1700, 2700}, {0.36f, 1400, 2300}};
  for (const auto& q : squeaks) {
    mixInto(out,
            renderChirp({Waveform::Triangle, q[1], q[2], 0.05f, {0.003f, 0.01f, 0.9f, 0.01f}, 0.45f, true}),
            1, q[0]);
    mixInto(out,
            renderChirp({Waveform::Triangle, q[2], q[1], 0.07f, {0.002f, 0.02f, 0.7f, 0.03f}, 0.45f, true}),
            1, q[0] + 0.05f);
  }
  normalize(out, 0.8f);
  return out;
}

std::vector<float> boing() {
  // A spring: a low tone whose pitch wobbles and settles.
  auto out = renderChirp({Waveform::Sine, 95, 260, 0.09f, {0.002f, 0.02f, 0.9f, 0.01f}, 0.8f, true});
  for (int i = 0; i < 6; ++i) {
    float up = 260.0f - static_cast<float>(i) * 18.0f, down = 200.0f - static_cast<float>(i) * 10.0f;
    float gain = 0.8f - static_cast<float>(i) * 0.11f;
    float t = 0.09f + static_cast<float>(i) * 0.08f;
    mixInto(out, renderChirp({Waveform::Sine, up, down, 0.04f, {0.001f, 0.0f, 1.0f, 0.002f}, gain, true}), 1,
            t);
    mixInto(out, renderChirp({Waveform::Sine, down, up, 0.04f, {0.002f, 0.0f, 1.0f, 0.001f}, gain, true}), 1,
            t + 0.04f);
  }
  return out;
}

std::vector<float> pop() {
  auto out = renderChirp({Waveform::Sine, 1100, 220, 0.07f, {0.001f, 0.03f, 0.3f, 0.03f}, 0.8f, true});
  mixInto(out, renderNoise({0.012f, 0, 3000, {0.0005f, 0.005f, 0.3f, 0.005f}, 0.4f, 9}), 1, 0);
  return out;
}

std::vector<float> splash() {
  auto out = renderNoise({0.75f, 3200, 250, {0.01f, 0.25f, 0.3f, 0.35f}, 0.7f, 11});
  const float bubbles[][2] = {{0.05f, 500}, {0.11f, 700}, {0.18f, 420},
                              {0.27f, 820}, {0.36f, 560}, {0.48f, 650}};
  for (const auto& b : bubbles) {
    mixInto(out,
            renderChirp({Waveform::Sine, b[1], b[1] * 2.2f, 0.05f, {0.002f, 0.02f, 0.5f, 0.02f}, 0.3f, true}),
            1, b[0]);
  }
  return out;
}

std::vector<float> buzz() {
  // Electric shock: a harsh square with a fast tremolo and crackle.
  auto tone = renderTone({Waveform::Square, 110, 0.8f, {0.005f, 0.05f, 0.9f, 0.1f}, 0.45f});
  auto hiss = renderNoise({0.8f, 0, 4000, {0.005f, 0.05f, 0.8f, 0.1f}, 0.25f, 13});
  for (size_t i = 0; i < tone.size(); ++i) {
    float t = static_cast<float>(i) / AudioClip::kSampleRate;
    float trem = 0.6f + 0.4f * std::sin(6.2831853f * 32.0f * t);
    tone[i] = (tone[i] + hiss[i]) * trem;
  }
  return tone;
}

// A voice-like grunt: a buzzy saw dipping in pitch, filtered dark.
std::vector<float> voice(float startHz, float endHz, float duration, float growlHz, uint32_t seed) {
  auto out = renderChirp({Waveform::Saw, startHz, endHz, duration, {0.03f, 0.08f, 0.7f, 0.12f}, 0.8f, true});
  mixInto(out, renderNoise({duration, 1200, 0, {0.02f, 0.05f, 0.5f, 0.1f}, 0.12f, seed}), 1, 0);
  // Two passes of a one-pole low-pass make a soft vowel-ish roll-off.
  for (int pass = 0; pass < 2; ++pass) {
    float a = 1.0f - std::exp(-6.2831853f * 900.0f / AudioClip::kSampleRate), y = 0;
    for (float& v : out) v = y += a * (v - y);
  }
  if (growlHz > 0) {
    for (size_t i = 0; i < out.size(); ++i) {
      float t = static_cast<float>(i) / AudioClip::kSampleRate;
      out[i] *= 0.7f + 0.3f * std::sin(6.2831853f * growlHz * t);
    }
  }
  normalize(out, 0.8f);
  return out;
}

std::vector<float> angry() {
  auto out = voice(150, 210, 0.25f, 28, 17);
  mixInto(out, voice(200, 110, 0.45f, 28, 19), 1, 0.28f);
  normalize(out, 0.85f);
  return out;
}

std::vector<float> click() {
  auto out = renderTone({Waveform::Sine, 2200, 0.025f, {0.0005f, 0.01f, 0.2f, 0.01f}, 0.6f});
  mixInto(out, renderNoise({0.006f, 0, 5000, {0.0002f, 0.002f, 0.3f, 0.002f}, 0.3f, 23}), 1, 0);
  return out;
}

// Picking something up: a bright two-step "bloop" upwards.
std::vector<float> pick() {
  auto out = renderChirp({Waveform::Sine, 480, 980, 0.07f, {0.002f, 0.03f, 0.6f, 0.03f}, 0.75f, true});
  mixInto(out, renderTone({Waveform::Triangle, 1320, 0.06f, {0.002f, 0.02f, 0.5f, 0.03f}, 0.4f}), 1, 0.055f);
  return out;
}

// A throw: air rushing past, noise whose colour rises and falls with its level.
std::vector<float> whoosh() {
  auto out = renderNoise({0.38f, 0, 0, {0.0f, 0.0f, 1.0f, 0.0f}, 1.0f, 29});
  const float n = static_cast<float>(out.size());
  float low = 0, lower = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    float u = static_cast<float>(i) / n;                      // 0..1 through the sound
    float swell = std::sin(3.14159265f * std::pow(u, 0.7f));  // up fast, down slow
    float hz = 300.0f + 2600.0f * swell;
    float a = 1.0f - std::exp(-6.2831853f * hz / AudioClip::kSampleRate);
    low += a * (out[i] - low);
    lower += 0.02f * (low - lower);  // a gentle high-pass: the band, not the rumble
    out[i] = (low - lower) * swell;
  }
  normalize(out, 0.7f);
  return out;
}

// A baby's giggle: four quick "he"s, each a little lower than the last.
std::vector<float> giggle() {
  std::vector<float> out;
  const float pitches[] = {560, 530, 500, 470};
  for (int k = 0; k < 4; ++k) {
    float f = pitches[k];
    auto syl = renderChirp({Waveform::Saw, f * 1.08f, f, 0.1f, {0.008f, 0.03f, 0.6f, 0.05f}, 0.8f, true});
    mixInto(syl, renderNoise({0.1f, 4000, 1500, {0.004f, 0.03f, 0.3f, 0.05f}, 0.15f, 31u + k}), 1, 0);
    mixInto(out, syl, 1.0f - 0.12f * static_cast<float>(k), 0.125f * static_cast<float>(k));
  }
  // A softer, rounder voice than the raw saw.
  for (int pass = 0; pass < 2; ++pass) {
    float a = 1.0f - std::exp(-6.2831853f * 2400.0f / AudioClip::kSampleRate), y = 0;
    for (float& v : out) v = y += a * (v - y);
  }
  normalize(out, 0.75f);
  return out;
}

// A chest's lid: a wooden creak rising, then the lid falling back open.
std::vector<float> chest() {
  auto out = renderChirp({Waveform::Saw, 190, 320, 0.45f, {0.03f, 0.1f, 0.7f, 0.08f}, 0.35f, false});
  for (int pass = 0; pass < 2; ++pass) {  // wood, not a buzzer
    float a = 1.0f - std::exp(-6.2831853f * 1400.0f / AudioClip::kSampleRate), y = 0;
    for (float& v : out) v = y += a * (v - y);
  }
  mixInto(out, renderChirp({Waveform::Sine, 120, 60, 0.22f, {0.002f, 0.08f, 0.3f, 0.1f}, 0.9f, true}), 1,
          0.44f);
  mixInto(out, renderNoise({0.08f, 900, 0, {0.001f, 0.03f, 0.3f, 0.04f}, 0.4f, 37}), 1, 0.44f);
  normalize(out, 0.8f);
  return out;
}

// Keys: a few bright metal taps, each a cluster of inharmonic partials.
std::vector<float> keys() {
  std::vector<float> out;
  const float taps[][2] = {{0.0f, 2900}, {0.07f, 3500}, {0.15f, 3100}, {0.26f, 3800}};
  for (const auto& t : taps) {
    for (float ratio : {1.0f, 1.51f, 2.27f}) {
      mixInto(out,
              renderTone({Waveform::Sine, t[1] * ratio, 0.16f, {0.0005f, 0.05f, 0.2f, 0.1f}, 0.25f / ratio}),
              1, t[0]);
    }
  }
  normalize(out, 0.7f);
  return out;
}

// A cat's scratch: three quick rasps of bright noise, each a touch lower
// and softer than the one before, over a short papery scrape.
std::vector<float> scratch() {
  std::vector<float> out = renderNoise({0.34f, 2600, 700, {0.01f, 0.1f, 0.3f, 0.12f}, 0.18f, 29});
  const float rasps[][3] = {{0.0f, 5200, 0.75f}, {0.1f, 4400, 0.65f}, {0.2f, 3700, 0.55f}};
  for (const auto& r : rasps)
    mixInto(out, renderNoise({0.085f, r[1], 1200, {0.002f, 0.05f, 0.35f, 0.02f}, r[2], 31}), 1, r[0]);
  normalize(out, 0.75f);
  return out;
}

// The chase starting: three quick rising brass-like stabs over a low drum,
// the last held a moment: "here he comes". Unlike the shout, it is the same
// every time, so a player learns it as the signal to run.
std::vector<float> chase() {
  std::vector<float> out =
      renderChirp({Waveform::Sine, 110, 55, 0.3f, {0.002f, 0.1f, 0.3f, 0.12f}, 0.9f, true});
  mixInto(out, renderNoise({0.08f, 500, 0, {0.001f, 0.03f, 0.3f, 0.04f}, 0.5f, 43}), 1, 0);
  const float stabs[][3] = {{0.0f, 392, 0.09f}, {0.12f, 523, 0.09f}, {0.24f, 659, 0.3f}};
  for (const auto& s : stabs) {
    auto stab = renderTone({Waveform::Saw, s[1], s[2], {0.004f, 0.04f, 0.7f, 0.06f}, 0.4f});
    mixInto(stab, renderTone({Waveform::Square, s[1] * 1.5f, s[2], {0.004f, 0.04f, 0.6f, 0.06f}, 0.15f}), 1,
            0);
    float a = 1.0f - std::exp(-6.2831853f * 2400.0f / AudioClip::kSampleRate), y = 0;
    for (float& v : stab) v = y += a * (v - y);  // brass, not a buzzer
    mixInto(out, stab, 1, s[0]);
  }
  normalize(out, 0.85f);
  return out;
}

struct Recipe {
  std::function<AudioClipPtr(std::string)> make;
};

// Made when first played: a scene names many sounds that a short run never plays.
AudioClipPtr mono(std::string name, std::vector<float> (*fn)()) {
  return AudioClip::makeDeferred(std::move(name), 1, fn);
}

const std::map<std::string, Recipe, std::less<>>& recipes() {
  static const std::map<std::string, Recipe, std::less<>> r = {
      {"thud", {[](std::string n) { return mono(std::move(n), thud); }}},
      {"crash", {[](std::string n) { return mono(std::move(n), crash); }}},
      {"squeak", {[](std::string n) { return mono(std::move(n), squeak); }}},
      {"boing", {[](std::string n) { return mono(std::move(n), boing); }}},
      {"rats", {[](std::string n) { return mono(std::move(n), rats); }}},
      {"pop", {[](std::string n) { return mono(std::move(n), pop); }}},
      {"splash", {[](std::string n) { return mono(std::move(n), splash); }}},
      {"buzz", {[](std::string n) { return mono(std::move(n), buzz); }}},
      {"grunt", {[](std::string n) {
         return AudioClip::makeDeferred(std::move(n), 1, [] { return voice(140, 95, 0.35f, 0, 15); });
       }}},
      {"angry", {[](std::string n) { return mono(std::move(n), angry); }}},
      {"click", {[](std::string n) { return mono(std::move(n), click); }}},
      {"pick", {[](std::string n) { return mono(std::move(n), pick); }}},
      {"whoosh", {[](std::string n) { return mono(std::move(n), whoosh); }}},
      {"giggle", {[](std::string n) { return mono(std::move(n), giggle); }}},
      {"chest", {[](std::string n) { return mono(std::move(n), chest); }}},
      {"keys", {[](std::string n) { return mono(std::move(n), keys); }}},
      {"scratch", {[](std::string n) { return mono(std::move(n), scratch); }}},
      {"chase", {[](std::string n) { return mono(std::move(n), chase); }}},
  };
  return r;
}

std::map<std::string, AudioClipPtr, std::less<>>& cache() {
  static std::map<std::string, AudioClipPtr, std::less<>> c;
  return c;
}

}  // namespace

AudioClipPtr SoundBank::get(std::string_view name) {
  auto& c = cache();
  if (auto it = c.find(name); it != c.end()) return it->second;
  auto recipe = recipes().find(name);
  if (recipe == recipes().end()) {
    Log::warning("audio: no sound named \"" + std::string(name) +
                 "\" in the sound bank; see SoundBank::names().");
    return nullptr;
  }
  AudioClipPtr clip = recipe->second.make(recipe->first);
  c.emplace(recipe->first, clip);
  return clip;
}

bool SoundBank::has(std::string_view name) { return recipes().find(name) != recipes().end(); }

const std::vector<std::string_view>& SoundBank::names() {
  static const std::vector<std::string_view> n = [] {
    std::vector<std::string_view> v;
    for (const auto& [k, r] : recipes()) v.push_back(k);
    return v;
  }();
  return n;
}

void SoundBank::clear() { cache().clear(); }

}  // namespace engine
