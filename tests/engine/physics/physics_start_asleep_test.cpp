// A body made to start asleep costs nothing from its first step, and once
// anything wakes it, it moves exactly as a body that settled there and fell
// asleep by itself.

#include <functional>
#include <string>

#include "tests/engine/physics/physics_fixture.h"

namespace engine::physics::test {
namespace {

constexpr int kSecond = 50;  // steps of kDt
const Vec3 kHalf{0.25f, 0.25f, 0.25f};

using StartAsleep = PhysicsFixture;

// Built by hand, since the sleeping start is a field of the description and must be set before
// createBody. The collider's user value is the body's times 100, so body 2 carries collider 200.
Placed addAsleep(PhysicsWorld& w, Vec3 pos, Vec3 half, uint64_t user) {
  BodyDesc bd;
  bd.type = BodyType::Dynamic;
  bd.position = pos;
  bd.user = user;
  bd.angularDamping = 0;
  bd.startAsleep = true;
  Placed p;
  p.body = w.createBody(bd);
  ColliderDesc cd;
  cd.shape.type = ShapeType::Box;
  cd.shape.halfExtents = half;
  cd.user = user * 100;
  p.collider = w.addCollider(p.body, cd);
  return p;
}

TEST_F(StartAsleep, ACrateOnTheFloorCostsNothingFromItsFirstStep) {
  Placed ground = floor();
  Placed crate = addAsleep(world, {0, 0.25f, 0}, kHalf, 2);
  EXPECT_TRUE(world.isSleeping(crate.body)) << "asleep before any step";
  // One step is enough to fill the counters. A sleeper resting on a static floor must offer no
  // pair to the broadphase, so no manifold is built for it either.
  run(1);
  EXPECT_TRUE(world.isSleeping(crate.body));
  EXPECT_EQ(world.counters().broadphasePairs, 0);
  EXPECT_EQ(world.counters().manifolds, 0);
  EXPECT_EQ(world.counters().awakeBodies, 0);
  run(2 * kSecond);
  // Compared exactly, without a tolerance: a single step of gravity or contact correction would
  // already shift the crate.
  EXPECT_EQ(world.getTransform(crate.body).position, (Vec3{0, 0.25f, 0}));
  EXPECT_EQ(world.bodyType(crate.body), BodyType::Dynamic);
  EXPECT_TRUE(entersOf(crate.collider, ground.collider).empty()) << "it never landed: it was there";
  // Asleep is not absent. The ray starts at y = 2 and must stop at the crate's top, y = 0.5,
  // before it gets to the floor.
  auto hit = world.raycast({0, 2, 0}, {0, -1, 0}, 5);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, crate.collider);
}

// The same crate twice on shelves 10 m apart: one put there and left to
// settle into deep sleep, one made asleep there. Each way of waking is done
// to both, and both must then move alike.
struct WakeCase {
  const char* name;
  // Gets the shelf as well as the crate, because some cases wake the crate by taking its support
  // away.
  std::function<void(PhysicsWorld&, const Placed& crate, const Placed& shelf)> act;
};

class StartAsleepWake : public PhysicsFixture, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(StartAsleepWake, MovesAsASettledSleeper) {
  floor();
  const Vec3 shift{10, 0, 0};
  Placed shelfA = add(BodyType::Static, {0, 0.5f, 0}, box({1, 0.5f, 1}), 3);
  Placed settled = add(BodyType::Dynamic, {0, 1.25f, 0}, box(kHalf), 4);
  run(3 * kSecond);
  ASSERT_TRUE(world.isSleeping(settled.body));
  Placed shelfB = add(BodyType::Static, shift + Vec3{0, 0.5f, 0}, box({1, 0.5f, 1}), 5);
  // Takes the height the first crate really settled at, not the nominal 1.25, so that both start
  // with the same contact depth and later differences come from the waking alone.
  Placed asleep = addAsleep(world, shift + world.getTransform(settled.body).position, kHalf, 6);
  run(1);
  ASSERT_TRUE(world.isSleeping(asleep.body));
  // Precondition: with no pairs left, both crates are out of the broadphase and the comparison
  // starts from equal states.
  ASSERT_EQ(world.counters().broadphasePairs, 0);
  const Vec3 fromA = world.getTransform(settled.body).position;
  const Vec3 fromB = world.getTransform(asleep.body).position;
  // Both acts come before the next step, so the two crates wake in the same step and can be
  // compared step by step.
  GetParam().act(world, settled, shelfA);
  GetParam().act(world, asleep, shelfB);
  run(1);
  EXPECT_FALSE(world.isSleeping(asleep.body)) << "awake in the step right after";
  float farthest = 0;
  for (int s = 0; s < kSecond; ++s) {
    run(1);
    // Each path is measured from its own start, which cancels the 10 m between the shelves.
    const Vec3 movedA = world.getTransform(settled.body).position - fromA;
    const Vec3 movedB = world.getTransform(asleep.body).position - fromB;
    EXPECT_LT((movedA - movedB).magnitude(), 0.01f) << "step " << s;
    // Two crates that both stayed put would agree perfectly; the farthest distance proves that the
    // act moved them.
    farthest = std::max(farthest, movedB.magnitude());
  }
  EXPECT_GT(farthest, 0.05f) << "it moved";
}

const WakeCase kWakeCases[] = {
    WakeCase{"ThrownBallHitsIt",
             [](PhysicsWorld& w, const Placed& c, const Placed&) {
               BodyDesc d;
               d.type = BodyType::Dynamic;
               // The crate's face is 0.25 m from its centre and the ball's radius is 0.1, so the
               // gap is 0.45 - 0.25 - 0.1 = 0.1 m. At 8 m/s the ball covers 0.16 m a step and hits
               // within the first one, as the check right after the act needs.
               d.position = w.getTransform(c.body).position + Vec3{-0.45f, 0, 0};
               d.useGravity = false;
               const BodyId ball = w.createBody(d);
               ColliderDesc cd;
               cd.shape.type = ShapeType::Sphere;
               cd.shape.radius = 0.1f;
               w.addCollider(ball, cd);
               w.setMass(ball, 3);
               w.setVelocity(ball, {8, 0, 0});
             }},
    WakeCase{"Force",
             [](PhysicsWorld& w, const Placed& c, const Placed&) {
               w.addForce(c.body, {0, 400, 0});
             }},
    WakeCase{"Velocity",
             [](PhysicsWorld& w, const Placed& c, const Placed&) {
               w.setVelocity(c.body, {1, 2, 0});
             }},
    WakeCase{"SupportDestroyed",
             [](PhysicsWorld& w, const Placed&, const Placed& s) { w.destroyBody(s.body); }},
    WakeCase{"Wake", [](PhysicsWorld& w, const Placed& c, const Placed& s) {
               w.wake(c.body);
               // Waking alone would leave the crate resting where it is. The shelf reaches 1 m
               // along z, so moving it by 5 m clears the crate, which then falls.
               w.setTransform(s.body, w.getTransform(s.body).position + Vec3{0, 0, 5}, Quat::identity());
             }}};

// GoogleTest allows only letters, digits and underscores in these names and wants them unique,
// which binds the name given to each WakeCase.
std::string wakeCaseName(const ::testing::TestParamInfo<WakeCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(StartAsleep, StartAsleepWake, ::testing::ValuesIn(kWakeCases), wakeCaseName);

// Made in the air it hangs there, as promised; woken, it falls and lands.
TEST_F(StartAsleep, MadeInTheAirItHangsUntilWoken) {
  Placed ground = floor();
  Placed crate = addAsleep(world, {0, 2.25f, 0}, kHalf, 2);
  run(kSecond);
  EXPECT_TRUE(world.isSleeping(crate.body));
  EXPECT_EQ(world.getTransform(crate.body).position, (Vec3{0, 2.25f, 0}));
  world.wake(crate.body);
  run(1);
  EXPECT_FALSE(world.isSleeping(crate.body));
  // The crate's underside is 2 m up, a fall of about 0.64 s or 32 steps, so 100 steps leave time
  // to land and settle.
  run(2 * kSecond);
  EXPECT_NEAR(world.getTransform(crate.body).position.y, 0.25f, 0.02f);
  EXPECT_EQ(entersOf(crate.collider, ground.collider).size(), 1u) << "landed";
}

// Bodies made asleep touching each other wake together, as an island does.
TEST_F(StartAsleep, AStackWakesAsOne) {
  floor();
  Placed bottom = addAsleep(world, {0, 0.25f, 0}, kHalf, 2);
  // Its underside at 0.5 meets the top of the lower crate exactly; the third crate, 3 m away,
  // touches neither.
  Placed top = addAsleep(world, {0, 0.75f, 0}, kHalf, 3);
  Placed apart = addAsleep(world, {3, 0.25f, 0}, kHalf, 4);
  run(1);
  world.addForce(bottom.body, {100, 0, 0});
  // No step has run since the force, so the wake must have passed from the lower crate to the
  // upper one inside addForce itself.
  EXPECT_FALSE(world.isSleeping(top.body));
  EXPECT_TRUE(world.isSleeping(apart.body));
  run(kSecond / 2);
  EXPECT_TRUE(world.isSleeping(apart.body)) << "nothing reached it";
  EXPECT_GT(world.getTransform(bottom.body).position.x, 0.05f);
}

// Woken before its first step (a velocity set as it is made), it never sleeps.
TEST_F(StartAsleep, WokenBeforeItsFirstStepItStartsAwake) {
  floor();
  Placed crate = addAsleep(world, {0, 0.25f, 0}, kHalf, 2);
  world.setVelocity(crate.body, {2, 0, 0});
  run(1);
  EXPECT_FALSE(world.isSleeping(crate.body));
  // At 2 m/s one step covers 0.04 m; the bound of 0.01 leaves room for friction on the floor.
  EXPECT_GT(world.getTransform(crate.body).position.x, 0.01f);
}

}  // namespace
}  // namespace engine::physics::test
