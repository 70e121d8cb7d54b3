#include "scripts/audio/score.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace music {
namespace {

int noteNumber(const std::string& token) {
  static const int kLetter[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (token.empty() || token[0] < 'A' || token[0] > 'G') throw std::runtime_error("bad note '" + token + "'");
  int semis = kLetter[token[0] - 'A'];
  size_t i = 1;
  if (i < token.size() && token[i] == '#')
    semis++, i++;
  else if (i < token.size() && token[i] == 'b')
    semis--, i++;
  if (i + 1 != token.size() || token[i] < '0' || token[i] > '8')
    throw std::runtime_error("bad octave in note '" + token + "'");
  return 12 * (token[i] - '0' + 1) + semis;  // C4 = 60
}

// A circular delay line for the loop effects.
struct Line {
  Buffer data;
  size_t pos = 0;
  explicit Line(size_t n) : data(std::max<size_t>(n, 1)) {}
  float read() const { return data[pos]; }
  void write(float v) {
    data[pos] = v;
    pos = (pos + 1) % data.size();
  }
};

// A comb with a damped feedback path, and an all-pass: the parts of a small room.
struct Comb {
  Line line;
  float feedback, damp, store = 0;
  Comb(size_t n, float fb, float d) : line(n), feedback(fb), damp(d) {}
  float operator()(float x) {
    float y = line.read();
    store = y * (1 - damp) + store * damp;
    line.write(x + store * feedback);
    return y;
  }
};
struct AllPass {
  Line line;
  explicit AllPass(size_t n) : line(n) {}
  float operator()(float x) {
    float delayed = line.read();
    line.write(x + delayed * 0.5f);
    return delayed - x;
  }
};

struct Room {
  std::vector<Comb> combs;
  std::vector<AllPass> passes;
  explicit Room(size_t spread) {
    for (size_t n : {1116u, 1188u, 1277u, 1356u, 1422u, 1491u}) combs.emplace_back(n + spread, 0.8f, 0.3f);
    for (size_t n : {556u, 441u, 341u}) passes.emplace_back(n + spread);
  }
  float operator()(float x) {
    float sum = 0;
    for (Comb& c : combs) sum += c(x);
    for (AllPass& a : passes) sum = a(sum);
    return sum * 0.12f;
  }
};

// Held under `ceiling` with a soft knee from `knee` up; unchanged below it.
float softLimit(float x, float knee = 0.8f, float ceiling = 0.95f) {
  float a = std::fabs(x);
  if (a <= knee) return x;
  float room = ceiling - knee;
  return std::copysign(knee + room * std::tanh((a - knee) / room), x);
}

}  // namespace

std::vector<Note> parseMelody(const std::string& text, int eighthsPerBar) {
  std::vector<Note> out;
  std::istringstream in(text);
  std::string token;
  int at = 0, barStart = 0, bar = 1;
  while (in >> token) {
    if (token == "|") {
      if (at - barStart != eighthsPerBar)
        throw std::runtime_error("bar " + std::to_string(bar) + " holds " + std::to_string(at - barStart) +
                                 " eighths, not " + std::to_string(eighthsPerBar) + ": " + text);
      barStart = at;
      ++bar;
      continue;
    }
    size_t colon = token.find(':');
    if (colon == std::string::npos) throw std::runtime_error("note without a length: '" + token + "'");
    Note n;
    n.eighths = std::stoi(token.substr(colon + 1));
    n.start = at;
    std::string name = token.substr(0, colon);
    n.midi = name == "r" ? 0 : noteNumber(name);
    if (n.eighths <= 0) throw std::runtime_error("bad length in '" + token + "'");
    at += n.eighths;
    if (n.midi) out.push_back(n);
  }
  if (at - barStart != eighthsPerBar && at != barStart)
    throw std::runtime_error("the last bar holds " + std::to_string(at - barStart) + " eighths: " + text);
  return out;
}

std::vector<int> Chord::tones(int lowest) const {
  std::vector<int> intervals = {0, minor ? 3 : 4, 7};
  if (seventh) intervals.push_back(10);
  std::vector<int> out;
  for (int i : intervals) {
    int n = root + i;
    while (n < lowest) n += 12;
    while (n >= lowest + 12) n -= 12;
    out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

Chord chord(const std::string& name) {
  Chord c;
  c.root = noteNumber(name.substr(0, name.size() > 1 && (name[1] == '#' || name[1] == 'b') ? 2 : 1) + "4");
  std::string rest = name.substr(name.size() > 1 && (name[1] == '#' || name[1] == 'b') ? 2 : 1);
  c.minor = rest.find('m') != std::string::npos;
  c.seventh = rest.find('7') != std::string::npos;
  return c;
}

Loop::Loop(double bpm, int beatsPerBar, int bars) : bpm_(bpm), beatsPerBar_(beatsPerBar), bars_(bars) {
  auto n = static_cast<size_t>(std::llround(bars * beatsPerBar * 60.0 / bpm * kRate));
  left_.assign(n, 0);
  right_.assign(n, 0);
  echoSend_.assign(n, 0);
  roomSend_.assign(n, 0);
}

size_t Loop::frameAt(double eighths) const {
  auto f = static_cast<long long>(std::llround(eighths * eighthSeconds() * kRate));
  auto n = static_cast<long long>(frames());
  return static_cast<size_t>(((f % n) + n) % n);
}

void Loop::add(const Buffer& sound, double eighths, float gain, float pan, float echo, float room) {
  // Constant-power pan.
  float angle = (std::clamp(pan, -1.0f, 1.0f) + 1) * 0.785398163f;
  float gl = gain * std::cos(angle) * 1.41421356f, gr = gain * std::sin(angle) * 1.41421356f;
  size_t n = frames(), k = frameAt(eighths);
  for (size_t i = 0; i < sound.size(); ++i, k = k + 1 == n ? 0 : k + 1) {
    float v = sound[i];
    left_[k] += v * gl;
    right_[k] += v * gr;
    echoSend_[k] += v * gain * echo;
    roomSend_[k] += v * gain * room;
  }
}

std::vector<float> Loop::master(double delayEighths, float echoFeedback, float roomLevel, float rmsTarget) {
  const size_t n = frames();
  Buffer echoL(n), echoR(n), roomL(n), roomR(n);
  // Ping-pong echo with a darkening feedback path, twice round the loop.
  {
    auto d = static_cast<size_t>(std::llround(delayEighths * eighthSeconds() * kRate));
    Line lineL(d), lineR(d);
    float darkL = 0, darkR = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t i = 0; i < n; ++i) {
        float yl = lineL.read(), yr = lineR.read();
        darkL += 0.35f * (yl - darkL);
        darkR += 0.35f * (yr - darkR);
        lineL.write(echoSend_[i] + darkR * echoFeedback);
        lineR.write(darkL * echoFeedback);
        if (pass == 1) echoL[i] = yl, echoR[i] = yr;
      }
    }
  }
  {
    Room l(0), r(23);
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t i = 0; i < n; ++i) {
        float x = roomSend_[i] + 0.5f * (echoL[i] + echoR[i]) * 0.3f;
        float a = l(x), b = r(x);
        if (pass == 1) roomL[i] = a, roomR[i] = b;
      }
    }
  }
  Buffer mixL(n), mixR(n);
  for (size_t i = 0; i < n; ++i) {
    mixL[i] = left_[i] + echoL[i] + roomL[i] * roomLevel;
    mixR[i] = right_[i] + echoR[i] + roomR[i] * roomLevel;
  }
  // Below 25 Hz nothing is music; take it out round the loop as well.
  for (Buffer* ch : {&mixL, &mixR}) {
    const float a = 1.0f - std::exp(-6.2831853f * 25.0f / kRate);
    float low = 0;
    Buffer out(n);
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = 0; i < n; ++i) {
        low += a * ((*ch)[i] - low);
        if (pass == 1) out[i] = (*ch)[i] - low;
      }
    *ch = std::move(out);
  }
  double sum = 0;
  for (size_t i = 0; i < n; ++i)
    sum += static_cast<double>(mixL[i]) * mixL[i] + static_cast<double>(mixR[i]) * mixR[i];
  float rms = static_cast<float>(std::sqrt(sum / (2.0 * static_cast<double>(n))));
  float k = rms > 1e-9f ? rmsTarget / rms : 1.0f;
  std::vector<float> out(2 * n);
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = softLimit(mixL[i] * k);
    out[2 * i + 1] = softLimit(mixR[i] * k);
  }
  return out;
}

}  // namespace music
