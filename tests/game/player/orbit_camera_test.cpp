// The orbit camera's framing and wall probes on a bare target point in the
// air (so walls can stand anywhere near it): the over-the-shoulder pivot,
// walls behind, beside and above, the climb when pushed in, and aiming the
// centre of the screen at a point.

#include <cmath>

#include "tests/game/player/player_scene.h"

using namespace engine;

namespace player_test {
namespace {

constexpr float kLookHeight = 0.4f, kShoulder = -0.7f, kDistance = 3, kRise = 0.4f;
constexpr Vec3 kTarget{0, 1.5f, 0};

class OrbitCamera : public PlayerScene {
 protected:
  void SetUp() override {
    PlayerScene::SetUp();
    GameObject* point = GameObject::Create("OrbitPoint");
    point->transform()->setPosition(kTarget);
    orbit->target = point->transform();
    orbit->distance = kDistance;
    orbit->lookHeight = kLookHeight;
    orbit->shoulderOffset = kShoulder;
    orbit->wallRise = kRise;
    orbit->yaw = 0;
    orbit->pitch = 0;
  }
  Vec3 eye() const { return camera->transform()->position(); }
  // The pivot with nothing in the way: above the target and over its left shoulder.
  Vec3 freePivot() const {
    return kTarget + Vec3::up() * kLookHeight + Quat::euler(0, orbit->yaw, 0) * Vec3::left() * -kShoulder;
  }
};

TEST_F(OrbitCamera, OnOpenGroundItLooksThroughThePivotOverTheShoulder) {
  for (float yaw : {0.0f, 35.0f, -120.0f})
    for (float pitch : {0.0f, 25.0f}) {
      orbit->yaw = yaw;
      orbit->pitch = pitch;
      tick(1);
      Quat orbitRot = Quat::euler(pitch, yaw, 0);
      Vec3 want = freePivot() + orbitRot * Vec3::back() * kDistance;
      EXPECT_LT(distance(eye(), want), 1e-3f) << "yaw " << yaw << ", pitch " << pitch;
      EXPECT_LT(distance(camera->transform()->forward(), orbitRot * Vec3::forward()), 1e-5f);
    }
}

struct WallCase {
  const char* label;
  float gap;  // metres from the target back to the wall's face
};

void PrintTo(const WallCase& c, std::ostream* os) { *os << c.label; }

class WallBehind : public OrbitCamera, public ::testing::WithParamInterface<WallCase> {};

TEST_P(WallBehind, TheCameraStaysInFrontOfItAndClimbs) {
  const float gap = GetParam().gap;
  makeBox("Wall", {0, 1.5f, kTarget.z - gap - 0.5f}, {10, 6, 1}, false);
  tick(1);
  // In front of the face by the probe's clearance, never behind it.
  EXPECT_GT(eye().z, kTarget.z - gap + 0.15f) << "the camera went into or through the wall";
  EXPECT_FALSE(Physics::CheckSphere(eye(), 0.1f));
  // Pushed in by the share `push` of its distance, it climbs by kRise x push.
  float back = freePivot().z - (kTarget.z - gap);
  float push = 1 - std::fmax(0.0f, back - 0.2f - 0.1f) / kDistance;
  EXPECT_NEAR(eye().y, kTarget.y + kLookHeight + kRise * push, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Gaps, WallBehind,
                         // Closer than the probe's old 0.3 m radius, which then started
                         // inside the wall and went through it.
                         ::testing::Values(WallCase{"Hugging", 0.25f}, WallCase{"HalfAMetre", 0.5f},
                                           WallCase{"TwoMetres", 2.0f}),
                         [](const ::testing::TestParamInfo<WallCase>& i) {
                           return std::string(i.param.label);
                         });

TEST_F(OrbitCamera, AWallOnTheShoulderSideMovesTheShoulderOver) {
  // The shoulder is on the left (-X at yaw 0); the wall comes in from that side.
  float lastX = -1e9f;
  for (float gap : {1.5f, 0.6f, 0.45f, 0.3f}) {
    GameObject* wall = makeBox("Wall", {kTarget.x - gap - 0.5f, 1.5f, 0}, {1, 6, 10}, false);
    tick(1);
    EXPECT_GT(eye().x, kTarget.x - gap + 0.15f) << "into the wall at a " << gap << " m gap";
    EXPECT_GE(eye().x, lastX - 1e-4f) << "the shoulder moves over steadily as the wall comes in";
    lastX = eye().x;
    Destroy(wall);
    tick(1);
  }
  EXPECT_NEAR(lastX, kTarget.x - kShoulder, 1e-3f) << "hugging the wall: framed over the other shoulder";
}

TEST_F(OrbitCamera, ALowCeilingKeepsTheClimbAndTheLookDownUnderIt) {
  makeBox("Ceiling", {0, kTarget.y + 1.2f + 0.5f, 0}, {20, 1, 20}, false);
  makeBox("Wall", {0, 1.5f, kTarget.z - 0.6f - 0.5f}, {10, 6, 1}, false);
  for (float pitch : {0.0f, 60.0f}) {
    orbit->pitch = pitch;
    tick(1);
    EXPECT_LT(eye().y, kTarget.y + 1.2f - 0.15f) << "pitch " << pitch;
    EXPECT_FALSE(Physics::CheckSphere(eye(), 0.1f)) << "pitch " << pitch;
  }
}

TEST_F(OrbitCamera, AimAtPutsTheCentreOfTheScreenOnThePoint) {
  makeBox("Wall", {0, 1.5f, kTarget.z - 1.0f - 0.5f}, {10, 6, 1}, false);  // the camera is pushed in
  tick(1);
  for (Vec3 point : {Vec3(3, 1, 9), Vec3(-6, 2.5f, 4), Vec3(1, 0, 2), Vec3(0.5f, 1.2f, 1.2f)}) {
    float miss = orbit->aimAt(point);
    tick(1);  // and the camera's own frame keeps it there
    Vec3 to = point - eye();
    Vec3 f = camera->transform()->forward();
    EXPECT_LT(miss, 1e-3f);
    EXPECT_LT((to - f * dot(to, f)).magnitude(), 1e-3f) << point.x << ", " << point.y << ", " << point.z;
    EXPECT_GT(dot(to, f), 0);
  }
  // Straight up is past the pitch limit: it says by how much it misses.
  EXPECT_GT(orbit->aimAt(kTarget + Vec3(0, 10, 0.5f)), 1);
  EXPECT_FLOAT_EQ(orbit->pitch, orbit->pitchLimits.x);
}

}  // namespace
}  // namespace player_test
