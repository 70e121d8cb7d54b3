// The bot's steering and aiming maths against the rules the game applies to
// the same input: the baby walks forward * Vertical + right * Horizontal of
// the camera's flat axes, and the orbit camera turns yaw += Mouse X * sx,
// pitch -= Mouse Y * sy.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/bot/BotMaths.h"

namespace game::bot {
namespace {
using engine::Vec2;
using engine::Vec3;

constexpr float kDeg = 3.14159265f / 180;

// What the baby's controller makes of the stick under a camera at `yaw`.
Vec3 walked(Vec2 axes, float yaw) {
  Vec3 forward{std::sin(yaw * kDeg), 0, std::cos(yaw * kDeg)};
  Vec3 right{std::cos(yaw * kDeg), 0, -std::sin(yaw * kDeg)};
  return forward * axes.y + right * axes.x;
}

TEST(BotSteering, TheStickWalksTheWantedWayUnderAnyCameraYaw) {
  // Unbounded yaws (the orbit camera never wraps its own) and every heading.
  for (float yaw = -720; yaw <= 720; yaw += 37) {
    for (float heading = -180; heading < 180; heading += 23) {
      Vec3 want{std::sin(heading * kDeg), 0, std::cos(heading * kDeg)};
      Vec2 axes = moveAxes(want * 2.5f + Vec3{0, 4, 0}, yaw);  // length and height do not matter
      Vec3 got = walked(axes, yaw);
      EXPECT_NEAR(got.x, want.x, 1e-4f) << "yaw " << yaw << " heading " << heading;
      EXPECT_NEAR(got.z, want.z, 1e-4f) << "yaw " << yaw << " heading " << heading;
    }
  }
}

TEST(BotSteering, KnownCases) {
  struct Case {
    Vec3 direction;
    float yaw;
    Vec2 axes;
  } cases[] = {
      {{0, 0, 1}, 0, {0, 1}},                             // ahead
      {{1, 0, 0}, 0, {1, 0}},                             // right
      {{0, 0, 1}, 90, {-1, 0}},                           // camera facing +X: +Z is to its left
      {{-1, 0, 0}, -90, {0, 1}},                          // camera facing -X: straight on
      {{0, 0, -1}, 180, {0, 1}}, {{0, 3, 0}, 0, {0, 0}},  // straight up: nothing to walk
  };
  for (const Case& c : cases) {
    Vec2 a = moveAxes(c.direction, c.yaw);
    EXPECT_NEAR(a.x, c.axes.x, 1e-5f) << c.yaw;
    EXPECT_NEAR(a.y, c.axes.y, 1e-5f) << c.yaw;
  }
}

TEST(BotAiming, AnglesMatchTheCameraConvention) {
  Angles a = anglesTo({0, 2, 0}, {0, 0, 2});  // ahead and below: looking down is a positive pitch
  EXPECT_NEAR(a.yaw, 0, 1e-4f);
  EXPECT_NEAR(a.pitch, 45, 1e-4f);
  a = anglesTo({0, 0, 0}, {-1, 1, 0});  // to the left (-X) and above
  EXPECT_NEAR(a.yaw, -90, 1e-4f);
  EXPECT_NEAR(a.pitch, -45, 1e-4f);
}

TEST(BotAiming, OneFrameTurnsTheShortWayAndNoFurtherThanTheStep) {
  const Vec2 sens{3, 1.5f};
  struct Case {
    Angles current, wanted;
    Vec2 axes;
  } cases[] = {
      {{170, 0}, {-170, 0}, {4, 0}},       // across 180: +20 degrees, capped at 12
      {{725, 0}, {0, 0}, {-5.0f / 3, 0}},  // an unbounded yaw: 725 is 5
      {{0, 10}, {0, 30}, {0, -8}},         // looking further down is a falling Mouse Y
      {{0, 10}, {0, 5}, {0, 5.0f / 1.5f}}, {{0, 0}, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    Vec2 a = lookAxes(c.current, c.wanted, sens, 12);
    EXPECT_NEAR(a.x, c.axes.x, 1e-4f) << c.current.yaw << " -> " << c.wanted.yaw;
    EXPECT_NEAR(a.y, c.axes.y, 1e-4f) << c.current.pitch << " -> " << c.wanted.pitch;
  }
  Vec2 none = lookAxes({0, 0}, {90, 40}, {0, 0}, 12);
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
}

TEST(BotAiming, FramesOfLookInputBringTheCameraOntoTheView) {
  Angles cam{-1000, -20};
  const Angles want{135, 35};
  const Vec2 sens{3, 1.5f};
  int frames = 0;
  while (angleError(cam, want) > 1e-3f && frames < 100) {
    Vec2 a = lookAxes(cam, want, sens, 12);
    cam.yaw += a.x * sens.x;
    cam.pitch -= a.y * sens.y;
    ++frames;
  }
  EXPECT_LT(angleError(cam, want), 1e-3f);
  EXPECT_LE(frames, 16);  // 185 degrees of yaw at 12 a frame
}

TEST(BotFleeing, ClearanceIsTheNearestPointOfTheWay) {
  const std::vector<Vec3> way{{0, 0, 0}, {10, 0, 0}, {10, 3, 10}};
  EXPECT_NEAR(wayClearance(way, {5, 7, 3}), 3, 1e-5f);   // beside the first leg, height ignored
  EXPECT_NEAR(wayClearance(way, {-2, 0, 0}), 2, 1e-5f);  // before its start
  EXPECT_NEAR(wayClearance(way, {12, 0, 5}), 2, 1e-5f);  // beside the second leg
  EXPECT_NEAR(wayClearance({{1, 0, 1}}, {4, 0, 5}), 5, 1e-5f);
  EXPECT_GT(wayClearance({}, {0, 0, 0}), 1e6f);
  EXPECT_NEAR(wayLength(way), 10 + std::sqrt(109.0f), 1e-4f);
}

TEST(BotFleeing, AWayPastHimIsNoWayAndFartherForHimIsBetter) {
  const float ratio = 0.6f, clear = 2.5f;
  EXPECT_EQ(fleeScore(5, 40, 1.0f, ratio, clear), -std::numeric_limits<float>::infinity());
  // The same place for the baby: the one he has farther to go to wins.
  EXPECT_GT(fleeScore(10, 30, 5, ratio, clear), fleeScore(10, 20, 5, ratio, clear));
  // The same way for him: the one nearer the baby wins, weighed by his slower pace.
  EXPECT_GT(fleeScore(5, 20, 5, ratio, clear), fleeScore(15, 20, 5, ratio, clear));
  EXPECT_NEAR(fleeScore(10, 20, 5, ratio, clear), 14, 1e-5f);
}

}  // namespace
}  // namespace game::bot
