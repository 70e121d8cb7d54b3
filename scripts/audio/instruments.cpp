#include "scripts/audio/instruments.h"

#include <algorithm>
#include <cmath>

namespace music {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kDt = 1.0f / kRate;

size_t frames(float seconds) { return static_cast<size_t>(std::max(0.0f, seconds) * kRate) + 1; }

// splitmix64: small and good enough for noise.
struct Rng {
  uint64_t state;
  explicit Rng(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 77) {}
  float bipolar() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<float>(z >> 40) / static_cast<float>(1 << 23) - 1.0f;
  }
};

// RBJ band-pass (constant peak gain), for shaping noise.
struct BandPass {
  float b0, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  BandPass(float hz, float q) {
    double w = kTwoPi * hz / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    b0 = static_cast<float>(alpha / a0);
    b2 = -b0;
    a1 = static_cast<float>(-2 * std::cos(w) / a0);
    a2 = static_cast<float>((1 - alpha) / a0);
  }
  float operator()(float x) {
    float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

struct OnePole {
  float a, y = 0;
  explicit OnePole(float hz) : a(1.0f - std::exp(static_cast<float>(-kTwoPi) * hz / kRate)) {}
  float low(float x) { return y += a * (x - y); }
  float high(float x) { return x - low(x); }
};

// Every note opens from and closes to silence.
void fadeEdges(Buffer& b, float inSeconds = 0.001f, float outSeconds = 0.006f) {
  size_t in = std::min(b.size(), frames(inSeconds)), out = std::min(b.size(), frames(outSeconds));
  for (size_t i = 0; i < in; ++i) b[i] *= static_cast<float>(i) / static_cast<float>(in);
  for (size_t i = 0; i < out; ++i) b[b.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

// Level after the note is let go: a short fade from `held` seconds on.
float release(float t, float held, float seconds) {
  return t < held ? 1.0f : std::max(0.0f, 1.0f - (t - held) / seconds);
}

float sine(double phase) { return static_cast<float>(std::sin(kTwoPi * phase)); }

// A sum of decaying sine partials: {ratio to the fundamental, level, decay seconds}.
struct Partial {
  float ratio, level, decay;
};
Buffer partials(float hz, float seconds, float velocity, std::initializer_list<Partial> list, float attack) {
  Buffer out(frames(seconds));
  for (const Partial& p : list) {
    float f = hz * p.ratio;
    if (f > 16000) continue;  // above hearing of a phone speaker, and would alias
    for (size_t i = 0; i < out.size(); ++i) {
      float t = static_cast<float>(i) * kDt;
      out[i] += p.level * std::exp(-t / p.decay) * sine(static_cast<double>(f) * t);
    }
  }
  size_t a = frames(attack);
  for (size_t i = 0; i < out.size(); ++i) {
    float gain = i < a ? static_cast<float>(i) / static_cast<float>(a) : 1.0f;
    out[i] *= gain * velocity;
  }
  return out;
}

// A pulse wave with the steps smoothed (polyBLEP), so high notes stay clean.
float blep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return static_cast<float>(t + t - t * t - 1);
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return static_cast<float>(t * t + t + t + 1);
  }
  return 0;
}
float pulse(double phase, double dt, double duty) {
  double p = phase - std::floor(phase);
  float v = p < duty ? 1.0f : -1.0f;
  v += blep(p, dt);
  double q = p - duty;
  q -= std::floor(q);
  v -= blep(q, dt);
  return v;
}

}  // namespace

float noteHz(int midi) { return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f); }

Buffer marimba(int midi, float seconds, float velocity) {
  float hz = noteHz(midi);
  float ring = std::clamp(0.5f * 440.0f / hz, 0.18f, 0.6f);  // low bars ring longer
  Buffer out = partials(hz, seconds * 0.3f + ring * 2.5f, velocity,
                        {{1, 1.0f, ring}, {4, 0.22f, ring * 0.25f}, {9.9f, 0.05f, 0.02f}}, 0.0015f);
  fadeEdges(out);
  return out;
}

Buffer musicBox(int midi, float seconds, float velocity) {
  float hz = noteHz(midi);
  Buffer out =
      partials(hz, std::max(seconds, 0.3f) + 1.2f, velocity,
               {{1, 1.0f, 0.8f}, {2, 0.18f, 0.35f}, {3.01f, 0.16f, 0.22f}, {5.4f, 0.06f, 0.08f}}, 0.002f);
  fadeEdges(out);
  return out;
}

