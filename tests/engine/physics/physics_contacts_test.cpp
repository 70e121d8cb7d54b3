// Contact events around the cases a cheaper contact scan could get wrong:
// a pair moved apart and back between two steps, bodies disabled or
// destroyed while touching, stacks that fall asleep, and a trigger met by a
// body that was asleep when the trigger appeared.

#include <vector>

#include "tests/engine/physics/physics_fixture.h"

namespace engine::physics::test {
namespace {

using Contacts = PhysicsFixture;

constexpr int kStepsPerSecond = 50;  // kDt = 0.02 s

size_t exitsOf(const std::vector<ContactEvent>& list, ColliderId a, ColliderId b) {
  size_t n = 0;
  for (const auto& e : list)
    n += (e.colliderA == a && e.colliderB == b) || (e.colliderA == b && e.colliderB == a);
  return n;
}

// What happens between two steps is not seen: a crate lifted away and put
// back where it lay still touches the floor after the step, so there is
// neither an exit nor a second enter. Lifted for a whole step it parts and
// meets the floor again when it lands.
TEST_F(Contacts, APairMovedApartAndBackBetweenStepsStaysOnePair) {
  Placed ground = floor();
  Placed crate = add(BodyType::Dynamic, {0, 0.25f, 0}, box({0.25f, 0.25f, 0.25f}), 2);
  run(10);
  ASSERT_EQ(entersOf(crate.collider, ground.collider).size(), 1u);
  const Pose rest = world.getTransform(crate.body);

  world.setTransform(crate.body, {0, 3, 0}, Quat::identity());
  world.setTransform(crate.body, rest.position, rest.rotation);
  run(5);
  EXPECT_EQ(entersOf(crate.collider, ground.collider).size(), 1u);
  EXPECT_TRUE(exits.empty());

  world.setTransform(crate.body, {0, 1, 0}, Quat::identity());
  run(1);
  EXPECT_EQ(exitsOf(exits, crate.collider, ground.collider), 1u);
  run(kStepsPerSecond);
  EXPECT_EQ(entersOf(crate.collider, ground.collider).size(), 2u);
  EXPECT_EQ(exits.size(), 1u);
}

// A body or a collider taken out of the world while touching is not a
// separation; when it comes back it meets what it touches anew.
TEST_F(Contacts, DisabledWhileTouchingIsNoExitAndComesBackAsANewEnter) {
  Placed ground = floor();
  Placed byBody = add(BodyType::Dynamic, {-2, 0.25f, 0}, box({0.25f, 0.25f, 0.25f}), 2);
  Placed byCollider = add(BodyType::Dynamic, {2, 0.25f, 0}, box({0.25f, 0.25f, 0.25f}), 3);
  run(10);
  for (const Placed* p : {&byBody, &byCollider}) ASSERT_EQ(entersOf(p->collider, ground.collider).size(), 1u);
  auto enable = [&](bool on) {
    world.setEnabled(byBody.body, on);
    world.setColliderEnabled(byCollider.collider, on);
  };
  enable(false);
  run(5);
  EXPECT_TRUE(exits.empty());
  enable(true);
  run(5);
  EXPECT_TRUE(exits.empty());
  for (const Placed* p : {&byBody, &byCollider}) {
    SCOPED_TRACE(p == &byBody ? "body disabled" : "collider disabled");
    EXPECT_EQ(entersOf(p->collider, ground.collider).size(), 2u);
  }
}

// Destroying either side of a touching pair ends it without an exit; what
// is left carries on (the crate falls once its floor is gone) and a new
// body in the freed slot starts with no pair of the old one.
TEST_F(Contacts, DestroyingASideOfATouchingPairEndsItQuietly) {
  Placed ground = floor();
  Placed crate = add(BodyType::Dynamic, {0, 0.25f, 0}, box({0.25f, 0.25f, 0.25f}), 2);
  Placed ball = add(BodyType::Dynamic, {2, 0.25f, 0}, sphere(0.25f), 3);
  run(10);
  ASSERT_EQ(entersOf(crate.collider, ground.collider).size(), 1u);
  ASSERT_EQ(entersOf(ball.collider, ground.collider).size(), 1u);

  world.destroyBody(ball.body);
  run(3);
  EXPECT_TRUE(exits.empty());
  Placed again = add(BodyType::Dynamic, {2, 0.25f, 0}, sphere(0.25f), 4);
  ASSERT_EQ(again.body.index, ball.body.index);
  run(3);
  EXPECT_EQ(entersOf(again.collider, ground.collider).size(), 1u)
      << "the slot's new body meets the floor itself";

  world.destroyBody(ground.body);
  run(kStepsPerSecond / 2);
  EXPECT_TRUE(exits.empty());
  EXPECT_LT(world.getTransform(crate.body).position.y, 0.0f) << "nothing holds it up any more";
}

// Two crates stacked on the floor fall asleep together: both their pairs
// stay touching while they sleep and after they wake where they lie, with
// no exit and no second enter. Knocked off, the top one parts from both.
TEST_F(Contacts, TwoSleepersKeepTheirPairThroughSleepAndWaking) {
  Placed ground = floor();
  Placed low = add(BodyType::Dynamic, {0, 0.25f, 0}, box({0.25f, 0.25f, 0.25f}), 2);
  Placed high = add(BodyType::Dynamic, {0, 0.75f, 0}, box({0.25f, 0.25f, 0.25f}), 3);
  run(4 * kStepsPerSecond);
  ASSERT_TRUE(world.isSleeping(low.body));
  ASSERT_TRUE(world.isSleeping(high.body));
  EXPECT_EQ(entersOf(low.collider, ground.collider).size(), 1u);
  EXPECT_EQ(entersOf(low.collider, high.collider).size(), 1u);
  EXPECT_TRUE(entersOf(high.collider, ground.collider).empty());
  EXPECT_TRUE(exits.empty());

  world.wake(high.body);
  run(5);
  EXPECT_TRUE(exits.empty());
  EXPECT_EQ(entersOf(low.collider, high.collider).size(), 1u);

  world.setTransform(high.body, {3, 2, 0}, Quat::identity());
  run(1);
  EXPECT_EQ(exitsOf(exits, low.collider, high.collider), 1u);
  EXPECT_EQ(exits.size(), 1u) << "the bottom crate still lies on the floor";
  run(kStepsPerSecond);
  EXPECT_EQ(entersOf(high.collider, ground.collider).size(), 1u);
}

// A trigger zone put around a crate that sleeps: the crate is met when it
// wakes, once, and stays inside without a second enter or an exit.
TEST_F(Contacts, ATriggerAroundASleeperIsEnteredOnceWhenItWakes) {
  floor();
  Placed crate = add(BodyType::Dynamic, {0, 0.25f, 0}, box({0.25f, 0.25f, 0.25f}), 2);
  run(3 * kStepsPerSecond);
  ASSERT_TRUE(world.isSleeping(crate.body));
  Placed zone = add(BodyType::Static, {0, 0.5f, 0}, box({1, 1, 1}), 5, true);
  run(10);
  world.wake(crate.body);
  run(kStepsPerSecond);
  auto met = entersOf(zone.collider, crate.collider);
  ASSERT_EQ(met.size(), 1u);
  EXPECT_TRUE(met[0].isTrigger);
  EXPECT_TRUE(exits.empty());
  run(3 * kStepsPerSecond);  // asleep again inside it
  EXPECT_EQ(entersOf(zone.collider, crate.collider).size(), 1u);
  EXPECT_TRUE(exits.empty());

  world.setTransform(crate.body, {5, 0.25f, 0}, Quat::identity());
  run(1);
  EXPECT_EQ(exitsOf(exits, zone.collider, crate.collider), 1u);
}

}  // namespace
}  // namespace engine::physics::test
