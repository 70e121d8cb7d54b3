// Quaternions, matrices and the damping helpers.

#include <gmock/gmock.h>

#include "engine/core/math.h"

namespace engine {
namespace {

// Compares vectors by component within a tolerance, for tests that pin down the conventions of the
// math code and its behaviour at the edges. Angles are in degrees, Y is up and forward is +Z, and
// a positive turn about Y takes forward to the right. Beside ordinary values the tests pass zero
// axes, opposite vectors, a flat matrix and zero times, where a plain formula would divide by
// zero.
void expectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps) << "x";
  EXPECT_NEAR(a.y, b.y, eps) << "y";
  EXPECT_NEAR(a.z, b.z, eps) << "z";
}

TEST(QuatTest, AngleAxisInverseAndComposition) {
  Quat q = Quat::angleAxis(90, Vec3::up());
  expectNear(q * Vec3::forward(), Vec3::right());  // clockwise seen from above
  expectNear(q.inverse() * (q * Vec3{1, 2, 3}), {1, 2, 3});
  Quat twice = q * q;
  expectNear(twice * Vec3::forward(), Vec3::back());
  EXPECT_NEAR(angle(Quat::identity(), q), 90, 1e-3);
  // The angle is relative: from a 90 degree turn to a 180 degree one is again 90.
  EXPECT_NEAR(angle(q, twice), 90, 1e-3);
  // Zero axis gives no rotation rather than NaN.
  Quat none = Quat::angleAxis(45, Vec3::zero());
  expectNear(none * Vec3{1, 2, 3}, {1, 2, 3});
}

TEST(QuatTest, LookRotationAndFromTo) {
  // The directions are not all of unit length, and two point straight up and down, where the up
  // vector gives no sideways hint.
  for (Vec3 dir :
       {Vec3{1, 0, 0}, Vec3{0, 0, -1}, Vec3{1, 1, 1}, Vec3{0, 1, 0}, Vec3{0, -1, 0}, Vec3{-3, 0.2f, 1}}) {
    Quat q = Quat::lookRotation(dir);
    expectNear(q * Vec3::forward(), dir.normalized());
    // Looking almost straight up or down, the camera's own up lies nearly flat, so its sign says
    // nothing.
    if (std::fabs(dir.normalized().y) < 0.99f) {
      EXPECT_GT((q * Vec3::up()).y, 0) << "stays upright";
    }
    expectNear(Quat::fromToRotation(Vec3::forward(), dir) * Vec3::forward(), dir.normalized());
  }
  // Opposite vectors have a zero cross product, so the rotation axis has to come from somewhere
  // else.
  expectNear(Quat::fromToRotation(Vec3::right(), Vec3::left()) * Vec3::right(), Vec3::left());
  expectNear(Quat::lookRotation(Vec3::zero()) * Vec3::forward(), Vec3::forward());
}

TEST(QuatTest, SlerpAndNlerpTakeTheShortWayAndClamp) {
  Quat a = Quat::identity(), b = Quat::angleAxis(90, Vec3::up());
  EXPECT_NEAR(angle(slerp(a, b, 0.5f), Quat::angleAxis(45, Vec3::up())), 0, 0.05);
  // A factor above 1 ends at b and one below 0 stays at a; neither goes beyond.
  EXPECT_NEAR(angle(slerp(a, b, 2.0f), b), 0, 0.05);
  EXPECT_NEAR(angle(slerp(a, b, -1.0f), a), 0, 0.05);
  // Blending toward negB without flipping its sign would go the long way round, and halfway would
  // be 135 degrees in the other direction instead of 45.
  Quat negB{-b.x, -b.y, -b.z, -b.w};  // same rotation, other hemisphere
  EXPECT_NEAR(angle(slerp(a, negB, 0.5f), Quat::angleAxis(45, Vec3::up())), 0, 0.05);
  EXPECT_NEAR(angle(nlerp(a, negB, 0.5f), Quat::angleAxis(45, Vec3::up())), 0, 0.05);
}

TEST(Mat4Test, TrsInverseAndProducts) {
  Mat4 m = Mat4::trs({1, 2, 3}, Quat::euler(10, 20, 30), {2, 3, 4});
  Mat4 id = m * m.inverse();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(id.at(r, c), r == c ? 1 : 0, 1e-4) << r << "," << c;
  Vec3 p{0.5f, -1, 2};
  expectNear(m.inverse().transformPoint(m.transformPoint(p)), p);
  // Scale first, then rotation, then translation: (0, 0, 1) grows to (0, 0, 2), turns to (2, 0, 0)
  // and moves to (3, 0, 0).
  expectNear(Mat4::trs({1, 0, 0}, Quat::euler(0, 90, 0), {2, 2, 2}).transformPoint({0, 0, 1}), {3, 0, 0});
  // A direction ignores translation; a point at zero would land on (1, 2, 3).
  expectNear(m.transformVector({0, 0, 0}), {0, 0, 0});
  // Column 3, row 0 is at index 3 * 4 + 0 = 12.
  EXPECT_NEAR(m.m[12], 1, 1e-6);  // column-major: translation in the last column
  // A singular matrix inverts to identity instead of infinities.
  Mat4 flat = Mat4::trs({}, Quat::identity(), {0, 1, 1});
  // The X scale of 0 makes the determinant 0, so there is no true inverse.
  EXPECT_FLOAT_EQ(flat.inverse().at(0, 0), 1.0f);
}

