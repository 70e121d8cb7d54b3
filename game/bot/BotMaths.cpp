/*
 * Pure functions over points, angles and ways (lists of corners), with no state kept between
 * calls. anglesTo() gives the view wanted, and lookAxes() and angleError() compare it with the
 * current one, both taking yaw the short way round through closestTurn(). The way functions
 * measure and score routes, with clearance taken on the flat and length in full 3D.
 */
#include "game/bot/BotMaths.h"

#include <cmath>
#include <limits>

namespace game::bot {
using engine::Vec2;
using engine::Vec3;

namespace {
constexpr float kRadToDeg = 57.29577951f;
constexpr float kTiny = 1e-6f;
}  // namespace

Angles anglesTo(Vec3 from, Vec3 to) {
  Vec3 d = to - from;
  float flat = std::sqrt(d.x * d.x + d.z * d.z);
  // The minus on d.y makes a lower target a positive pitch. A point straight below gives yaw 0 and
  // pitch 90.
  return {std::atan2(d.x, d.z) * kRadToDeg, std::atan2(-d.y, flat) * kRadToDeg};
}

float closestTurn(float angle, float near) {
  // For angle 350 and near 10, fmod gives 340, which becomes -20, so the result is -10 rather than
  // 350.
  float d = std::fmod(angle - near, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return near + d;
}

Vec2 moveAxes(Vec3 direction, float cameraYaw) {
  float len = std::sqrt(direction.x * direction.x + direction.z * direction.z);
  if (len < kTiny) return {0, 0};
  float dx = direction.x / len, dz = direction.z / len;
  // With the camera at yaw 90, a direction along +X gives forward 1 and right 0, so the stick goes
  // straight up.
  float r = cameraYaw / kRadToDeg;
  // The camera's flat forward is (sin, 0, cos) and its right (cos, 0, -sin).
  float forward = dx * std::sin(r) + dz * std::cos(r);
  float right = dx * std::cos(r) - dz * std::sin(r);
  return {right, forward};
}

Vec2 lookAxes(Angles current, Angles wanted, Vec2 sensitivity, float maxStep) {
  auto step = [maxStep](float delta) { return std::fmax(-maxStep, std::fmin(maxStep, delta)); };
  // The step is limited in degrees before dividing by the sensitivity: 90 degrees to turn, maxStep
  // 10 and sensitivity 2 give an axis of 5.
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

float wayClearance(const std::vector<Vec3>& way, Vec3 p) {
  if (way.empty()) return 1e9f;
  auto flat = [](Vec3 v) { return Vec3{v.x, 0, v.z}; };
  Vec3 q = flat(p);
  float best = (flat(way.front()) - q).magnitude();
  for (size_t i = 1; i < way.size(); ++i) {
    Vec3 a = flat(way[i - 1]), b = flat(way[i]), ab = b - a;
    float len2 = engine::dot(ab, ab);
    // Clamping u keeps the nearest point on the segment: from x 0 to 10, a point at x 15 gets u 1
    // and distance 5. Two equal corners would divide by zero, so u is 0 there.
    float u = len2 > kTiny ? std::fmax(0.0f, std::fmin(1.0f, engine::dot(q - a, ab) / len2)) : 0;
    best = std::fmin(best, (a + ab * u - q).magnitude());
  }
  return best;
}

float fleeScore(float babyWay, float chaserWay, float clearance, float speedRatio, float minClearance) {
  if (clearance < minClearance) return -std::numeric_limits<float>::infinity();
  // A baby's way of 10, a chaser's of 30 and a ratio of 1.5 score 30 - 15 = 15; higher is better.
  return chaserWay - babyWay * speedRatio;
}

float wayLength(const std::vector<Vec3>& way) {
  float length = 0;
  for (size_t i = 1; i < way.size(); ++i) length += (way[i] - way[i - 1]).magnitude();
  return length;
}

}  // namespace game::bot
