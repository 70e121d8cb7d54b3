#include "engine/ui/ui_effects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/trace.h"
#include "engine/ui/text.h"

namespace engine {
namespace {
// The bursts draw their own numbers: taking them from the game's random
// stream would make a seeded run depend on what the UI happened to show.
uint32_t nextRandom(uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return s >> 8;
}
float random01(uint32_t& s) { return static_cast<float>(nextRandom(s) & 0xFFFF) / 65535.0f; }

float easeInOut(float t) { return t * t * (3 - 2 * t); }

template <class T>
std::vector<T*>& liveList() {
  static std::vector<T*> v;
  return v;
}
template <class T>
void join(T* c) {
  auto& v = liveList<T>();
  if (std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
}
template <class T>
void leave(T* c) {
  auto& v = liveList<T>();
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
}
}  // namespace

// Enabled between OnEnable and OnDisable, which the World always pairs
// before a component goes away.
void UIParticleBurst::OnEnable() { join(this); }
void UIParticleBurst::OnDisable() {
  leave(this);
  particles_.clear();
}
const std::vector<UIParticleBurst*>& UIParticleBurst::live() { return liveList<UIParticleBurst>(); }
void TargetIndicator::OnEnable() { join(this); }
void TargetIndicator::OnDisable() {
  leave(this);
  placement_ = {};
}
const std::vector<TargetIndicator*>& TargetIndicator::live() { return liveList<TargetIndicator>(); }
void UIWorldPop::OnEnable() { join(this); }
void UIWorldPop::OnDisable() {
  leave(this);
  // Hidden from outside mid-pop (a scene change, a panel): the next Play starts clean.
  playing_ = false;
  placement_ = {};
}
const std::vector<UIWorldPop*>& UIWorldPop::live() { return liveList<UIWorldPop>(); }

float UIParticleBurst::flightTime() const {
  float d = std::isfinite(duration) && duration > 0.05f ? duration : 0.05f;
  return d * 0.6f;
}

void UIParticleBurst::PlayCount(int n) {
  int room = kMaxCount - static_cast<int>(particles_.size());
  n = std::clamp(n, 0, std::max(room, 0));
  if (n == 0) return;
  if (rng_ == 0) rng_ = static_cast<uint32_t>(instanceId() * 2654435761u) | 1u;
  float d = flightTime() / 0.6f;
  for (int i = 0; i < n; ++i) {
    Particle p;
    // The first leaves at once, the last so that it lands as the burst ends.
    p.delay = n > 1 ? (d - flightTime()) * static_cast<float>(i) / static_cast<float>(n - 1) : 0;
    float a = random01(rng_) * 6.2831853f;
    float r = 60 + 90 * random01(rng_);
    p.spread = {std::cos(a) * r, std::sin(a) * r};
    p.spin = (random01(rng_) - 0.5f) * 40;
    particles_.push_back(p);
  }
  if (Trace::active() && gameObject())
    Trace::record("ui_burst", {{"path", gameObject()->path()}, {"count", int64_t{n}}});
}

void UIParticleBurst::advance(float dt) {
  if (!(dt > 0) || particles_.empty()) return;
  float flight = flightTime();
  for (auto& p : particles_) p.age += dt;
  auto done = [&](const Particle& p) { return p.age - p.delay >= flight; };
  arrived_ += static_cast<int>(std::count_if(particles_.begin(), particles_.end(), done));
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(), done), particles_.end());
}

bool UIParticleBurst::place(const Particle& p, Vec2 from, Vec2 to, float scale, Vec2* pos, float* sizeFactor,
                            float* alpha) const {
  float t = (p.age - p.delay) / flightTime();
  if (t < 0) return false;
  t = mathf::clamp01(t);
  Vec2 kick = from + p.spread * scale;
  if (!target) to = from + Vec2{p.spread.x * scale * 0.5f, -220 * scale};  // nowhere to go: rise
  // A quadratic curve through the kick point: out first, then to the target.
  float e = easeInOut(t);
  Vec2 a = from + (kick - from) * e;
  Vec2 b = kick + (to - kick) * e;
  *pos = a + (b - a) * e;
  // Pops in, then shrinks a little as it lands.
  *sizeFactor = t < 0.15f ? 0.4f + 0.6f * (t / 0.15f) : 1.0f - 0.35f * (t - 0.15f) / 0.85f;
  *alpha = target ? (t < 0.1f ? t / 0.1f : 1.0f) : 1.0f - t;
  return true;
}

