/*
 * Walks agents through a two-floor house and checks what the crowd reports about them: position,
 * velocity, path state and refused calls. The fixture shares one mesh across the suite but makes a
 * fresh crowd for each test, so agents and handles do not carry over. Setting a destination only
 * queues a request; planning and movement happen in update(), which run() calls at a fixed step
 * until a condition holds or time is up. Tests therefore set a goal, run, and then check the
 * result again themselves.
 */
#include "engine/nav/nav_crowd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tests/engine/nav/test_house.h"

namespace engine {
namespace {

using test::kGroundStart;
using test::kUpstairsGoal;

constexpr float kDt = 1.0f / 60.0f;
constexpr Vec3 kSouthEast{6.0f, 0.0f, -5.0f};  // same room as kGroundStart, 12 m east

float horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
float speedOf(Vec3 v) { return std::hypot(v.x, v.z); }

class HouseCrowd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { mesh_ = test::houseMesh(); }
  void SetUp() override {
    ASSERT_TRUE(mesh_);
    crowd_ = NavCrowd::create(mesh_);
    ASSERT_TRUE(crowd_);
  }
  // Steps at 60 Hz until done() or maxSeconds; returns the steps taken.
  int run(
      float maxSeconds, const std::function<bool()>& done = [] { return false; }) {
    // The cast drops the fraction, so rounding in the division can cost one step: one second may
    // give 59 steps instead of 60.
    const int maxSteps = static_cast<int>(maxSeconds / kDt);
    for (int i = 0; i < maxSteps; ++i) {
      crowd_->update(kDt);
      // The condition is asked after the update, so at least one step is taken even if it already
      // held. A result of maxSteps can mean a timeout or success on the last step, so callers must
      // test the condition again.
      if (done()) return i + 1;
    }
    return maxSteps;
  }
  bool arrived(int agent, float within = 0.05f) {
    // The distance alone is not enough: it reads 0 for an agent without a destination, which would
    // pass as arrived. Requiring a finished plan and a path rules that out.
    return !crowd_->pathPending(agent) && crowd_->hasPath(agent) && crowd_->remainingDistance(agent) < within;
  }
  static std::shared_ptr<NavMesh> mesh_;
  std::unique_ptr<NavCrowd> crowd_;
};
std::shared_ptr<NavMesh> HouseCrowd::mesh_;

TEST_F(HouseCrowd, WalksFromTheGroundToTheFirstFloorByTheStairs) {
  int a = crowd_->addAgent(kGroundStart, {});
  ASSERT_GE(a, 0);
  ASSERT_TRUE(crowd_->setDestination(a, kUpstairsGoal));
  // One flag starts true and is cleared by a single bad position; the other starts false and is
  // set by a single good one. Both are updated after each step because the final position says
  // nothing about the route.
  bool leftByStairs = true, passedDoor = false;
  run(60.0f, [&] {
    Vec3 p = crowd_->position(a);
    // Between the floors means on the stairs, nowhere else.
    if (p.y > 0.3f && p.y < 2.7f)
      leftByStairs &= p.x > test::kStairMinX - 0.3f && p.x < test::kStairMaxX + 0.3f &&
                      p.z > test::kStairMinZ - 0.3f && p.z < test::kStairMaxZ + 0.3f;
    // The band around the wall line is 0.3 m deep. At 60 steps a second an agent would have to
    // exceed 18 m/s to cross it between two samples.
    passedDoor |= std::fabs(p.z) < 0.15f && std::fabs(p.x) < 0.6f;
    return arrived(a);
  });
  Vec3 p = crowd_->position(a);
  EXPECT_LT(horizontal(p, kUpstairsGoal), 0.1f);
  EXPECT_NEAR(p.y, 3.0f, 0.15f);
  EXPECT_TRUE(leftByStairs);
  EXPECT_TRUE(passedDoor);
  EXPECT_FALSE(crowd_->partialPath(a));
}

TEST_F(HouseCrowd, RemainingDistanceShrinksToZero) {
  int a = crowd_->addAgent(kGroundStart, {});
  ASSERT_TRUE(crowd_->setDestination(a, kUpstairsGoal));
  EXPECT_GT(crowd_->remainingDistance(a), 0.0f);
  // The real path length is known only after planning, so the baseline is read once the request is
  // no longer pending.
  run(1.0f, [&] { return !crowd_->pathPending(a); });
  ASSERT_FALSE(crowd_->pathPending(a));
  float last = crowd_->remainingDistance(a);
  // Around the wall and up the stairs: longer than the straight line.
  EXPECT_GT(last, distance(crowd_->position(a), kUpstairsGoal) + 3.0f);
  int steps = 0;
  run(60.0f, [&] {
    // Compares samples half a second apart, each with the one before it. The 0.05 m allowance
    // accepts small corrections to the path but not a distance that keeps growing.
    if (++steps % 30 == 0) {
      float d = crowd_->remainingDistance(a);
      EXPECT_LE(d, last + 0.05f) << "after " << steps << " steps";
      last = d;
    }
    return arrived(a);
  });
  EXPECT_LT(crowd_->remainingDistance(a), 0.05f);
}

TEST_F(HouseCrowd, PathIsPendingUntilTheCrowdPlans) {
  int a = crowd_->addAgent(kGroundStart, {});
  EXPECT_FALSE(crowd_->pathPending(a));
  EXPECT_FALSE(crowd_->hasPath(a));
  EXPECT_EQ(crowd_->remainingDistance(a), 0.0f) << "no destination yet";

  // A short hop is planned in one update.
  ASSERT_TRUE(crowd_->setDestination(a, kGroundStart + Vec3{2, 0, 0}));
  // The request is accepted at once but not planned until the next update, so code that reads the
  // path straight after setDestination finds it pending.
  EXPECT_TRUE(crowd_->pathPending(a));
  crowd_->update(kDt);
  EXPECT_FALSE(crowd_->pathPending(a));
  EXPECT_TRUE(crowd_->hasPath(a));

  // A long one may need several (the crowd plans a few hundred nodes per update).
  ASSERT_TRUE(crowd_->setDestination(a, kUpstairsGoal));
  EXPECT_TRUE(crowd_->pathPending(a));
  // A new destination drops the earlier short path immediately; the agent has no path until the
  // new plan is done.
  EXPECT_FALSE(crowd_->hasPath(a));
  int steps = run(1.0f, [&] { return !crowd_->pathPending(a); });
  EXPECT_FALSE(crowd_->pathPending(a));
  EXPECT_LT(steps, 30);
  EXPECT_TRUE(crowd_->hasPath(a));
}

TEST_F(HouseCrowd, StopBrakesAndResumeCarriesOn) {
  NavAgentParams params;
  int a = crowd_->addAgent(kGroundStart, params);
  ASSERT_TRUE(crowd_->setDestination(a, kSouthEast));
  // Long enough to reach full speed, and short enough on a 12 m walk that the agent is not yet
  // slowing down for its goal.
  run(1.5f);
  const float cruising = speedOf(crowd_->velocity(a));
  EXPECT_NEAR(cruising, params.speed, 0.2f);

  crowd_->stop(a);
  EXPECT_TRUE(crowd_->isStopped(a));
  EXPECT_FALSE(crowd_->pathPending(a));
  crowd_->update(kDt);
  const float braking = speedOf(crowd_->velocity(a));
  EXPECT_LT(braking, cruising);
  // One step may take off at most twice the nominal braking. With an acceleration of 6 m/s², for
  // example, the limit is 6 / 60 * 2 = 0.2 m/s.
  EXPECT_GT(braking, cruising - params.acceleration * kDt * 2) << "brakes, does not halt on the spot";
  run(1.0f);
  EXPECT_LT(speedOf(crowd_->velocity(a)), 0.01f);
  const Vec3 rest = crowd_->position(a);
  run(0.5f);
  EXPECT_LT(distance(crowd_->position(a), rest), 0.01f);
  EXPECT_TRUE(crowd_->hasPath(a)) << "the path survives a pause";
  // Enough of the route must be left for the resume below to prove that the agent walks on by the
  // kept path, with no new setDestination call.
  EXPECT_GT(crowd_->remainingDistance(a), 3.0f);

  crowd_->resume(a);
  EXPECT_FALSE(crowd_->isStopped(a));
  run(10.0f, [&] { return arrived(a); });
  EXPECT_LT(horizontal(crowd_->position(a), kSouthEast), 0.1f);
}

TEST_F(HouseCrowd, DestinationSetWhileStoppedWaitsForResume) {
  int a = crowd_->addAgent(kGroundStart, {});
  crowd_->stop(a);
  // Setting a destination does not lift the stop: the call succeeds, yet the agent stays put until
  // resume().
  ASSERT_TRUE(crowd_->setDestination(a, kSouthEast));
  run(1.0f);
  EXPECT_LT(distance(crowd_->position(a), kGroundStart), 0.1f);
  crowd_->resume(a);
  run(10.0f, [&] { return arrived(a); });
  EXPECT_LT(horizontal(crowd_->position(a), kSouthEast), 0.1f);
}

TEST_F(HouseCrowd, TeleportMovesTheAgentAndKeepsItsDestination) {
  int a = crowd_->addAgent(kGroundStart, {});
  int other = crowd_->addAgent(kGroundStart + Vec3{0, 0, 2}, {});
  ASSERT_TRUE(crowd_->setDestination(a, kSouthEast));
  run(1.0f);
  // Free a lower crowd slot first so the crowd's own index changes on re-add.
  crowd_->removeAgent(other);

  const Vec3 there{-6.0f, 0.0f, -2.0f};
  ASSERT_TRUE(crowd_->teleport(a, there));
  EXPECT_LT(horizontal(crowd_->position(a), there), 0.05f);
  // The speed is zero right after the call, with no update in between, so momentum from before the
  // jump is not carried to the new place.
  EXPECT_EQ(speedOf(crowd_->velocity(a)), 0.0f);
  EXPECT_TRUE(crowd_->isValidAgent(a));
  // No destination is set again here; the agent has to reach the old one from its new position.
  run(15.0f, [&] { return arrived(a); });
  EXPECT_LT(horizontal(crowd_->position(a), kSouthEast), 0.1f);

  // Upstairs, then on from there.
  ASSERT_TRUE(crowd_->teleport(a, {8.0f, 3.0f, 5.0f}));
  EXPECT_NEAR(crowd_->position(a).y, 3.0f, 0.15f);
  ASSERT_TRUE(crowd_->setDestination(a, kUpstairsGoal));
  run(15.0f, [&] { return arrived(a); });
  EXPECT_LT(horizontal(crowd_->position(a), kUpstairsGoal), 0.1f);

  // Off the mesh: refused, nothing moves.
  const Vec3 before = crowd_->position(a);
  EXPECT_FALSE(crowd_->teleport(a, {40, 0, 40}));
  // Compared exactly, without a tolerance, because a refused teleport must leave the position
  // untouched.
  EXPECT_EQ(crowd_->position(a), before);
}

TEST_F(HouseCrowd, OffMeshDestinationIsRefused) {
  int a = crowd_->addAgent(kGroundStart, {});
  ASSERT_TRUE(crowd_->setDestination(a, kSouthEast));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // In order: high above the house, far outside it, not a number, and three metres below the
  // ground floor.
  const Vec3 bad[] = {{0, 10, 0}, {40, 0, 40}, {nan, 0, 0}, {-6, -3, -5}};
  for (Vec3 target : bad) {
    EXPECT_FALSE(crowd_->setDestination(a, target)) << target.x << "," << target.y << "," << target.z;
    EXPECT_LT(horizontal(crowd_->destination(a), kSouthEast), 0.05f) << "the old destination stays";
  }
}

TEST_F(HouseCrowd, UnreachableDestinationGivesAPartialPath) {
  int a = crowd_->addAgent(kGroundStart, {});
  // The table top is part of the mesh, so the destination is accepted; it just has no connection
  // to the floor. Acceptance therefore does not promise that the goal can be reached.
  ASSERT_TRUE(crowd_->setDestination(a, test::kTableTop));
  run(20.0f, [&] {
    return !crowd_->pathPending(a) && crowd_->partialPath(a) && speedOf(crowd_->velocity(a)) < 0.01f;
  });
  EXPECT_TRUE(crowd_->partialPath(a));
  EXPECT_NEAR(crowd_->position(a).y, 0.0f, 0.15f);
  EXPECT_LT(horizontal(crowd_->position(a), test::kTableTop), 2.0f) << "waits beside the table";
}

TEST_F(HouseCrowd, BadHandlesAndArgumentsAreSafe) {
  int a = crowd_->addAgent(kGroundStart, {});
  int removed = crowd_->addAgent(kSouthEast, {});
  crowd_->removeAgent(removed);
  EXPECT_EQ(crowd_->agentCount(), 1);
  // Covers a negative handle, a freed one, the first value past the limit and a huge one. Each
  // reads as a stopped agent at the origin with no path.
  for (int bad : {-1, removed, NavCrowd::kMaxAgents, 1 << 30}) {
    EXPECT_FALSE(crowd_->isValidAgent(bad));
    EXPECT_EQ(crowd_->position(bad), Vec3{});
    EXPECT_EQ(crowd_->velocity(bad), Vec3{});
    EXPECT_FALSE(crowd_->setDestination(bad, kSouthEast));
    EXPECT_FALSE(crowd_->teleport(bad, kSouthEast));
    EXPECT_FALSE(crowd_->pathPending(bad));
    EXPECT_FALSE(crowd_->hasPath(bad));
    EXPECT_TRUE(crowd_->isStopped(bad));
    EXPECT_EQ(crowd_->remainingDistance(bad), 0.0f);
    // These calls return nothing to check. They must simply come back without harm, and the checks
    // on agent a further down show that it was not affected.
    crowd_->stop(bad);
    crowd_->resume(bad);
    crowd_->setSpeed(bad, 1.0f);
    crowd_->removeAgent(bad);
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  crowd_->setSpeed(a, nan);
  crowd_->setSpeed(a, -1.0f);
  // Both bad speeds were ignored rather than clamped, so the default is still in place.
  EXPECT_EQ(crowd_->params(a).speed, NavAgentParams{}.speed);
  // A NaN or negative time step must not move the agent or spoil its position.
  crowd_->update(nan);
  crowd_->update(-1.0f);
  EXPECT_LT(distance(crowd_->position(a), kGroundStart), 0.1f);

  NavAgentParams tiny;
  tiny.radius = 0;
  EXPECT_EQ(crowd_->addAgent(kGroundStart, tiny), -1);
  EXPECT_EQ(crowd_->addAgent({40, 0, 40}, {}), -1) << "off the mesh";
  EXPECT_EQ(NavCrowd::create(nullptr), nullptr);
  EXPECT_EQ(NavCrowd::create(mesh_, 0), nullptr);
  EXPECT_EQ(NavCrowd::create(mesh_, NavCrowd::kMaxAgents + 1), nullptr);
}

TEST_F(HouseCrowd, FullCrowdRefusesMoreAgents) {
  // A separate crowd with room for two, so the limit is reached with a few agents.
  auto small = NavCrowd::create(mesh_, 2);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->addAgent(kGroundStart, {}), 0);
  EXPECT_EQ(small->addAgent(kSouthEast, {}), 1);
  EXPECT_EQ(small->addAgent(kGroundStart + Vec3{1, 0, 0}, {}), -1);
  small->removeAgent(0);
  // Because handles are reused, one kept after removeAgent() can later name a different agent.
  // Callers must drop it on removal.
  EXPECT_EQ(small->addAgent(kGroundStart + Vec3{1, 0, 0}, {}), 0) << "a freed handle is reused";
}

TEST_F(HouseCrowd, SetSpeedChangesHowFastItWalks) {
  int a = crowd_->addAgent(kGroundStart, {});
  crowd_->setSpeed(a, 1.0f);
  ASSERT_TRUE(crowd_->setDestination(a, kSouthEast));
  // At 1 m/s the 12 m walk takes about 12 seconds, so after two the agent is up to speed and far
  // from braking.
  run(2.0f);
  EXPECT_NEAR(speedOf(crowd_->velocity(a)), 1.0f, 0.05f);
  EXPECT_NEAR(speedOf(crowd_->desiredVelocity(a)), 1.0f, 0.05f);
}

TEST_F(HouseCrowd, AgentsWithAvoidanceGetPastEachOther) {
  NavAgentParams p;
  p.avoidance = true;
  // Both walk the same line in opposite directions, starting 8 m apart, so without avoidance they
  // would meet head-on.
  const Vec3 west{-4.0f, 0.0f, -5.0f}, east{4.0f, 0.0f, -5.0f};
  int a = crowd_->addAgent(west, p);
  int b = crowd_->addAgent(east, p);
  ASSERT_TRUE(crowd_->setDestination(a, east));
  ASSERT_TRUE(crowd_->setDestination(b, west));
  float closest = 100;
  run(15.0f, [&] {
    // The nearest approach lasts only a moment, so it is tracked on each step.
    closest = std::min(closest, horizontal(crowd_->position(a), crowd_->position(b)));
    return arrived(a, 0.1f) && arrived(b, 0.1f);
  });
  EXPECT_LT(horizontal(crowd_->position(a), east), 0.15f);
  EXPECT_LT(horizontal(crowd_->position(b), west), 0.15f);
  // Allows the two circles to overlap by a fifth. With a radius of 0.3 m, the centres must stay
  // more than 0.48 m apart.
  EXPECT_GT(closest, 2 * p.radius * 0.8f) << "they stepped aside rather than through each other";
}

}  // namespace
}  // namespace engine
