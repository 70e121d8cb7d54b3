/*
 * Drives navigation agents through a two-floor house of boxes and checks what game code sees of
 * them: position, facing, velocity and remaining distance. A test first builds its scene inside
 * the load() callback, then asks for a destination and advances the world with tick(), run() or
 * runUntil(). A request is answered during a later tick, so path results are read after at least
 * one frame. Other tests cover scenes that yield no mesh, direct mesh queries, rebuilding under a
 * walking agent, and the cache file that lets a second load skip the build.
 */
#include "engine/nav/nav_agent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/core/registry.h"
#include "tests/engine/nav/nav_scene_fixture.h"

namespace engine::test {
namespace {

namespace fs = std::filesystem;

// Room-local points (feet on the floor).
constexpr Vec3 kSouthEast{6.0f, 0.0f, -5.0f};  // same room as kGroundStart, 12 m east
// 3 m east of kGroundStart on the same z, a straight walk of known length.
constexpr Vec3 kSouthNear{-3.0f, 0.0f, -5.0f};

class NavAgentTest : public NavScene {
 protected:
  // The collider house with one agent at kGroundStart.
  void loadHouse(const std::string& cachePath = "") {
    // The callback runs within load(), so agent is set before the checks below use it. The cache
    // tests pass a scene path; the others take the default.
    load(
        [this] {
          buildBoxHouse();
          agent = makeAgent(kGroundStart, "GrandPa");
        },
        cachePath);
    ASSERT_TRUE(Navigation::ready());
    ASSERT_TRUE(agent->isOnNavMesh());
  }
  // Reads the transform, which is what game code sees, and not the crowd's own idea of where the
  // agent is.
  Vec3 feet() const { return agent->transform()->position(); }
  // Assigned inside the load callbacks, so it is null until a test has loaded a scene.
  NavMeshAgent* agent = nullptr;
};

TEST_F(NavAgentTest, WalksUpTheStairsWithItsFeetOnTheFloor) {
  loadHouse();
  World::get().tick(kFrame);
  EXPECT_NEAR(feet().y, 0.0f, 0.03f);  // placed on the floor, not on the mesh above it

  ASSERT_TRUE(agent->SetDestination(kUpstairsGoal));
  // Both flags gather over the whole walk, so a single bad frame fails the test even if the agent
  // ends in the right place.
  bool offStairsInTheAir = false, facedItsWay = true;
  int frames = 0;
  ASSERT_TRUE(runUntil(60, [&] {
    Vec3 p = feet();
    // Only heights clearly between the floors at 0 and 3 count, where the stairs are the one thing
    // to stand on. The 0.3 m on either side allows for walking along the edge.
    if (p.y > 0.3f && p.y < 2.7f) offStairsInTheAir |= p.x < kStairMinX - 0.3f || p.x > kStairMaxX + 0.3f;
    // Once under way it looks where it walks (angularSpeed 360°/s turns any corner in half a second).
    Vec3 v = agent->velocity();
    // ++frames stands first so that it counts each frame whatever the other conditions say. The
    // first frame that can be checked is 90, the first multiple of 30 above 60. The speed test
    // also keeps the division below away from zero.
    if (++frames % 30 == 0 && flatSpeed(v) > 1.0f && frames > 60) {
      Vec3 f = agent->transform()->forward();
      // The dot product over the speed is the cosine of the angle between facing and travel; above
      // 0.7 means within about 45 degrees.
      facedItsWay &= (f.x * v.x + f.z * v.z) / flatSpeed(v) > 0.7f;
    }
    return arrived(agent);
  }));
  EXPECT_LT(horizontal(feet(), kUpstairsGoal), 0.15f);
  EXPECT_NEAR(feet().y, 3.0f, 0.03f);
  EXPECT_FALSE(offStairsInTheAir);
  EXPECT_TRUE(facedItsWay);
}

TEST_F(NavAgentTest, PathIsPendingUntilTheNextFrame) {
  loadHouse();
  EXPECT_FALSE(agent->pathPending());
  EXPECT_FALSE(agent->hasPath());
  ASSERT_TRUE(agent->SetDestination(kSouthNear));
  EXPECT_TRUE(agent->pathPending());
  World::get().tick(kFrame);
  EXPECT_FALSE(agent->pathPending());
  EXPECT_TRUE(agent->hasPath());
  // From x = -6 to x = -3 is 3 m; the slack covers the first frame's step and snapping to the
  // mesh.
  EXPECT_NEAR(agent->remainingDistance(), 3.0f, 0.2f);
  EXPECT_LT(horizontal(agent->destination(), kSouthNear), 0.05f);
}

TEST_F(NavAgentTest, FacesEastWhenWalkingEast) {
  loadHouse();
  ASSERT_TRUE(agent->SetDestination(kSouthEast));
  run(2.0f);
  Vec3 f = agent->transform()->forward();
  EXPECT_GT(f.x, 0.99f);
  // Yaw runs from +z towards +x, so facing +x reads 90.
  EXPECT_NEAR(agent->transform()->eulerAngles().y, 90.0f, 2.0f);
}

TEST_F(NavAgentTest, TurnsNoFasterThanItsAngularSpeed) {
  loadHouse();
  agent->angularSpeed = 30;  // a quarter turn takes 3 s
  ASSERT_TRUE(agent->SetDestination(kSouthEast));
  run(1.0f);
  float yaw = agent->transform()->eulerAngles().y;
  // One second at 30 degrees per second gives about 30. The lower bound forgives a slow start, the
  // upper one only about a frame's extra turn.
  EXPECT_GT(yaw, 20.0f);
  EXPECT_LT(yaw, 31.0f);
}

TEST_F(NavAgentTest, StoppingBrakesToRestAndResumingWalksOn) {
  loadHouse();
  ASSERT_TRUE(agent->SetDestination(kSouthEast));
  run(1.5f);
  // The agent must be at full speed first, or the braking checks below would prove nothing.
  ASSERT_NEAR(flatSpeed(agent->velocity()), agent->speed, 0.2f);

  agent->setStopped(true);
  EXPECT_TRUE(agent->isStopped());
  World::get().tick(kFrame);
  float first = flatSpeed(agent->velocity());
  EXPECT_GT(first, 1.0f);  // brakes at its acceleration, does not freeze
  EXPECT_LT(first, agent->speed);
  ASSERT_TRUE(runUntil(2.0f, [&] { return flatSpeed(agent->velocity()) < 1e-3f; }));
  Vec3 rest = feet();
  run(1.0f);
  EXPECT_LT(horizontal(feet(), rest), 1e-3f);
  EXPECT_GT(agent->remainingDistance(), 1.0f);  // still knows where it was going

  agent->setStopped(false);
  // No new SetDestination: resuming has to use the destination kept through the stop.
  EXPECT_TRUE(runUntil(10, [&] { return arrived(agent); }));
  EXPECT_LT(horizontal(feet(), kSouthEast), 0.15f);
}

TEST_F(NavAgentTest, SpeedIsReadEveryFrame) {
  loadHouse();
  ASSERT_TRUE(agent->SetDestination(kSouthEast));
  // Set after the request and changed again mid-walk, so a speed copied once when the path was
  // asked for would fail.
  agent->speed = 1.0f;
  run(1.5f);
  EXPECT_NEAR(flatSpeed(agent->velocity()), 1.0f, 0.05f);
  agent->speed = 2.5f;
  run(1.0f);
  EXPECT_NEAR(flatSpeed(agent->velocity()), 2.5f, 0.1f);
}

TEST_F(NavAgentTest, WalksOnFromWhereGameCodeMovedIt) {
  loadHouse();
  ASSERT_TRUE(agent->SetDestination(kSouthEast));
  run(1.0f);
  // A push back by water, from Update.
  const Vec3 pushed{-8.0f, 0.0f, -3.0f};
  agent->transform()->setPosition(pushed);
  World::get().tick(kFrame);
  // One frame's travel plus 5 cm: the agent may step on from the new place but must not snap back
  // to its old one.
  EXPECT_LT(horizontal(feet(), pushed), agent->speed * kFrame + 0.05f);
  EXPECT_NEAR(feet().y, 0.0f, 0.03f);
  // From the pushed point the goal is 14 m east and 2 m south, about 14.1 m, so more than 13.6 m
  // must remain. The whole walk from the start was only 12 m, so a distance left over from the old
  // path fails.
  EXPECT_GT(agent->remainingDistance(), horizontal(pushed, kSouthEast) - 0.5f);
  EXPECT_TRUE(runUntil(10, [&] { return arrived(agent); }));
  EXPECT_LT(horizontal(feet(), kSouthEast), 0.15f);
}

TEST_F(NavAgentTest, WarpKeepsTheDestinationAndResetPathDropsIt) {
  loadHouse();
  ASSERT_TRUE(agent->SetDestination(kSouthEast));
  run(0.5f);
  agent->Warp({-5.0f, 0.0f, 5.0f});  // the north room
  EXPECT_LT(horizontal(feet(), {-5.0f, 0.0f, 5.0f}), 0.05f);
  EXPECT_LT(horizontal(agent->destination(), kSouthEast), 0.05f);
  run(0.5f);
  // The straight line from the north room to the goal is already about 14.9 m, so half a second of
  // walking leaves well over 10.
  EXPECT_GT(agent->remainingDistance(), 10.0f);  // back through the door

  agent->ResetPath();
  EXPECT_FALSE(agent->hasPath());
  EXPECT_FLOAT_EQ(agent->remainingDistance(), 0.0f);
  Vec3 here = feet();
  run(0.5f);
  EXPECT_LT(horizontal(feet(), here), 1e-3f);
  EXPECT_TRUE(agent->isOnNavMesh());
}

TEST_F(NavAgentTest, NothingMovesAtTimeScaleZero) {
  loadHouse();
  ASSERT_TRUE(agent->SetDestination(kSouthEast));
  run(0.5f);
  const Vec3 before = feet();
  const Quat turned = agent->transform()->rotation();
  Time::timeScale = 0;
  run(1.0f);
  // Exact equality, with no tolerance: a paused agent must not drift at all.
  EXPECT_EQ(feet(), before);
  EXPECT_EQ(agent->transform()->rotation(), turned);
  // timeScale is global, so it has to go back to 1 before the walk can go on. The checks above are
  // EXPECTs, so a failure there still reaches this line.
  Time::timeScale = 1;
  run(0.5f);
  EXPECT_GT(horizontal(feet(), before), 0.5f);
}

TEST_F(NavAgentTest, HoldsInsideItsStoppingDistance) {
  loadHouse();
  agent->stoppingDistance = 2.0f;
  ASSERT_TRUE(agent->SetDestination(kSouthEast));
  // Velocity is also zero before the first tick, while the path is pending. Without the
  // pathPending test the wait would end before the walk began.
  ASSERT_TRUE(runUntil(10, [&] { return !agent->pathPending() && flatSpeed(agent->velocity()) < 1e-3f; }));
  run(1.0f);
  EXPECT_LE(agent->remainingDistance(), 2.0f);
  // The lower bound shows that it stopped at the edge of the 2 m ring and did not walk on to the
  // goal.
  EXPECT_GT(agent->remainingDistance(), 1.0f);
  EXPECT_FALSE(agent->isStopped());  // arriving is not being stopped by game code
  // A new destination walks again.
  ASSERT_TRUE(agent->SetDestination(kGroundStart));
  run(1.0f);
  EXPECT_GT(flatSpeed(agent->velocity()), 1.0f);
}

TEST_F(NavAgentTest, DestroyedAndDisabledAgentsLeaveTheCrowd) {
  NavMeshAgent* other = nullptr;
  load([&] {
    buildBoxHouse();
    agent = makeAgent(kGroundStart, "GrandPa");
    other = makeAgent(kSouthNear, "Cat");
  });
  ASSERT_EQ(nav().crowd()->agentCount(), 2);
  ASSERT_TRUE(agent->SetDestination(kSouthEast));
  ASSERT_TRUE(other->SetDestination(kGroundStart));
  run(0.2f);

  Destroy(other->gameObject());
  // Destroy is checked after a tick, whereas setEnabled(false) below must leave the crowd at once,
  // with no tick between.
  World::get().tick(kFrame);
  EXPECT_EQ(nav().crowd()->agentCount(), 1);
  EXPECT_EQ(nav().agentCount(), 1);
  EXPECT_TRUE(runUntil(10, [&] { return arrived(agent); }));

  agent->setEnabled(false);
  EXPECT_EQ(nav().crowd()->agentCount(), 0);
  EXPECT_FALSE(agent->isOnNavMesh());
  // Moved while out of the crowd. It had arrived at kSouthEast, 9 m away, so rejoining at a
  // remembered place would show in the distance check after the tick.
  agent->transform()->setPosition(kSouthNear);
  agent->setEnabled(true);  // joins again where its object stands
  EXPECT_EQ(nav().crowd()->agentCount(), 1);
  World::get().tick(kFrame);
  EXPECT_LT(horizontal(feet(), kSouthNear), 0.05f);
}

TEST_F(NavAgentTest, AnAgentMadeAfterTheLoadJoinsAtOnce) {
  loadHouse();
  GameObject* copy = Instantiate(agent->gameObject(), kSouthNear, Quat{});
  auto* a = copy->GetComponent<NavMeshAgent>();
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->isOnNavMesh());
  // The copy needs a crowd slot of its own; sharing the original's index would make both
  // components drive one agent.
  EXPECT_NE(a->nativeIndex, agent->nativeIndex);
  EXPECT_TRUE(a->SetDestination(kSouthEast));
  EXPECT_TRUE(runUntil(10, [&] { return arrived(a); }));
}

TEST_F(NavAgentTest, ASceneWithoutStaticGeometryHasNoMeshAndAgentsStayPut) {
  // Made before load() so that it catches the messages logged during the load.
  LogLines log;
  load([&] {
    agent = makeAgent({1, 0, 1});
    agent->gameObject()->AddComponent<StaticBox>()->setEnabled(false);  // publishes nothing
  });
  EXPECT_FALSE(Navigation::ready());
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_EQ(log.count("no static geometry"), 1);
  EXPECT_FALSE(agent->SetDestination({3, 0, 3}));
  EXPECT_FALSE(agent->SetDestination({3, 0, 3}));
  // Two refused requests, one line: the warning is not repeated for each call.
  EXPECT_EQ(log.count("not on a navigation mesh"), 1);
  run(0.5f);
  EXPECT_EQ(feet(), (Vec3{1, 0, 1}));
  EXPECT_FALSE(agent->pathPending());
  EXPECT_FLOAT_EQ(agent->remainingDistance(), 0.0f);
  Vec3 onMesh;
  EXPECT_FALSE(Navigation::SamplePosition({1, 0, 1}, &onMesh, 2.0f));
}

TEST_F(NavAgentTest, ASceneWithNothingWalkableHasNoMeshAndAgentsStayPut) {
  LogLines log;
  load([&] {
    makeBox("Pillar", {-0.1f, 0, -0.1f}, {0.1f, 2, 0.1f});  // its top is narrower than an agent
    agent = makeAgent({1, 0, 1});
  });
  EXPECT_FALSE(Navigation::ready());
  // Here static geometry exists, so the failure comes from the build itself and has a different
  // message from the scene with none.
  EXPECT_EQ(log.count("could not build the navigation mesh"), 1);
  EXPECT_FALSE(agent->SetDestination({3, 0, 3}));
  run(0.2f);
  EXPECT_EQ(feet(), (Vec3{1, 0, 1}));
}

TEST_F(NavAgentTest, SamplePositionFindsTheFloorWithinReach) {
  loadHouse();
  Vec3 p;
  ASSERT_TRUE(Navigation::SamplePosition({-6, 0.4f, -5}, &p, 1.0f));
  EXPECT_LT(horizontal(p, {-6, 0, -5}), 0.05f);
  // Looser than the 0.03 allowed for feet, because the result lies on the mesh, which can sit
  // slightly above the floor.
  EXPECT_NEAR(p.y, 0.0f, 0.1f);
  EXPECT_FALSE(Navigation::SamplePosition({-6, 1.5f, -5}, &p, 1.0f));  // too high above it
  EXPECT_FALSE(Navigation::SamplePosition({40, 0, 40}, &p, 1.0f));     // outside the house
}

TEST_F(NavAgentTest, CalculatePathLeadsUpstairsAndTellsAWayCutShort) {
  std::vector<Vec3> corners;
  // Starts true so that the false below proves the failed call wrote to it.
  bool partial = true;
  EXPECT_FALSE(Navigation::CalculatePath({1, 0, 1}, kUpstairsGoal, &corners, &partial));  // no mesh yet
  EXPECT_FALSE(partial);
  loadHouse();
  ASSERT_TRUE(Navigation::CalculatePath({-6, 0, -5}, kUpstairsGoal, &corners, &partial));
  EXPECT_FALSE(partial);
  // Start, end and at least one turn between them; a straight line would give two.
  ASSERT_GE(corners.size(), 3u);  // round the wall and up the stairs
  EXPECT_LT(horizontal(corners.front(), {-6, 0, -5}), 0.05f);
  EXPECT_LT(horizontal(corners.back(), kUpstairsGoal), 0.05f);
  EXPECT_NEAR(corners.back().y, kUpstairsGoal.y, 0.1f);
  // The door shut: the way ends short of the goal, and says so.
  makeBox("Door", {-0.6f, 0, -0.1f}, {0.6f, 2.8f, 0.1f});
  // A box added after the load changes no path until the mesh is rebuilt.
  ASSERT_TRUE(Navigation::Rebuild());
  // A path cut short still returns true, so callers must read the flag to tell it from a complete
  // one.
  ASSERT_TRUE(Navigation::CalculatePath({-6, 0, -5}, kUpstairsGoal, &corners, &partial));
  EXPECT_TRUE(partial);
  EXPECT_NEAR(corners.back().y, 0, 0.1f);  // the nearest it gets is the ground floor under the goal
  EXPECT_FALSE(Navigation::CalculatePath({-6, 0, -5}, kUpstairsGoal, nullptr, &partial));
}

TEST_F(NavAgentTest, RebuildSeesNewGeometryAndKeepsAgentsGoing) {
  loadHouse();
  ASSERT_TRUE(agent->SetDestination(kUpstairsGoal));
  run(0.5f);
  // Close the door: upstairs is now out of reach.
  makeBox("Door", {-0.6f, 0, -0.1f}, {0.6f, 2.8f, 0.1f});
  ASSERT_TRUE(Navigation::Rebuild());
  // One build from the load and one from Rebuild().
  EXPECT_EQ(nav().counters().builds, 2);
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_LT(horizontal(agent->destination(), kUpstairsGoal), 0.05f);
  run(20.0f);
  // The door stands at z = 0, so a negative z means it was not passed; the next check shows the
  // agent did leave its start.
  EXPECT_LT(feet().z, 0.0f);  // still in the south room
  EXPECT_GT(horizontal(feet(), kGroundStart), 1.0f);
}

TEST_F(NavAgentTest, RegistersItsFieldsOnce) {
  registerNavComponents();
  const TypeInfo* t = registry().find("NavMeshAgent");
  ASSERT_NE(t, nullptr);
  for (const char* f : {"speed", "acceleration", "angularSpeed", "stoppingDistance", "radius", "height",
                        "updateRotation", "updatePosition"})
    EXPECT_NE(t->findField(f), nullptr) << f;
  // Equals the number of names looked up above, so a field registered twice or one missing from
  // the list fails here although each lookup succeeds.
  EXPECT_EQ(t->fields.size(), 8u);
}

// ---- the cache beside the scene file ------------------------------------------

class NavCacheTest : public NavAgentTest {
 protected:
  void SetUp() override {
    NavAgentTest::SetUp();
    // Process id and test name keep test runs side by side from sharing a folder; a leftover one
    // of the same name is cleared first.
    dir = fs::temp_directory_path() / ("nh_nav_cache_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    scene = (dir / "scenes" / "house.json").string();
    cache = (dir / "scenes" / "house.navcache").string();
  }
  void TearDown() override {
    NavAgentTest::TearDown();
    std::error_code ec;
    // The error_code overload reports a failed delete instead of throwing out of TearDown.
    fs::remove_all(dir, ec);
  }
  fs::path dir;
  std::string scene, cache;
};

TEST_F(NavCacheTest, IsWrittenOnceAndReusedUntilTheGeometryChanges) {
  // Same folder and stem as the scene, with .json replaced by .navcache.
  EXPECT_EQ(navCachePathFor(scene), cache);
  loadHouse(scene);
  EXPECT_EQ(nav().counters().builds, 1);
  EXPECT_EQ(nav().counters().cacheSaves, 1);
  ASSERT_TRUE(fs::exists(cache));
  const int polygons = nav().mesh()->polygonCount();

  // Cleared so that the counts below belong to the second load alone.
  nav().resetCounters();
  loadHouse(scene);
  EXPECT_EQ(nav().counters().builds, 0);
  EXPECT_EQ(nav().counters().cacheLoads, 1);
  EXPECT_EQ(nav().mesh()->polygonCount(), polygons);
  ASSERT_TRUE(agent->SetDestination(kUpstairsGoal));  // the cached mesh still has the stairs
  EXPECT_TRUE(runUntil(60, [&] { return arrived(agent); }));

  // Moving a box changes the hash: built again and the cache rewritten.
  nav().resetCounters();
  load(
      [this] {
        buildBoxHouse();
        makeBox("Sofa", {-5, 0, -7}, {-3, 0.5f, -6});
        agent = makeAgent(kGroundStart, "GrandPa");
      },
      scene);
  EXPECT_EQ(nav().counters().builds, 1);
  EXPECT_EQ(nav().counters().cacheSaves, 1);
}

TEST_F(NavCacheTest, ADamagedCacheIsRebuiltAndReplaced) {
  {
    // The enclosing block closes the stream, so the bytes are on disk before the load reads them.
    std::ofstream out(cache, std::ios::binary);
    out << "not a navigation mesh at all";
  }
  loadHouse(scene);
  EXPECT_EQ(nav().counters().builds, 1);
  EXPECT_EQ(nav().counters().cacheSaves, 1);
  // The junk text is 28 bytes, so a file of over 100 must be a new one.
  EXPECT_GT(fs::file_size(cache), 100u);
}

TEST_F(NavCacheTest, AnUnwritableFolderDoesNotFailTheLoad) {
  LogLines log;
  // A folder that cannot be written to (tests may run as root, where a
  // read-only mode does not stop writes; a missing folder always does).
  const std::string nowhere = (dir / "missing" / "house.json").string();
  // SetUp creates only the scenes folder, so this one does not exist.
  loadHouse(nowhere);
  EXPECT_EQ(nav().counters().builds, 1);
  EXPECT_EQ(nav().counters().cacheSaves, 0);
  EXPECT_EQ(log.count("going on without a navigation cache"), 1);
  ASSERT_TRUE(agent->SetDestination(kSouthEast));
  EXPECT_TRUE(runUntil(10, [&] { return arrived(agent); }));
}

TEST_F(NavCacheTest, RebuildLeavesTheCacheAlone) {
  loadHouse(scene);
  const auto written = fs::last_write_time(cache);
  makeBox("Sofa", {-5, 0, -7}, {-3, 0.5f, -6});
  ASSERT_TRUE(Navigation::Rebuild());
  // The one save is from the load. The file time below would also reveal a write that the counter
  // missed.
  EXPECT_EQ(nav().counters().cacheSaves, 1);
  EXPECT_EQ(fs::last_write_time(cache), written);
}

}  // namespace
}  // namespace engine::test