// ---- indicator ------------------------------------------------------------

IndicatorPlacement placeIndicator(Vec3 sp, Vec2 screen, float marginPx) {
  IndicatorPlacement out;
  if (!std::isfinite(sp.x) || !std::isfinite(sp.y) || !std::isfinite(sp.z) || !(screen.x > 0) ||
      !(screen.y > 0))
    return out;
  bool behind = sp.z <= 0;
  if (!behind && sp.x >= 0 && sp.x <= screen.x && sp.y >= 0 && sp.y <= screen.y) return out;
  Vec2 c = screen * 0.5f;
  Vec2 d{sp.x - c.x, sp.y - c.y};
  // A point behind the camera projects mirrored through the centre.
  if (behind) d = d * -1.0f;
  if (d.length() < 1e-3f) d = {0, 1};  // straight behind: point down, "turn around"
  float m = std::fmax(0.0f, std::isfinite(marginPx) ? marginPx : 0.0f);
  float hx = std::fmax(0.0f, c.x - m), hy = std::fmax(0.0f, c.y - m);
  float tx = std::fabs(d.x) > 1e-6f ? hx / std::fabs(d.x) : 1e30f;
  float ty = std::fabs(d.y) > 1e-6f ? hy / std::fabs(d.y) : 1e30f;
  float t = std::fmin(tx, ty);
  out.show = true;
  out.position = c + d * t;
  out.angleDeg = std::atan2(d.x, -d.y) * 57.2957795f;
  return out;
}

IndicatorPlacement placeIndicatorFollowing(Vec3 sp, Vec2 screen, float marginPx, float liftPx) {
  IndicatorPlacement out = placeIndicator(sp, screen, marginPx);
  if (out.show || !std::isfinite(sp.x) || !std::isfinite(sp.y) || !(sp.z > 0) || !(screen.x > 0) ||
      !(screen.y > 0))
    return out;
  float m = std::fmin(std::fmax(0.0f, std::isfinite(marginPx) ? marginPx : 0.0f), screen.x * 0.5f);
  float my = std::fmin(m, screen.y * 0.5f);
  float lift = std::isfinite(liftPx) ? std::fmax(0.0f, liftPx) : 0.0f;
  out.show = true;
  out.position = {std::fmin(std::fmax(sp.x, m), screen.x - m),
                  std::fmin(std::fmax(sp.y - lift, my), screen.y - my)};
  out.angleDeg = 180;
  return out;
}

void TargetIndicator::setPlacement(const IndicatorPlacement& p) {
  placement_ = p;
  Text* t = distanceText.get();
  if (!t || !p.show) return;
  int metres = static_cast<int>(std::lround(std::fmin(std::fmax(p.distance, 0.0f), 1e6f)));
  // Whole metres: the text (and the trace) change only when the number does.
  if (metres == shownMetres_ && t->text() == std::to_string(metres) + " m") return;
  shownMetres_ = metres;
  t->setText(std::to_string(metres) + " m");
}

}  // namespace engine

// ---- world pop ------------------------------------------------------------

namespace engine {

void UIWorldPop::Play() {
  age_ = 0;
  GameObject* go = gameObject();
  if (go && !go->activeSelf()) go->SetActive(true);
  playing_ = true;
  if (Trace::active() && go) Trace::record("ui_pop", {{"path", go->path()}});
}

void UIWorldPop::advance(float dt) {
  if (!playing_ || !(dt > 0)) return;
  age_ += dt;
  if (age_ < (duration > 0.05f && std::isfinite(duration) ? duration : 0.05f)) return;
  playing_ = false;
  if (GameObject* go = gameObject()) go->SetActive(false);
}

float UIWorldPop::progress() const {
  float d = duration > 0.05f && std::isfinite(duration) ? duration : 0.05f;
  return playing_ ? mathf::clamp01(age_ / d) : 1.0f;
}

float UIWorldPop::alpha() const {
  float t = progress();
  // Full strength while it pops, then a fade over the last 60%.
  return t < 0.4f ? 1.0f : mathf::clamp01((1.0f - t) / 0.6f);
}

float UIWorldPop::climb() const {
  float t = progress();
  return 1.0f - (1.0f - t) * (1.0f - t);  // fast at first, settling: a pop, not a lift
}

}  // namespace engine
