// Bodies at rest fall asleep, rounds still roll, and contacts stay right
// across sleep: a sleeping pair neither parts nor meets again.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/physics/physics_fixture.h"

namespace engine::physics::test {
namespace {

using Sleep = PhysicsFixture;

constexpr int kStepsPerSecond = 50;  // kDt = 0.02 s

// A prop as the game's are: 0.8..1.6 kg, angular drag 0.5, a box, a ball or a
// capsule of 0.1..0.35 m.
BodyId addProp(PhysicsWorld& world, int n, Vec3 at) {
  const float f = std::fmod(static_cast<float>(n) * 0.618034f, 1.0f);
  BodyDesc bd;
  bd.type = BodyType::Dynamic;
  bd.position = at;
  bd.rotation = Quat::euler(f * 90, f * 300, f * 40);
  bd.mass = 0.8f + 0.8f * f;
  bd.angularDamping = 0.5f;
  BodyId b = world.createBody(bd);
  ColliderDesc cd;
  const float size = 0.1f + 0.25f * std::fmod(f * 7, 1.0f);
  switch (n % 3) {
    case 0:
      cd.shape.type = ShapeType::Box;
      cd.shape.halfExtents = {size / 2, size / 4, size / 1.5f};
      break;
    case 1:
      cd.shape.type = ShapeType::Sphere;
      cd.shape.radius = size / 2;
      break;
    default:
      cd.shape.type = ShapeType::Capsule;
      cd.shape.radius = size / 4;
      cd.shape.height = size * 1.2f;
      break;
  }
  world.addCollider(b, cd);
  return b;
}

int awakeOf(const PhysicsWorld& world, const std::vector<BodyId>& bodies) {
  int n = 0;
  for (BodyId b : bodies) n += !world.isSleeping(b);
  return n;
}

// Four layers of 16 props dropped into a pen: they tumble over each other,
// roll against the walls and pile up, then the whole heap sleeps.
TEST_F(Sleep, AHeapOfPropsDroppedOnTheFloorIsAsleepWithinThreeSeconds) {
  floor();
  add(BodyType::Static, {-1.2f, 0.5f, 0}, box({0.1f, 0.5f, 1.3f}), 3);
  add(BodyType::Static, {1.2f, 0.5f, 0}, box({0.1f, 0.5f, 1.3f}), 4);
  add(BodyType::Static, {0, 0.5f, 1.2f}, box({1.3f, 0.5f, 0.1f}), 5);
  add(BodyType::Static, {0, 0.5f, -1.2f}, box({1.3f, 0.5f, 0.1f}), 6);
  std::vector<BodyId> heap;
  int n = 0;
  for (int layer = 0; layer < 4; ++layer)
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j, ++n) {
        const Vec3 at{-0.6f + 0.4f * i + 0.05f * layer, 0.3f + 0.5f * layer, -0.6f + 0.4f * j};
        heap.push_back(addProp(world, n, at));
      }
  run(kStepsPerSecond / 2);
  EXPECT_EQ(awakeOf(world, heap), 64) << "still falling: nothing may sleep in the air";
  run(3 * kStepsPerSecond - kStepsPerSecond / 2);
  EXPECT_EQ(awakeOf(world, heap), 0);
  // Asleep is at rest: nothing crept off while the heap settled.
  for (BodyId b : heap) {
    EXPECT_GT(world.getTransform(b).position.y, -0.05f);
    EXPECT_FLOAT_EQ(world.velocity(b).magnitude(), 0.0f);
  }
}

// A ball rolled along the floor keeps rolling for metres, slows under its
// rolling friction and goes to sleep once it stops, not while it rolls.
TEST_F(Sleep, ARolledBallRollsOnThenStopsAndSleeps) {
  floor();
  Placed ball = add(BodyType::Dynamic, {-10, 0.12f, 0}, sphere(0.12f), 2);
  world.setDamping(ball.body, 0, 0.5f);  // the football's angular drag
  world.setVelocity(ball.body, {2, 0, 0});
  world.setAngularVelocity(ball.body, {0, 0, -2 / 0.12f * 57.29578f});  // rolling, degrees/s
  float x = -10;
  for (int s = 0; s < 8 * kStepsPerSecond; ++s) {
    run(1);
    const float now = world.getTransform(ball.body).position.x;
    if (world.isSleeping(ball.body)) {
      EXPECT_LT(now - x, 0.2f * kDt * 2) << "fell asleep while still rolling at step " << s;
      break;
    }
    x = now;
  }
  EXPECT_TRUE(world.isSleeping(ball.body));
  EXPECT_GT(world.getTransform(ball.body).position.x, -10 + 2.5f);
}

// Pairs of sleeping bodies are not looked at, yet they stay touching: no exit
// while asleep, none when woken where they lie, an exit when lifted off and
// one enter when they land again.
TEST_F(Sleep, ASleepingPairKeepsTouchingUntilItReallyParts) {
  Placed ground = floor();
  Placed crate = add(BodyType::Dynamic, {0, 0.25f, 0}, box({0.25f, 0.25f, 0.25f}), 2);
  run(3 * kStepsPerSecond);
  ASSERT_TRUE(world.isSleeping(crate.body));
  EXPECT_EQ(entersOf(crate.collider, ground.collider).size(), 1u);
  EXPECT_TRUE(exits.empty());

  world.wake(crate.body);
  run(5);
  EXPECT_TRUE(exits.empty()) << "woken where it lies, it still touches";
  EXPECT_EQ(entersOf(crate.collider, ground.collider).size(), 1u);

  world.setTransform(crate.body, {0, 1.5f, 0}, Quat::identity());
  run(1);
  ASSERT_EQ(exits.size(), 1u);
  run(2 * kStepsPerSecond);
  EXPECT_EQ(entersOf(crate.collider, ground.collider).size(), 2u);
}

// A ball dropped onto a sleeping crate meets it once, at its falling speed,
// and the crate, woken, still touches the floor.
TEST_F(Sleep, ABodyLandingOnASleeperMeetsItOnce) {
  Placed ground = floor();
  Placed crate = add(BodyType::Dynamic, {0, 0.25f, 0}, box({0.25f, 0.25f, 0.25f}), 2);
  run(3 * kStepsPerSecond);
  ASSERT_TRUE(world.isSleeping(crate.body));
  Placed ball = add(BodyType::Dynamic, {0, 1.75f, 0}, sphere(0.1f), 3);  // falls 1.15 m
  run(kStepsPerSecond);
  auto hits = entersOf(ball.collider, crate.collider);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NEAR(hits[0].relativeVelocity.magnitude(), std::sqrt(2 * 9.81f * 1.15f), 0.3f);
  EXPECT_EQ(entersOf(crate.collider, ground.collider).size(), 1u);
  EXPECT_TRUE(exits.empty());
}

// A stack that slept long enough to be set aside keeps its pairs; when the
// top crate is lifted off, that pair parts (one exit) while the bottom crate,
// woken with it, still rests on the floor (no exit there).
TEST_F(Sleep, ALiftedCrateLeavesTheOneUnderItTouchingTheFloor) {
  Placed ground = floor();
  Placed bottom = add(BodyType::Dynamic, {0, 0.25f, 0}, box({0.25f, 0.25f, 0.25f}), 2);
  Placed top = add(BodyType::Dynamic, {0, 0.75f, 0}, box({0.25f, 0.25f, 0.25f}), 3);
  run(4 * kStepsPerSecond);
  ASSERT_TRUE(world.isSleeping(bottom.body));
  ASSERT_TRUE(world.isSleeping(top.body));
  ASSERT_TRUE(exits.empty());
  run(kStepsPerSecond);
  EXPECT_TRUE(exits.empty()) << "asleep, nothing parts";

  world.setTransform(top.body, {3, 0.75f, 0}, Quat::identity());
  run(1);
  ASSERT_EQ(exits.size(), 1u);
  const bool thatPair = (exits[0].colliderA == top.collider && exits[0].colliderB == bottom.collider) ||
                        (exits[0].colliderA == bottom.collider && exits[0].colliderB == top.collider);
  EXPECT_TRUE(thatPair);
  run(2 * kStepsPerSecond);
  EXPECT_EQ(exits.size(), 1u) << "the bottom crate never left the floor";
  EXPECT_EQ(entersOf(bottom.collider, ground.collider).size(), 1u);
  EXPECT_EQ(entersOf(top.collider, ground.collider).size(), 1u) << "the lifted crate lands";
}

// Thin flat props (a remote, a book, a shoe) lying on the floor or on a crate
// and set turning about each of their axes: each stops turning and sleeps
// within a second, and once it has landed it never turns faster than a body
// may while falling asleep. A rolling resistance as long as the prop's own
// half size made a remote rock on its edges at 4 rad/s without end.
TEST_F(Sleep, AThinPropLyingFlatStopsTurningAndSleeps) {
  struct Prop {
    const char* what;
    Vec3 half;
  };
  const Prop props[] = {{"remote", {0.025f, 0.015f, 0.09f}},
                        {"book", {0.09f, 0.025f, 0.125f}},
                        {"shoe", {0.06f, 0.05f, 0.14f}}};
  floor();
  add(BodyType::Static, {0, 0.2f, 0}, box({0.3f, 0.2f, 0.3f}), 2);  // a crate to lie on
  for (const Prop& p : props) {
    for (float under : {0.0f, 0.4f}) {
      for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(std::string(p.what) + (under > 0 ? " on the crate" : " on the floor") +
                     ", turning about " + "xyz"[axis]);
        BodyDesc bd;
        bd.type = BodyType::Dynamic;
        bd.position = {under > 0 ? 0.0f : 2.0f, under + p.half.y + 0.001f, 0};
        bd.mass = 0.92f;  // the game's throw mass of a light prop
        bd.angularDamping = 0.5f;
        BodyId b = world.createBody(bd);
        ColliderDesc cd;
        cd.shape = box(p.half);
        world.addCollider(b, cd);
        Vec3 turn{};
        turn[axis] = 3.0f * 57.29578f;  // 3 rad/s, in degrees a second
        world.setAngularVelocity(b, turn);
        float fastest = 0;
        int steps = 0;
        for (; steps < kStepsPerSecond && !world.isSleeping(b); ++steps) {
          run(1);
          if (steps >= kStepsPerSecond / 5)
            fastest = std::max(fastest, world.angularVelocity(b).magnitude() * 0.01745329f);
        }
        EXPECT_TRUE(world.isSleeping(b)) << "awake after " << steps << " steps";
        EXPECT_LT(fastest, world.tuning().angularSleep) << "rad/s, after landing";
        EXPECT_GT(world.getTransform(b).position.y, under) << "it lies on what it was put on";
        world.destroyBody(b);
      }
    }
  }
}

}  // namespace
}  // namespace engine::physics::test
