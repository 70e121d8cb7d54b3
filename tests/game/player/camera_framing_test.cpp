// The orbit camera in the real house: on open floor it frames the room with
// the baby low and to the right and the centre of the screen clear of it;
// with a wall behind or beside the baby it pulls in and climbs but stays in
// the room: off the walls by more than the near plane, with a clear line to
// the baby and a frame that is not mostly wall.

#include <cmath>
#include <string>

#include "engine/physics/components.h"
#include "tests/game/player/house_scene.h"

using namespace game;  // the game's components, by their design names

using namespace engine;

namespace player_test {
namespace {

struct FramingCase {
  const char* label;
  Vec3 baby;  // on the TV lawn's floor
  float yaw, pitch;
  bool openFloor;  // nothing within the camera's distance: the full over-the-shoulder framing
};

// The TV lawn's inner walls: x -3.9 (west) .. 7.9 (east), z 1.6 (south) .. 8.9 (north).
const FramingCase kCases[] = {
    {"OpenLookingNorth", {5.5f, 0, 4.8f}, 0, 14, true},
    {"OpenLookingWestDown", {5.5f, 0, 5.2f}, -90, 40, true},
    {"OpenLookingSouthWestLevel", {3.5f, 0, 7}, 225, 0, true},
    {"LookingUpTheFloorBehind", {5.5f, 0, 4.8f}, 0, -20, false},
    {"WallRightBehind", {7.6f, 0, 7}, -90, 14, false},
    {"WallRightBehindLevel", {7.6f, 0, 7}, -90, 0, false},
    {"WallRightBehindLookingUp", {7.6f, 0, 7}, -90, -30, false},
    {"WallRightBehindLookingDown", {7.6f, 0, 7}, -90, 60, false},
    {"WallAMetreBehind", {6.7f, 0, 7}, -90, 14, false},
    {"WallOnTheShoulderSide", {6, 0, 1.9f}, -90, 14, false},
    {"WallOnTheFarSide", {6, 0, 8.6f}, -90, 14, false},
    {"Corner", {7.6f, 0, 8.6f}, 225, 14, false},
    {"CornerLookingAlongAWall", {7.6f, 0, 8.6f}, 180, 10, false},
};

void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.label; }

constexpr Vec2 kScreen{1280, 720};
constexpr float kDotClearance = 0.15f;  // metres the centre ray keeps off the baby's body

// Closest distance between the ray (o, unit d) and the segment a..b.
float rayToSegment(Vec3 o, Vec3 d, Vec3 a, Vec3 b) {
  float best = 1e9f;
  for (int i = 0; i <= 64; ++i) {
    Vec3 q = lerp(a, b, static_cast<float>(i) / 64);
    float along = std::fmax(0.0f, dot(q - o, d));
    best = std::fmin(best, distance(o + d * along, q));
  }
  return best;
}

class CameraFraming : public HouseScene, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(CameraFraming, FramesTheRoomAndKeepsOffTheWalls) {
  const FramingCase& c = GetParam();
  loadHouse();
  if (HasFatalFailure()) return;
  p.agent->Warp({-9, 0, 3});  // GrandPa waits in the kitchen, out of the shot
  placeBaby(c.baby, c.yaw);
  orbit->yaw = c.yaw;
  orbit->pitch = c.pitch;
  tickSeconds(0.3f);  // the baby settles on the floor, the camera follows

  Transform* cam = camera->transform();
  const Vec3 eye = cam->position();
  const Vec3 forward = cam->forward();
  const LayerMask walls = TouchOrbitCamera::wallMask();
  EXPECT_NEAR(orbit->pitch, c.pitch, 1e-3f) << "the view stays the player's";

  // Off every wall by more than the near plane, and nothing between the camera and the baby.
  EXPECT_FALSE(Physics::CheckSphere(eye, 2 * camera->nearClip, walls)) << "the camera is in a wall";
  Vec3 toBaby = orbitCentre() - eye;
  RaycastHit blocked;
  EXPECT_FALSE(Physics::Raycast(eye, toBaby.normalized(), &blocked, toBaby.magnitude(), walls))
      << "a wall stands between the camera and the baby: " << blocked.gameObject()->path();

