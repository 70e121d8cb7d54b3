#include <gtest/gtest.h>

#include <vector>

#include "engine/render/shadow_fit.h"

namespace engine {
namespace {

struct Camera {
  Mat4 view, proj;
};

Camera camera() {
  Vec3 eye{0, 3, -6};
  return {Mat4::view(eye, Quat::lookRotation(Vec3{0, 0, 4} - eye)),
          Mat4::perspective(60, 16.0f / 9.0f, 0.1f, 500)};
}

void expectInside(const Mat4& m, Vec3 p, const char* what) {
  Vec3 c = m.transformPoint(p);
  EXPECT_LE(std::fabs(c.x), 1.0f + 1e-4f) << what;
  EXPECT_LE(std::fabs(c.y), 1.0f + 1e-4f) << what;
  EXPECT_LE(std::fabs(c.z), 1.0f + 1e-4f) << what;
}

TEST(ShadowFit, FrustumCornersStopAtTheShadowDistance) {
  Camera cam = camera();
  auto c = frustumCorners(cam.view, cam.proj, 20);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(cam.view.transformPoint(c[i]).z, 0.1f, 1e-3f);
  for (int i = 4; i < 8; ++i) EXPECT_NEAR(cam.view.transformPoint(c[i]).z, 20.0f, 1e-2f);
  // Further than the far plane: the far plane wins.
  auto all = frustumCorners(cam.view, cam.proj, 10000);
  EXPECT_NEAR(cam.view.transformPoint(all[7]).z, 500.0f, 0.5f);
}

// The whole region must land in the shadow map for any sun direction,
// including straight down where the light's up vector needs a fallback.
TEST(ShadowFit, RegionFitsInsideTheLightBoxForEveryDirection) {
  Camera cam = camera();
  auto corners = frustumCorners(cam.view, cam.proj, 25);
  const Vec3 dirs[] = {{0.4f, -1, 0.6f}, {0, -1, 0}, {0, 1, 0}, {1, -0.1f, 0}, {-0.3f, -1, -0.9f}};
  for (Vec3 dir : dirs) {
    for (bool stable : {false, true}) {
      ShadowFit fit = fitShadow(dir, corners, {}, 2048, stable);
      for (Vec3 p : corners) expectInside(fit.viewProj(), p, stable ? "stable fit" : "tight fit");
      EXPECT_GT(fit.texelSize, 0.0f);
      // The light looks along its direction: points further along it are deeper.
      Vec3 mid = (corners[0] + corners[7]) * 0.5f;
      float z0 = fit.viewProj().transformPoint(mid).z;
      float z1 = fit.viewProj().transformPoint(mid + dir.normalized()).z;
      EXPECT_GT(z1, z0);
    }
  }
}

TEST(ShadowFit, CastersBetweenTheSunAndTheRegionStayInFront) {
  std::vector<Vec3> region = {{-5, 0, -5}, {5, 0, -5}, {-5, 0, 5}, {5, 0, 5}};
  const Vec3 dir{0, -1, 0};
  // A tall tower above the region: its top must not be clipped by the near plane.
  std::vector<Vec3> casters = {{0, 40, 0}};
  ShadowFit fit = fitShadow(dir, region, casters, 1024, false);
  EXPECT_GE(fit.viewProj().transformPoint({0, 40, 0}).z, -1.0f);
  for (Vec3 p : region) expectInside(fit.viewProj(), p, "region");
}

TEST(ShadowFit, StableFitDoesNotChangeSizeWhenTheCameraTurns) {
  Vec3 eye{0, 2, 0};
  Mat4 proj = Mat4::perspective(60, 1.5f, 0.1f, 100);
  float first = 0;
  for (float yaw : {0.0f, 37.0f, 90.0f, 200.0f}) {
    Mat4 view = Mat4::view(eye, Quat::euler(20, yaw, 0));
    auto c = frustumCorners(view, proj, 20);
    ShadowFit fit = fitShadow({0.3f, -1, 0.2f}, c, {}, 2048, true);
    if (first == 0) first = fit.texelSize;
    EXPECT_NEAR(fit.texelSize, first, first * 1e-3f) << "yaw " << yaw;
  }
}

TEST(ShadowFit, EmptyOrBrokenInputGivesAUsableMatrix) {
  ShadowFit fit = fitShadow({0, 0, 0}, {}, {}, 0, true);
  for (float v : fit.viewProj().m) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace engine
