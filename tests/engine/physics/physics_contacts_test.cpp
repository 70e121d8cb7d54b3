// Contact events around the cases a cheaper contact scan could get wrong:
// a pair moved apart and back between two steps, bodies disabled or
// destroyed while touching, stacks that fall asleep, and a trigger met by a
// body that was asleep when the trigger appeared; the event lists keep
// their storage from step to step, and worlds share Bullet's pools.

#include <cmath>
#include <memory>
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

// The lists of one step's events are reused by the next: each enter carries
// the points of its own touch only, however many touched before.
TEST_F(Contacts, EveryEnterCarriesItsOwnPointsAcrossSteps) {
  Placed ground = floor();
  std::vector<Placed> crates;
  for (int i = 0; i < 6; ++i) {
    // Dropped from rising heights, so they land in different steps.
    const float x = -5.0f + 2.0f * static_cast<float>(i);
    crates.push_back(add(BodyType::Dynamic, {x, 0.3f + 0.15f * static_cast<float>(i), 0},
                         box({0.25f, 0.25f, 0.25f}), 10 + static_cast<uint64_t>(i)));
  }
  run(kStepsPerSecond);
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < crates.size(); ++i) {
      const std::vector<ContactEvent> got = entersOf(crates[i].collider, ground.collider);
      ASSERT_EQ(got.size(), static_cast<size_t>(round + 1)) << "crate " << i;
      const ContactEvent& e = got.back();
      ASSERT_FALSE(e.points.empty()) << "crate " << i;
      EXPECT_LE(e.points.size(), 8u);
      const float x = -5.0f + 2.0f * static_cast<float>(i);
      for (const ContactPointData& p : e.points) {
        EXPECT_NEAR(p.point.x, x, 0.3f) << "crate " << i << ": a point of another touch";
        EXPECT_NEAR(p.point.y, -0.05f, 0.1f);  // on the floor's top, as deep as a landing goes
        EXPECT_NEAR(std::fabs(p.normal.y), 1, 1e-3f);
      }
    }
    // Lift them all for a step and let them land again: the second enters
    // are made from the lists the first ones left.
    for (size_t i = 0; i < crates.size(); ++i) {
      const float x = -5.0f + 2.0f * static_cast<float>(i);
      world.setTransform(crates[i].body, {x, 1.0f + 0.2f * static_cast<float>(i), 0}, Quat::identity());
    }
    run(kStepsPerSecond * 2);
  }
}

// A world made while another lives shares its collision pools; when the old
// one goes (a scene load) the new one's contacts start from nothing and
// still work, as do those of a third made after.
TEST(ContactWorlds, AWorldMadeBesideAnotherGetsFreshContactsAndOutlivesIt) {
  Log::setQuiet(true);
  auto settle = [](PhysicsWorld& w, float x) {
    BodyDesc floorBody;
    floorBody.type = BodyType::Static;
    floorBody.position = {x, -0.5f, 0};
    ColliderDesc floorShape;
    floorShape.shape.type = ShapeType::Box;
    floorShape.shape.halfExtents = {1, 0.5f, 1};  // one under each crate, apart
    w.addCollider(w.createBody(floorBody), floorShape);
    BodyDesc crateBody;
    crateBody.type = BodyType::Dynamic;
    crateBody.position = {x, 0.5f, 0};
    ColliderDesc crateShape;
    crateShape.shape.type = ShapeType::Box;
    crateShape.shape.halfExtents = {0.25f, 0.25f, 0.25f};
    const BodyId crate = w.createBody(crateBody);
    w.addCollider(crate, crateShape);
    size_t enters = 0, points = 0;
    for (int i = 0; i < kStepsPerSecond; ++i) {
      w.step(kDt);
      enters += w.contactEnters().size();
      for (const auto& e : w.contactEnters()) points += e.points.size();
    }
    EXPECT_GE(enters, 1u);  // it may bounce
    EXPECT_GE(points, enters);
    EXPECT_NEAR(w.getTransform(crate).position.y, 0.25f, 0.02f);  // resting on the floor, not through it
  };
  auto old = std::make_unique<PhysicsWorld>();
  settle(*old, 0);
  auto fresh = std::make_unique<PhysicsWorld>();
  EXPECT_TRUE(fresh->contactEnters().empty());
  settle(*fresh, 0);
  old.reset();
  settle(*fresh, 3);  // another floor and crate beside the first
  PhysicsWorld third;
  settle(third, 0);
  Log::setQuiet(false);
}

}  // namespace
}  // namespace engine::physics::test
