/*
 * Checks the culling helpers against hand-placed boxes whose answer is known. One test turns a
 * camera matrix into a frustum and asks which boxes it sees. Another moves a box by a matrix and
 * compares the result with the moved corners. The last fits a shadow box to a floor patch and asks
 * which boxes can cast into it.
 */
#include "engine/render/culling.h"

#include <gtest/gtest.h>

#include "engine/render/shadow_fit.h"

namespace engine {
namespace {

// A camera at 2 m looking along +Z, 60 degrees high, 16:9, 0.1..100 m.
Mat4 viewProj() {
  const Vec3 eye{0, 2, 0};
  return Mat4::perspective(60, 16.0f / 9.0f, 0.1f, 100) * Mat4::view(eye, Quat::lookRotation({0, 0, 1}));
}

TEST(Culling, BoxesAgainstTheCameraFrustum) {
  const Frustum f = frustumOf(viewProj());
  struct Case {
    const char* what;
    Vec3 min, max;
    bool seen;
  };
  // At 10 m ahead the view reaches 10 * tan(30) = 5.8 m up and 5.8 * 16 / 9 = 10.3 m sideways, so
  // x from -12 to -5 crosses the left edge while x = 40 is well outside.
  const Case cases[] = {
      {"straight ahead", {-0.5f, 1.5f, 9.5f}, {0.5f, 2.5f, 10.5f}, true},
      {"behind the camera", {-0.5f, 1.5f, -10.5f}, {0.5f, 2.5f, -9.5f}, false},
      {"far off to the right", {40, 1.5f, 9.5f}, {41, 2.5f, 10.5f}, false},
      {"beyond the far plane", {-0.5f, 1.5f, 150}, {0.5f, 2.5f, 151}, false},
      {"high above", {-0.5f, 30, 9.5f}, {0.5f, 31, 10.5f}, false},
      {"a floor under and around the camera", {-20, -0.1f, -20}, {20, 0, 20}, true},
      {"straddling the left edge", {-12, 1.5f, 9.5f}, {-5, 2.5f, 10.5f}, true},
      {"around the eye itself", {-0.1f, 1.9f, -0.1f}, {0.1f, 2.1f, 0.1f}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(boxInFrustum(f, c.min, c.max), c.seen) << c.what;
}

TEST(Culling, TransformedBoxHoldsEveryMovedCorner) {
  const Vec3 lo{-0.5f, -1, -0.25f}, hi{0.5f, 1, 0.25f};
  const Mat4 model = Mat4::trs({3, 1, -2}, Quat::euler(30, 45, 10), {2, 0.5f, 1});
  Vec3 mn, mx;
  transformBox(model, lo, hi, &mn, &mx);
  // The three low bits of i pick hi or lo for x, y and z, so 0 to 7 visits every corner.
  for (int i = 0; i < 8; ++i) {
    const Vec3 p =
        model.transformPoint({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    EXPECT_GE(p.x, mn.x - 1e-4f);
    EXPECT_GE(p.y, mn.y - 1e-4f);
    EXPECT_GE(p.z, mn.z - 1e-4f);
    EXPECT_LE(p.x, mx.x + 1e-4f);
    EXPECT_LE(p.y, mx.y + 1e-4f);
    EXPECT_LE(p.z, mx.z + 1e-4f);
  }
  // No rotation: the box is exact.
  transformBox(Mat4::trs({1, 2, 3}, Quat::identity(), {2, 2, 2}), lo, hi, &mn, &mx);
  // Scale first, then move: -0.5 * 2 + 1 = 0, 1 * 2 + 2 = 4 and -0.25 * 2 + 3 = 2.5.
  EXPECT_NEAR(mn.x, 0, 1e-5f);
  EXPECT_NEAR(mx.y, 4, 1e-5f);
  EXPECT_NEAR(mn.z, 2.5f, 1e-5f);
}

TEST(Culling, OnlyCastersThatReachTheShadowBoxAreKept) {
  // Sun straight down on a 10 x 10 m patch of floor.
  const std::vector<Vec3> region = {{-5, 0, -5}, {5, 0, -5}, {-5, 0, 5}, {5, 0, 5}};
  const ShadowFit fit = fitShadow({0, -1, 0}, region, {}, 1024, false);
  struct Case {
    const char* what;
    Vec3 min, max;
    bool casts;
  };
  // With light falling along -Y, height above the patch does not matter but being under it does:
  // the roof at 20 m still casts, the cellar does not.
  const Case cases[] = {
      {"a table on the patch", {-1, 0, -1}, {1, 0.8f, 1}, true},
      {"a roof high above it", {-3, 20, -3}, {3, 21, 3}, true},
      {"a box beside the patch", {8, 0, -1}, {9, 1, 1}, false},
      {"a cellar under the floor", {-1, -5, -1}, {1, -3, 1}, false},
      {"a beam over the edge", {4, 2, -1}, {7, 2.2f, 1}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(castsIntoShadow(fit, c.min, c.max), c.casts) << c.what;
}

}  // namespace
}  // namespace engine
