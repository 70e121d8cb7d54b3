#include <gtest/gtest.h>

#include <vector>

#include "engine/render/ribbon.h"

namespace engine {
namespace {

TEST(Ribbon, WidensAcrossTheLineAsTheCameraSeesIt) {
  std::vector<Vec3> pts = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const float half[] = {0.25f};
  // Camera above: the ribbon lies flat, spread along Z.
  std::vector<Vec3> above = buildRibbon(pts, half, {1, 10, 0});
  ASSERT_EQ(above.size(), 6u);
  for (size_t i = 0; i < above.size(); i += 2) {
    EXPECT_NEAR(distance(above[i], above[i + 1]), 0.5f, 1e-4f);
    EXPECT_NEAR(std::fabs(above[i].z), 0.25f, 1e-4f);
    EXPECT_NEAR(above[i].y, 0.0f, 1e-4f);
  }
  // Camera in front: the ribbon stands up, spread along Y.
  std::vector<Vec3> front = buildRibbon(pts, half, {1, 0, -10});
  for (size_t i = 0; i < front.size(); i += 2) EXPECT_NEAR(std::fabs(front[i].y), 0.25f, 1e-3f);
}

TEST(Ribbon, DropsRepeatsAndRejectsTooFewPoints) {
  const float half[] = {0.1f};
  std::vector<Vec3> repeated = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}};
  EXPECT_EQ(buildRibbon(repeated, half, {0, 5, 0}).size(), 4u);
  std::vector<Vec3> one = {{0, 0, 0}, {0, 0, 0}};
  EXPECT_TRUE(buildRibbon(one, half, {0, 5, 0}).empty());
  std::vector<Vec3> nan = {{0, 0, 0}, {std::nanf(""), 0, 0}, {1, 0, 0}};
  EXPECT_EQ(buildRibbon(nan, half, {0, 5, 0}).size(), 4u);
  EXPECT_TRUE(buildRibbon(repeated, {}, {0, 5, 0}).empty());
}

TEST(Ribbon, LineAimedAtTheCameraKeepsAFiniteSide) {
  // The middle segment points straight at the eye; no NaNs, no zero width.
  std::vector<Vec3> pts = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}};
  const float half[] = {0.1f};
  std::vector<Vec3> strip = buildRibbon(pts, half, {0, 0, -5});
  ASSERT_EQ(strip.size(), 6u);
  for (size_t i = 0; i < strip.size(); i += 2) {
    EXPECT_TRUE(strip[i].isFinite());
    EXPECT_NEAR(distance(strip[i], strip[i + 1]), 0.2f, 1e-4f);
  }
}

}  // namespace
}  // namespace engine
