#include "game/bot/BotMaths.h"

#include <cmath>

namespace game::bot {
using engine::Vec2;
using engine::Vec3;

namespace {
constexpr float kRadToDeg = 57.29577951f;
constexpr float kTiny = 1e-6f;
// Degrees a way's first leg may turn toward the chaser and still count as away from him.
constexpr float kFleeCone = 100;
}  // namespace

Angles anglesTo(Vec3 from, Vec3 to) {
  Vec3 d = to - from;
  float flat = std::sqrt(d.x * d.x + d.z * d.z);
  return {std::atan2(d.x, d.z) * kRadToDeg, std::atan2(-d.y, flat) * kRadToDeg};
}

float closestTurn(float angle, float near) {
  float d = std::fmod(angle - near, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return near + d;
}

Vec2 moveAxes(Vec3 direction, float cameraYaw) {
  float len = std::sqrt(direction.x * direction.x + direction.z * direction.z);
  if (len < kTiny) return {0, 0};
  float dx = direction.x / len, dz = direction.z / len;
  float r = cameraYaw / kRadToDeg;
  // The camera's flat forward is (sin, 0, cos) and its right (cos, 0, -sin).
  float forward = dx * std::sin(r) + dz * std::cos(r);
  float right = dx * std::cos(r) - dz * std::sin(r);
  return {right, forward};
}

Vec2 lookAxes(Angles current, Angles wanted, Vec2 sensitivity, float maxStep) {
  auto step = [maxStep](float delta) { return std::fmax(-maxStep, std::fmin(maxStep, delta)); };
  float yawDelta = step(closestTurn(wanted.yaw, current.yaw) - current.yaw);
  float pitchDelta = step(wanted.pitch - current.pitch);
  Vec2 out;
  out.x = std::fabs(sensitivity.x) > kTiny ? yawDelta / sensitivity.x : 0;
  out.y = std::fabs(sensitivity.y) > kTiny ? -pitchDelta / sensitivity.y : 0;
  return out;
}

float angleError(Angles current, Angles wanted) {
  float yaw = std::fabs(closestTurn(wanted.yaw, current.yaw) - current.yaw);
  float pitch = std::fabs(wanted.pitch - current.pitch);
  return std::fmax(yaw, pitch);
}

int fleeChoice(Vec3 self, Vec3 chaser, const Vec3* firstLegEnds, const Vec3* candidates, int count) {
  int best = -1, fallback = -1;
  float bestScore = -1, fallbackScore = -1;
  Vec3 away = self - chaser;
  away.y = 0;
  for (int i = 0; i < count; ++i) {
    Vec3 c = candidates[i] - chaser;
    c.y = 0;
    float score = c.magnitude();
    if (score > fallbackScore) {
      fallbackScore = score;
      fallback = i;
    }
    Vec3 leg = firstLegEnds[i] - self;
    leg.y = 0;
    bool awayFromHim = true;
    if (leg.magnitude() > kTiny && away.magnitude() > kTiny) {
      float cosine = engine::dot(leg.normalized(), away.normalized());
      awayFromHim = cosine >= std::cos(kFleeCone / kRadToDeg);
    }
    if (awayFromHim && score > bestScore) {
      bestScore = score;
      best = i;
    }
  }
  return best >= 0 ? best : fallback;
}

}  // namespace game::bot