  // The frame is not mostly near wall: a grid of rays through the screen.
  int near = 0, all = 0;
  for (int gx = 0; gx < 16; ++gx)
    for (int gy = 0; gy < 9; ++gy, ++all) {
      Vec2 pixel{(gx + 0.5f) * kScreen.x / 16, (gy + 0.5f) * kScreen.y / 9};
      RaycastHit hit;
      if (Physics::Raycast(eye, camera->ScreenPointToRayDirection(pixel, kScreen), &hit, 1.0f, walls)) ++near;
    }
  EXPECT_LT(near, all * 3 / 10) << near << " of " << all << " screen rays meet a wall within a metre";

  // The centre of the screen is clear of the baby's body.
  auto* body = player->GetComponent<CapsuleCollider>();
  ASSERT_NE(body, nullptr);
  Transform* bt = player->transform();
  Vec3 axis = body->direction == 0 ? Vec3::right() : body->direction == 1 ? Vec3::up() : Vec3::forward();
  float half = std::fmax(0.0f, body->height / 2 - body->radius);
  Vec3 a = bt->TransformPoint(body->center - axis * half), b = bt->TransformPoint(body->center + axis * half);
  EXPECT_GT(rayToSegment(eye, forward, a, b), body->radius + kDotClearance)
      << "the centre dot is on the baby";

  if (c.openFloor) {
    // The full framing: the baby on screen, below the centre and to its right.
    EXPECT_NEAR(distance(eye, orbitCentre()), orbit->distance, 0.8f)
        << "the camera was pulled in on open floor";
    Vec3 head = camera->WorldToScreenPoint(orbitCentre(), kScreen);
    EXPECT_GT(head.z, 0) << "the baby is behind the camera";
    EXPECT_GT(head.x, kScreen.x * 0.55f) << "the baby is not off to the right";
    EXPECT_LT(head.x, kScreen.x * 0.95f);
    EXPECT_GT(head.y, kScreen.y * 0.52f) << "the baby is not below the centre";
    EXPECT_LT(head.y, kScreen.y * 0.98f);
  }
}

INSTANTIATE_TEST_SUITE_P(TVLawn, CameraFraming, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FramingCase>& i) {
                           return std::string(i.param.label);
                         });

// After the console's `aim` (it asks the camera), the centre of the screen is
// on the point, wherever the walls have pushed the camera.
TEST_F(CameraFraming, AimPutsTheCentreOnThePoint) {
  loadHouse();
  if (HasFatalFailure()) return;
  struct {
    Vec3 baby;
    Vec3 point;
  } aims[] = {
      {{5.5f, 0, 4.8f}, {-1.2f, 0.9f, 6}},    // GrandPa's seat across the room
      {{7.6f, 0, 7}, {2, 0.4f, 8.2f}},        // the sofa, with the wall right behind
      {{7.6f, 0, 8.6f}, {3.3f, 0.7f, 2.3f}},  // the vase on the TV stand, from the corner
      {{5.5f, 0, 4.8f}, {5.5f, 0.1f, 6.5f}},  // the floor just ahead of the baby
  };
  for (const auto& a : aims) {
    placeBaby(a.baby, 0);
    tickSeconds(0.2f);
    float miss = orbit->aimAt(a.point);
    EXPECT_LT(miss, 0.01f) << "from " << a.baby.x << ", " << a.baby.z;
    tick();  // the camera's own frame keeps it there
    Transform* cam = camera->transform();
    Vec3 to = a.point - cam->position();
    float off = (to - cam->forward() * dot(to, cam->forward())).magnitude();
    EXPECT_LT(off, 0.01f) << "after a frame, from " << a.baby.x << ", " << a.baby.z;
  }
}

}  // namespace
}  // namespace player_test