Buffer pluck(int midi, float seconds, float velocity, float brightness) {
  const float hz = noteHz(midi);
  const float held = std::max(seconds, 0.05f);
  Buffer out(frames(held + 0.12f));
  // Karplus-Strong: a burst of noise circulating in a delay line of one
  // period, averaged each pass. The averaging adds half a sample of delay.
  const double delay = static_cast<double>(kRate) / hz - 0.5;
  const size_t size = static_cast<size_t>(delay) + 2;
  Buffer line(size);
  Rng rng(static_cast<uint64_t>(midi) * 31 + 7);
  OnePole tone(1000.0f + 9000.0f * std::clamp(brightness, 0.0f, 1.0f));
  float top = 1e-6f;
  for (float& v : line) top = std::max(top, std::fabs(v = tone.low(rng.bipolar())));
  for (float& v : line) v /= top;
  // Losses per sample for a fall of 60 dB in about 2 s while held, 80 ms once let go.
  const float heldLoss = std::pow(0.001f, 1.0f / (2.0f * kRate));
  const float letGoLoss = std::pow(0.001f, 1.0f / (0.08f * kRate));
  size_t write = 0;
  float last = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    double readPos = static_cast<double>(write) - delay;
    while (readPos < 0) readPos += static_cast<double>(size);
    size_t r0 = static_cast<size_t>(readPos) % size, r1 = (r0 + 1) % size;
    float frac = static_cast<float>(readPos - std::floor(readPos));
    float delayed = line[r0] * (1 - frac) + line[r1] * frac;
    float loss = static_cast<float>(i) * kDt < held ? heldLoss : letGoLoss;
    float v = loss * 0.5f * (delayed + last);
    last = delayed;
    line[write] = v;
    write = (write + 1) % size;
    out[i] = v * velocity;
  }
  fadeEdges(out, 0.0005f, 0.01f);
  return out;
}

Buffer electricPiano(int midi, float seconds, float velocity) {
  const float hz = noteHz(midi);
  Buffer out(frames(seconds + 0.1f));
  for (size_t i = 0; i < out.size(); ++i) {
    float t = static_cast<float>(i) * kDt;
    float index = (1.1f * velocity) * std::exp(-t / 0.25f) + 0.15f;
    float mod = index * sine(static_cast<double>(hz) * t);
    float body = static_cast<float>(std::sin(kTwoPi * hz * t + mod));
    float tine = hz * 14 < 12000 ? 0.08f * std::exp(-t / 0.02f) * sine(static_cast<double>(hz) * 14 * t) : 0;
    out[i] = (body * std::exp(-t / 1.4f) + tine) * release(t, seconds, 0.09f) * velocity;
  }
  fadeEdges(out, 0.003f);
  return out;
}

Buffer softSquare(int midi, float seconds, float velocity) {
  const float hz = noteHz(midi);
  Buffer out(frames(seconds + 0.07f));
  OnePole a(3200), b(3200);
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    float t = static_cast<float>(i) * kDt;
    float vibrato = 1.0f + 0.003f * std::min(1.0f, std::max(0.0f, t - 0.15f) * 4) * sine(5.5 * t);
    double dt = static_cast<double>(hz * vibrato) / kRate;
    float v = b.low(a.low(pulse(phase, dt, 0.32)));
    phase += dt;
    float env = t < 0.008f ? t / 0.008f : 0.65f + 0.35f * std::exp(-(t - 0.008f) / 0.12f);
    out[i] = v * env * release(t, seconds, 0.06f) * velocity * 0.8f;
  }
  fadeEdges(out);
  return out;
}

Buffer flute(int midi, float seconds, float velocity, uint32_t seed) {
  const float hz = noteHz(midi);
  Buffer out(frames(seconds + 0.12f));
  Rng rng(seed);
  BandPass breath(std::min(hz * 2.0f, 9000.0f), 2.0f);
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    float t = static_cast<float>(i) * kDt;
    float vibrato = 1.0f + 0.004f * std::min(1.0f, std::max(0.0f, t - 0.2f) * 3) * sine(5.0 * t);
    phase += static_cast<double>(hz * vibrato) / kRate;
    float tone = sine(phase) + 0.22f * sine(2 * phase) + 0.06f * sine(3 * phase);
    float env = t < 0.045f ? t / 0.045f : 0.85f + 0.15f * std::exp(-(t - 0.045f) / 0.1f);
    float air = breath(rng.bipolar()) * (0.5f + 1.5f * std::exp(-t / 0.05f));
    out[i] = (tone + air * 0.35f) * env * release(t, seconds, 0.1f) * velocity * 0.7f;
  }
  fadeEdges(out);
  return out;
}