TEST(Mat4Test, ViewAndProjection) {
  Vec3 eye{0, 2, -5};
  Quat rot = Quat::euler(0, 90, 0);  // looking along +X
  Mat4 view = Mat4::view(eye, rot);
  expectNear(view.transformPoint(eye), {0, 0, 0});
  expectNear(view.transformPoint(eye + Vec3{3, 0, 0}), {0, 0, 3});  // ahead is +Z in view space
  expectNear(view.transformPoint(eye + Vec3{0, 1, 0}), {0, 1, 0});

  Mat4 proj = Mat4::perspective(60, 16.0f / 9.0f, 0.1f, 100);
  // Depth runs from -1 at the near plane to 1 at the far plane, after the division by w.
  EXPECT_NEAR(proj.transformPoint({0, 0, 0.1f}).z, -1, 1e-4);
  EXPECT_NEAR(proj.transformPoint({0, 0, 100}).z, 1, 1e-3);
  // The 60 degrees are the full vertical angle, so the top edge lies 30 degrees up: about 5.77
  // units at depth 10.
  float t = std::tan(30 * kDeg2Rad);
  EXPECT_NEAR(proj.transformPoint({0, t * 10, 10}).y, 1, 1e-4);  // top edge of the view
  // The first two arguments are half the width and half the height, so (5, -3) is a corner of the
  // view.
  Mat4 ortho = Mat4::orthographic(5, 3, 0, 10);
  expectNear(ortho.transformPoint({5, -3, 10}), {1, -1, 1});
}

TEST(SmoothDampTest, ReachesTheTargetWithoutOvershootAndHonoursLimits) {
  float v = 0, x = 0;
  // v carries the speed from one call to the next and must be kept with x. The 300 steps make 5
  // seconds, long against a smoothing time of 0.3.
  for (int i = 0; i < 300; ++i) {
    x = mathf::smoothDamp(x, 10, v, 0.3f, 1000, 1.0f / 60);
    ASSERT_LE(x, 10.0f + 1e-4f) << "overshoot at step " << i;
  }
  EXPECT_NEAR(x, 10, 1e-3);
  EXPECT_NEAR(v, 0, 1e-2);

  v = 0;
  float capped = mathf::smoothDamp(0, 100, v, 1.0f, 2.0f, 0.1f);
  EXPECT_LE(capped, 2.0f * 0.1f + 1e-3f);  // max speed 2 m/s

  v = 5;
  // A smoothing time of 0 must not divide by zero. The gap of 2 is just what the speed limit
  // allows: 100 * 0.02.
  float snapped = mathf::smoothDamp(1, 3, v, 0, 100, 0.02f);
  EXPECT_TRUE(std::isfinite(snapped));
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_NEAR(snapped, 3, 1e-3);

  v = 1;
  EXPECT_FLOAT_EQ(mathf::smoothDamp(2, 5, v, 0.5f, 10, 0), 2.0f);  // no time, no move
  // Working out the speed as distance over time would give 0 / 0 here.
  EXPECT_TRUE(std::isfinite(v));

  Vec3 vel;
  Vec3 p = mathf::smoothDamp(Vec3{}, Vec3{1, -1, 2}, vel, 0.2f, 100, 1.0f / 60);
  EXPECT_GT(p.x, 0);
  EXPECT_LT(p.y, 0);
  // Both start at 0, but the Z target is twice as far away, so Z moves further in the same step.
  EXPECT_GT(p.z, p.x);
}

TEST(DampTest, FollowsASpringAndSnapsWithNoTime) {
  EXPECT_FLOAT_EQ(mathf::damp(0, 1, 0, 0.1f), 1);
  float d = mathf::damp(0, 1, 0.1f, 0.1f);
  // When the elapsed time equals the damping time, 1 - 1/e of the gap is closed, about 0.632.
  EXPECT_NEAR(d, 1 - std::exp(-1.0f), 1e-5);
  EXPECT_FLOAT_EQ(mathf::moveTowards(0, 1, 0.25f), 0.25f);
  // A full step would reach 1.15, so the move stops at the target.
  EXPECT_FLOAT_EQ(mathf::moveTowards(0.9f, 1, 0.25f), 1);
  EXPECT_FLOAT_EQ(mathf::moveTowards(0, -1, 0.25f), -0.25f);
}

}  // namespace
}  // namespace engine
