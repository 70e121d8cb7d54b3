// Bodies asleep for a while leave the physics library's per-step work (no
// pair with what they rest on), yet stay where they are, answer queries, and
// wake as a sleeping body would the moment anything could move them. A
// kinematic body that stands still does not keep what it touches awake.

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/physics/physics_fixture.h"

namespace engine::physics::test {
namespace {

using DeepSleep = PhysicsFixture;

constexpr int kSecond = 50;  // steps of kDt
const Vec3 kHalf{0.25f, 0.25f, 0.25f};

size_t exitsOf(const std::vector<ContactEvent>& list, ColliderId a, ColliderId b) {
  size_t n = 0;
  for (const auto& e : list)
    n += (e.colliderA == a && e.colliderB == b) || (e.colliderA == b && e.colliderB == a);
  return n;
}

ColliderDesc boxCollider(Vec3 half) {
  ColliderDesc c;
  c.shape.type = ShapeType::Box;
  c.shape.halfExtents = half;
  return c;
}

bool samePose(const Pose& a, const Pose& b) {
  return std::memcmp(&a.position, &b.position, sizeof a.position) == 0 &&
         std::memcmp(&a.rotation, &b.rotation, sizeof a.rotation) == 0;
}

// A crate asleep on the floor long enough to be out of the step's work.
TEST_F(DeepSleep, ALongSleeperCostsNoPairAndStaysPut) {
  floor();
  Placed crate = add(BodyType::Dynamic, {0, 0.25f, 0}, box(kHalf), 2);
  run(kSecond);
  ASSERT_TRUE(world.isSleeping(crate.body));
  const Pose asleep = world.getTransform(crate.body);
  run(3 * kSecond);
  EXPECT_TRUE(world.isSleeping(crate.body));
  EXPECT_EQ(world.counters().broadphasePairs, 0) << "its pair with the floor should be gone";
  EXPECT_EQ(world.counters().manifolds, 0);
  EXPECT_EQ(world.counters().awakeBodies, 0);
  EXPECT_TRUE(samePose(world.getTransform(crate.body), asleep)) << "a sleeper does not move by a bit";
  EXPECT_EQ(world.velocity(crate.body), Vec3{});
  EXPECT_FLOAT_EQ(world.mass(crate.body), 1.0f);
  EXPECT_EQ(world.bodyType(crate.body), BodyType::Dynamic);
  auto hit = world.raycast({0, 2, 0}, {0, -1, 0}, 5);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, crate.collider);
  EXPECT_TRUE(exits.empty());
}

// Everything that could move a long sleeper wakes it, and it then moves as a
// dynamic body does. A crate on a static shelf, each case one way to stir it.
struct WakeCase {
  const char* name;
  std::function<void(PhysicsWorld&, const Placed& crate, const Placed& shelf)> act;
  float minMove;  // metres the crate must get from where it slept, within two seconds
};

class DeepSleepWake : public PhysicsFixture, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(DeepSleepWake, WakesAndMoves) {
  floor();
  Placed shelf = add(BodyType::Static, {0, 0.5f, 0}, box({1, 0.5f, 1}), 3);
  Placed crate = add(BodyType::Dynamic, {0, 1.25f, 0}, box(kHalf), 2);
  run(3 * kSecond);
  ASSERT_TRUE(world.isSleeping(crate.body));
  ASSERT_EQ(world.counters().broadphasePairs, 0);
  const Vec3 before = world.getTransform(crate.body).position;
  GetParam().act(world, crate, shelf);
  run(1);
  EXPECT_FALSE(world.isSleeping(crate.body)) << "awake in the step right after";
  float farthest = 0;
  for (int s = 1; s < 2 * kSecond; ++s) {
    run(1);
    farthest = std::max(farthest, (world.getTransform(crate.body).position - before).magnitude());
  }
  EXPECT_GT(farthest, GetParam().minMove);
}

const WakeCase kWakeCases[] = {
    WakeCase{"SupportDestroyed",
             [](PhysicsWorld& w, const Placed&, const Placed& s) { w.destroyBody(s.body); }, 0.5f},
    WakeCase{"SupportColliderRemoved",
             [](PhysicsWorld& w, const Placed&, const Placed& s) { w.removeCollider(s.collider); }, 0.5f},
    WakeCase{"SupportDisabled",
             [](PhysicsWorld& w, const Placed&, const Placed& s) { w.setEnabled(s.body, false); }, 0.5f},
    WakeCase{"SupportMovedAway",
             [](PhysicsWorld& w, const Placed&, const Placed& s) {
               w.setTransform(s.body, {0, 0.5f, 5}, Quat::identity());
             },
             0.5f},
    WakeCase{"Force",
             [](PhysicsWorld& w, const Placed& c, const Placed&) {
               w.addForce(c.body, {0, 400, 0});
             },
             0.05f},
    WakeCase{"ImpulseAtAPoint",
             [](PhysicsWorld& w, const Placed& c, const Placed&) {
               w.addForceAtPosition(c.body, {0, 4, 0}, {0.2f, 1.25f, 0}, ForceMode::Impulse);
             },
             0.05f},
    WakeCase{"Torque",
             [](PhysicsWorld& w, const Placed& c, const Placed&) {
               w.addTorque(c.body, {0, 0, 30}, ForceMode::VelocityChange);
             },
             0.01f},
    WakeCase{"Explosion",
             [](PhysicsWorld& w, const Placed&, const Placed&) {
               w.explode(300, {0, 0.8f, 0}, 3);
             },
             0.05f},
    WakeCase{"Velocity",
             [](PhysicsWorld& w, const Placed& c, const Placed&) {
               w.setVelocity(c.body, {0, 3, 0});
             },
             0.05f},
    WakeCase{"TeleportOffTheShelf",
             [](PhysicsWorld& w, const Placed& c, const Placed&) {
               w.setTransform(c.body, {3, 1.25f, 0}, Quat::identity());
             },
             0.5f},
    WakeCase{"TurnedKinematicAndBack",
             [](PhysicsWorld& w, const Placed& c, const Placed&) {
               w.setKinematic(c.body, true);
               w.setKinematic(c.body, false);
               w.setVelocity(c.body, {0, 3, 0});
             },
             0.05f},
    WakeCase{"KinematicBodyMovedIntoIt",
             [](PhysicsWorld& w, const Placed& c, const Placed&) {
               const Vec3 at = w.getTransform(c.body).position;
               BodyDesc d;
               d.type = BodyType::Kinematic;
               d.position = at + Vec3{-0.6f, 0, 0};
               const BodyId pusher = w.createBody(d);
               w.addCollider(pusher, boxCollider(kHalf));
               w.moveKinematic(pusher, at + Vec3{-0.4f, 0, 0}, Quat::identity());
             },
             0.05f},
    WakeCase{"ThrownBodyHitsIt",
             [](PhysicsWorld& w, const Placed& c, const Placed&) {
               BodyDesc d;
               d.type = BodyType::Dynamic;
               d.position = w.getTransform(c.body).position + Vec3{-0.45f, 0, 0};
               d.useGravity = false;
               const BodyId thrown = w.createBody(d);
               w.addCollider(thrown, boxCollider({0.1f, 0.1f, 0.1f}));
               w.setMass(thrown, 3);
               w.setVelocity(thrown, {6, 0, 0});
             },
             0.05f},
    WakeCase{"ItsLayerChangedAndPushed",
             [](PhysicsWorld& w, const Placed& c, const Placed&) {
               w.setColliderLayer(c.collider, 4);
               w.setVelocity(c.body, {0, 3, 0});
             },
             0.05f},
    WakeCase{"GravityTurnedUp",
             [](PhysicsWorld& w, const Placed&, const Placed&) {
               w.setGravity({0, 5, 0});
             },
             0.5f},
    WakeCase{"MovedTowards",
             [](PhysicsWorld& w, const Placed& c, const Placed&) {
               w.moveTowards(c.body, w.getTransform(c.body).position + Vec3{0.8f, 0, 0});
             },
             0.5f}};

std::string wakeCaseName(const ::testing::TestParamInfo<WakeCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(DeepSleep, DeepSleepWake, ::testing::ValuesIn(kWakeCases), wakeCaseName);

// Ignoring the pair a long sleeper rests on lets it fall through at once
// (the call re-judges its pairs, which wakes it round the usual wake).
TEST_F(DeepSleep, ASleeperWhoseShelfIsIgnoredFallsThroughIt) {
  floor();
  Placed shelf = add(BodyType::Static, {0, 0.5f, 0}, box({1, 0.5f, 1}), 3);
  Placed crate = add(BodyType::Dynamic, {0, 1.25f, 0}, box(kHalf), 2);
  run(3 * kSecond);
  ASSERT_TRUE(world.isSleeping(crate.body));
  ASSERT_EQ(world.counters().broadphasePairs, 0);
  world.ignoreCollision(crate.collider, shelf.collider);
  run(1);
  EXPECT_FALSE(world.isSleeping(crate.body));
  run(2 * kSecond);
  EXPECT_LT(world.getTransform(crate.body).position.y, kHalf.y + 0.05f) << "down on the floor";
}

// However a long-sleeping stack is woken, a pair that stays together does
// not part and meet again: game code takes an enter for an impact. A pair
// stays together while neither side is taken away and each body keeps its
// place relative to the other. Two crates stacked on the shelf; the case's
// crate is the top one.
class DeepSleepWakeContacts : public PhysicsFixture, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(DeepSleepWakeContacts, PairsThatStayTogetherSeeNoEvent) {
  Placed ground = floor();
  Placed shelf = add(BodyType::Static, {0, 0.5f, 0}, box({1, 0.5f, 1}), 3);
  Placed low = add(BodyType::Dynamic, {0, 1.25f, 0}, box(kHalf), 4);
  Placed high = add(BodyType::Dynamic, {0, 1.75f, 0}, box(kHalf), 5);
  run(3 * kSecond);
  ASSERT_TRUE(world.isSleeping(low.body));
  ASSERT_TRUE(world.isSleeping(high.body));
  ASSERT_EQ(world.counters().broadphasePairs, 0) << "the stack is out of the step's work";
  ASSERT_TRUE(exits.empty());

  struct Pair {
    const Placed* a;
    const Placed* b;
    const char* name;
    Vec3 rest[3];       // b's centre and two of its axes' ends, in a's frame
    bool still = true;  // both there and never moved against each other
  };
  std::vector<Pair> pairs = {{&ground, &low, "floor-low"},
                             {&ground, &high, "floor-high"},
                             {&shelf, &low, "shelf-low"},
                             {&shelf, &high, "shelf-high"},
                             {&low, &high, "low-high"}};
  auto relative = [&](const Pair& p, Vec3 out[3]) {
    const Pose a = world.getTransform(p.a->body), b = world.getTransform(p.b->body);
    const Quat toA = a.rotation.inverse();
    out[0] = toA * (b.position - a.position);
    out[1] = toA * (b.position + b.rotation * Vec3{kHalf.x, 0, 0} - a.position);
    out[2] = toA * (b.position + b.rotation * Vec3{0, kHalf.y, 0} - a.position);
  };
  for (Pair& p : pairs) relative(p, p.rest);
  auto touching = [&](const Pair& p) {
    return entersOf(p.a->collider, p.b->collider).size() > exitsOf(exits, p.a->collider, p.b->collider);
  };
  for (Pair& p : pairs) p.still = touching(p);
  ASSERT_TRUE(pairs[2].still && pairs[4].still) << "the stack rests on the shelf";

  const size_t entersBefore = enters.size(), exitsBefore = exits.size();
  GetParam().act(world, high, shelf);
  // 0.3 s: the steps right after waking, short of a crate thrown up coming
  // back down or the stack landing on the floor.
  bool woke = false;
  for (int s = 0; s < kSecond * 3 / 10; ++s) {
    run(1);
    woke = woke || (!world.isSleeping(low.body) && !world.isSleeping(high.body));
    for (Pair& p : pairs) {
      if (!p.still) continue;
      if (!world.isAlive(p.a->collider) || !world.isEnabled(p.a->body) || !world.isAlive(p.a->body)) {
        p.still = false;
        continue;
      }
      Vec3 now[3];
      relative(p, now);
      for (int k = 0; k < 3; ++k) p.still = p.still && (now[k] - p.rest[k]).magnitude() < 0.005f;
    }
  }
  EXPECT_TRUE(woke) << "the stack wakes as one";
  size_t checked = 0;
  for (const Pair& p : pairs) {
    if (!p.still) continue;
    ++checked;
    SCOPED_TRACE(p.name);
    auto count = [&](const std::vector<ContactEvent>& list, size_t from) {
      size_t n = 0;
      for (size_t i = from; i < list.size(); ++i)
        n += (list[i].colliderA == p.a->collider && list[i].colliderB == p.b->collider) ||
             (list[i].colliderA == p.b->collider && list[i].colliderB == p.a->collider);
      return n;
    };
    EXPECT_EQ(count(exits, exitsBefore), 0u) << "an exit for a pair that never parted";
    EXPECT_EQ(count(enters, entersBefore), 0u) << "an enter for a pair already touching";
  }
  // Every way of waking leaves at least one pair of the stack as it was:
  // the bottom crate on its shelf, or the two crates falling together.
  EXPECT_GE(checked, 1u);
}

INSTANTIATE_TEST_SUITE_P(DeepSleep, DeepSleepWakeContacts, ::testing::ValuesIn(kWakeCases), wakeCaseName);

// Woken, a long sleeper is the same dynamic body: it falls under gravity and
// lands, meets what it lands on, and falls asleep again.
TEST_F(DeepSleep, AWokenSleeperIsTheSameBodyAgain) {
  Placed ground = floor();
  Placed crate = add(BodyType::Dynamic, {0, 0.25f, 0}, box(kHalf), 2);
  world.setMass(crate.body, 3);
  run(3 * kSecond);
  ASSERT_TRUE(world.isSleeping(crate.body));
  world.setTransform(crate.body, {0, 2.25f, 0}, Quat::identity());
  run(1);
  EXPECT_FALSE(world.isSleeping(crate.body));
  EXPECT_FLOAT_EQ(world.mass(crate.body), 3.0f);
  run(9);  // 0.2 s of free fall: v = g t
  EXPECT_NEAR(world.velocity(crate.body).y, -9.81f * 0.2f, 0.05f);
  run(3 * kSecond);
  EXPECT_NEAR(world.getTransform(crate.body).position.y, 0.25f, 0.02f);
  EXPECT_EQ(entersOf(crate.collider, ground.collider).size(), 2u) << "landed once more";
  EXPECT_TRUE(world.isSleeping(crate.body));
}

// A ball thrown into a long-sleeping stack knocks it over as it would an
// awake one: the whole stack wakes at once, and the hit comes at full speed.
TEST_F(DeepSleep, AThrownBodyKnocksALongSleepingStackOver) {
  floor();
  std::vector<Placed> stack;
  for (int i = 0; i < 3; ++i)
    stack.push_back(add(BodyType::Dynamic, {0, 0.25f + 0.5f * static_cast<float>(i), 0}, box(kHalf), 2 + i));
  run(3 * kSecond);
  for (const Placed& p : stack) ASSERT_TRUE(world.isSleeping(p.body));
  ASSERT_EQ(world.counters().broadphasePairs, 0);
  Placed ball = add(BodyType::Dynamic, {-3, 1.25f, 0}, sphere(0.15f), 9);
  world.setMass(ball.body, 4);
  world.setUseGravity(ball.body, false);
  world.setVelocity(ball.body, {12, 0, 0});
  bool allAwake = false;
  for (int s = 0; s < kSecond && !allAwake; ++s) {
    run(1);
    if (!world.isSleeping(stack[2].body)) {
      allAwake = !world.isSleeping(stack[0].body) && !world.isSleeping(stack[1].body);
      EXPECT_TRUE(allAwake) << "a stack wakes as one";
    }
  }
  run(2 * kSecond);
  auto hit = entersOf(ball.collider, stack[2].collider);
  ASSERT_EQ(hit.size(), 1u);
  EXPECT_NEAR(hit[0].relativeVelocity.magnitude(), 12.0f, 0.5f);
  EXPECT_GT(world.getTransform(stack[2].body).position.x, 0.5f) << "the top crate was knocked off";
}

// A kinematic body standing against a resting crate lets it sleep; moving
// into it, it wakes it and pushes it. To code it never sleeps.
TEST_F(DeepSleep, AnIdleKinematicBodyDoesNotKeepWhatItTouchesAwake) {
  floor();
  Placed crate = add(BodyType::Dynamic, {0, 0.25f, 0}, box(kHalf), 2);
  Placed pusher = add(BodyType::Kinematic, {-0.5f, 0.5f, 0}, box({0.25f, 0.5f, 0.25f}), 3);
  run(3 * kSecond);
  EXPECT_TRUE(world.isSleeping(crate.body));
  EXPECT_FALSE(world.isSleeping(pusher.body));
  EXPECT_FALSE(entersOf(crate.collider, pusher.collider).empty()) << "they do touch";
  const float x = world.getTransform(crate.body).position.x;
  for (int s = 1; s <= kSecond / 2; ++s) {
    world.moveKinematic(pusher.body, {-0.5f + 0.02f * static_cast<float>(s), 0.5f, 0}, Quat::identity());
    run(1);
  }
  EXPECT_GT(world.getTransform(crate.body).position.x, x + 0.3f);
  // Stopped again, it lets the crate fall asleep where it was left.
  run(3 * kSecond);
  EXPECT_TRUE(world.isSleeping(crate.body));
}

// A long sleeper on a kinematic platform falls when the platform leaves,
// teleported or moved.
class DeepSleepPlatform : public PhysicsFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(DeepSleepPlatform, TheSleeperFallsWhenThePlatformLeaves) {
  floor();
  Placed platform = add(BodyType::Kinematic, {0, 1, 0}, box({1, 0.1f, 1}), 3);
  Placed crate = add(BodyType::Dynamic, {0, 1.35f, 0}, box(kHalf), 2);
  run(3 * kSecond);
  ASSERT_TRUE(world.isSleeping(crate.body));
  ASSERT_EQ(world.counters().awakeBodies, 0);
  const Vec3 away{0, 1, 5};
  if (GetParam()) {
    world.setTransform(platform.body, away, Quat::identity());
  } else {
    world.moveKinematic(platform.body, away, Quat::identity());
  }
  run(kSecond);
  EXPECT_NEAR(world.getTransform(crate.body).position.y, 0.25f, 0.05f) << "it fell to the floor";
}

INSTANTIATE_TEST_SUITE_P(DeepSleep, DeepSleepPlatform, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Teleported" : "Moved");
                         });

// Code writes that cannot move a body (damping, CCD) leave it asleep.
TEST_F(DeepSleep, SettingsThatCannotMoveItLeaveItAsleep) {
  floor();
  Placed crate = add(BodyType::Dynamic, {0, 0.25f, 0}, box(kHalf), 2);
  run(3 * kSecond);
  ASSERT_TRUE(world.isSleeping(crate.body));
  world.setDamping(crate.body, 1, 1);
  world.setCcd(crate.body, 0.1f, 0.1f);
  world.freezeRotation(crate.body, true);
  run(1);
  EXPECT_TRUE(world.isSleeping(crate.body));
  EXPECT_EQ(world.counters().broadphasePairs, 0);
}

}  // namespace
}  // namespace engine::physics::test