Buffer roundBass(int midi, float seconds, float velocity) {
  const float hz = noteHz(midi);
  Buffer out(frames(seconds + 0.06f));
  const float drive = 1.6f, norm = std::tanh(drive);
  for (size_t i = 0; i < out.size(); ++i) {
    float t = static_cast<float>(i) * kDt;
    double p = static_cast<double>(hz) * t;
    double frac = p - std::floor(p);
    float tri = static_cast<float>(frac < 0.5 ? 4 * frac - 1 : 3 - 4 * frac);
    float v = sine(p) + 0.3f * tri;
    float env = (t < 0.006f ? t / 0.006f : 0.7f + 0.3f * std::exp(-(t - 0.006f) / 0.15f));
    out[i] = std::tanh(drive * v * 0.8f) / norm * env * release(t, seconds, 0.05f) * velocity;
  }
  fadeEdges(out, 0.004f, 0.01f);
  return out;
}

Buffer kick(float velocity) {
  Buffer out(frames(0.38f));
  Rng rng(3);
  OnePole click(4000);
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    float t = static_cast<float>(i) * kDt;
    float hz = 46.0f + 115.0f * std::exp(-t / 0.035f);
    phase += static_cast<double>(hz) / kRate;
    float body = sine(phase) * std::exp(-t / 0.16f);
    float tick = t < 0.003f ? click.low(rng.bipolar()) * 0.5f : 0;
    out[i] = (body + tick) * velocity;
  }
  fadeEdges(out);
  return out;
}

Buffer snare(float velocity, uint32_t seed) {
  Buffer out(frames(0.24f));
  Rng rng(seed);
  BandPass band(1900, 0.7f);
  for (size_t i = 0; i < out.size(); ++i) {
    float t = static_cast<float>(i) * kDt;
    float noise = band(rng.bipolar()) * 2.2f * std::exp(-t / 0.07f);
    float body = 0.5f * std::exp(-t / 0.04f) * sine(185.0 * t);
    out[i] = (noise + body) * velocity;
  }
  fadeEdges(out);
  return out;
}

Buffer clap(float velocity, uint32_t seed) {
  Buffer out(frames(0.26f));
  Rng rng(seed);
  BandPass band(1250, 1.4f);
  for (size_t i = 0; i < out.size(); ++i) {
    float t = static_cast<float>(i) * kDt;
    float env = 0;
    for (float start : {0.0f, 0.009f, 0.018f})
      if (t >= start && t < start + 0.03f) env = std::max(env, std::exp(-(t - start) / 0.005f));
    if (t >= 0.027f) env = std::max(env, 0.6f * std::exp(-(t - 0.027f) / 0.06f));
    out[i] = band(rng.bipolar()) * 3.0f * env * velocity;
  }
  fadeEdges(out);
  return out;
}

Buffer hat(float velocity, bool open, uint32_t seed) {
  const float decay = open ? 0.12f : 0.022f;
  Buffer out(frames(open ? 0.32f : 0.07f));
  Rng rng(seed);
  OnePole h1(7000), h2(7000);
  for (size_t i = 0; i < out.size(); ++i) {
    float t = static_cast<float>(i) * kDt;
    out[i] = 3.0f * h2.high(h1.high(rng.bipolar())) * std::exp(-t / decay) * velocity;
  }
  fadeEdges(out, 0.0005f);
  return out;
}

Buffer shaker(float velocity, uint32_t seed) {
  Buffer out(frames(0.09f));
  Rng rng(seed);
  BandPass band(6500, 1.2f);
  for (size_t i = 0; i < out.size(); ++i) {
    float t = static_cast<float>(i) * kDt;
    float env = t < 0.012f ? t / 0.012f : std::exp(-(t - 0.012f) / 0.025f);
    out[i] = band(rng.bipolar()) * 2.0f * env * velocity;
  }
  fadeEdges(out);
  return out;
}

Buffer woodBlock(float velocity, float pitch) {
  float hz = 1100.0f * pitch;
  Buffer out = partials(hz, 0.09f, velocity, {{1, 1.0f, 0.028f}, {2.6f, 0.35f, 0.01f}}, 0.0008f);
  fadeEdges(out);
  return out;
}

Buffer triangleDing(float velocity) {
  Buffer out =
      partials(2500, 1.3f, velocity, {{1, 0.7f, 0.55f}, {1.68f, 0.4f, 0.4f}, {2.76f, 0.25f, 0.25f}}, 0.001f);
  fadeEdges(out);
  return out;
}

Buffer tom(float velocity, float pitch) {
  Buffer out(frames(0.36f));
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    float t = static_cast<float>(i) * kDt;
    float hz = 150.0f * pitch * (1.0f + 0.45f * std::exp(-t / 0.04f));
    phase += static_cast<double>(hz) / kRate;
    out[i] = sine(phase) * std::exp(-t / 0.16f) * velocity;
  }
  fadeEdges(out);
  return out;
}

}  // namespace music
