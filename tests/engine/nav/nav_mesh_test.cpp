/*
 * Builds navigation meshes from triangles and checks height, nearest-point and path queries on
 * them, along with the input that building refuses. The house tests share one mesh and only query
 * it, so their order does not matter. The others build small floors of their own to isolate one
 * property, such as winding or a landing that cannot be reached. Failures are reported through
 * return values, a partial flag or an error text, and the tests check these next to the results.
 */
#include "engine/nav/nav_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/engine/nav/test_house.h"

namespace engine {
namespace {

using test::houseMesh;
using test::kGroundStart;
using test::kTableTop;
using test::kUpstairsGoal;

class HouseNavMesh : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { mesh_ = houseMesh(); }
  // A fatal failure here skips the test body, so the tests can use the mesh without checking it
  // again.
  void SetUp() override { ASSERT_TRUE(mesh_); }
  static std::shared_ptr<NavMesh> mesh_;
};
std::shared_ptr<NavMesh> HouseNavMesh::mesh_;

// Looks at the footprint only. Height is ignored, so a point above or below the stairs counts as
// well.
bool onStairs(Vec3 p, float margin) {
  return p.x > test::kStairMinX - margin && p.x < test::kStairMaxX + margin &&
         p.z > test::kStairMinZ - margin && p.z < test::kStairMaxZ + margin;
}

TEST_F(HouseNavMesh, CoversBothFloors) {
  Vec3 ground, upstairs;
  ASSERT_TRUE(mesh_->findNearest(kGroundStart, NavMesh::kSnapHalfExtents, &ground));
  ASSERT_TRUE(mesh_->findNearest(kUpstairsGoal, NavMesh::kSnapHalfExtents, &upstairs));
  EXPECT_NEAR(ground.y, 0.0f, 0.15f);
  EXPECT_NEAR(upstairs.y, 3.0f, 0.15f);
  EXPECT_GT(mesh_->polygonCount(), 0);

  // The overlay sees both floors too.
  std::vector<Vec3> tris = mesh_->debugTriangles();
  ASSERT_FALSE(tris.empty());
  // The list holds three vertices per triangle with no index list, so its length must be a
  // multiple of three.
  EXPECT_EQ(tris.size() % 3, 0u);
  bool low = false, high = false;
  for (Vec3 v : tris) {
    low |= std::fabs(v.y) < 0.15f;
    high |= std::fabs(v.y - 3.0f) < 0.15f;
    // The house covers 24 by 16 m around the origin; the extra 0.01 m only absorbs rounding.
    EXPECT_TRUE(v.x >= -12.01f && v.x <= 12.01f && v.z >= -8.01f && v.z <= 8.01f) << v.x << "," << v.z;
  }
  EXPECT_TRUE(low);
  EXPECT_TRUE(high);
}

TEST_F(HouseNavMesh, SampleHeightFindsTheFloorBelow) {
  struct Case {
    const char* what;
    Vec3 probe;
    bool found;
    float y;
    float tolerance;
  };
  // The answer is the first floor surface below the probe. At x 8, z -5 there are floors at 0 and
  // 3: probes at 3.4 and 10 give 3, while one at 1.5 gives 0.
  const Case cases[] = {
      {"ground, probe above it", {-6, 0.5f, -5}, true, 0.0f, 0.15f},
      {"ground, probe on the floor itself", {-6, 0.0f, -5}, true, 0.0f, 0.15f},
      {"first floor", {8, 3.4f, -5}, true, 3.0f, 0.15f},
      {"between floors sees the ground", {8, 1.5f, -5}, true, 0.0f, 0.15f},
      {"high above sees the first floor", {8, 10.0f, -5}, true, 3.0f, 0.15f},
      {"half way up the stairs", {4.1f, 2.0f, 5.6f}, true, 1.6f, 0.3f},
      {"outside the house", {40, 0, 40}, false, 0, 0},
      {"below the house", {-6, -5.0f, -5}, false, 0, 0},
      {"inside the wall", {5, 1.0f, 0}, false, 0, 0},
  };
  for (const Case& c : cases) {
    // An impossible height, so a call that reports success without writing y fails the comparison
    // below.
    float y = -100;
    EXPECT_EQ(mesh_->sampleHeight(c.probe, &y), c.found) << c.what;
    // The height is checked only on success; after a failed call its value is not relied on.
    if (c.found) {
      EXPECT_NEAR(y, c.y, c.tolerance) << c.what;
    }
  }
}

TEST_F(HouseNavMesh, PathGoesThroughTheDoorAndUpTheStairs) {
  std::vector<Vec3> corners;
  // Starts with the opposite of the expected value, so the check passes only if findPath writes
  // the flag.
  bool partial = true;
  ASSERT_TRUE(mesh_->findPath(kGroundStart, kUpstairsGoal, &corners, &partial));
  EXPECT_FALSE(partial);
  // Start, end and at least one turn between them; two corners would mean a straight line through
  // the wall.
  ASSERT_GE(corners.size(), 3u);
  EXPECT_LT(distance(corners.front(), kGroundStart), 0.2f);
  EXPECT_LT(distance(corners.back(), kUpstairsGoal), 0.2f);
  bool door = false, stairs = false;
  float length = 0;
  for (size_t i = 0; i < corners.size(); ++i) {
    // Corners mark only the places where the path turns, not each point along it, so the door area
    // is wider here than a walking agent would need.
    door |= std::fabs(corners[i].x) < 1.0f && std::fabs(corners[i].z) < 1.0f;
    stairs |= onStairs(corners[i], 0.6f);
    // Adds up the segments, beginning with the second corner because the first has none before it.
    if (i) length += distance(corners[i - 1], corners[i]);
  }
  EXPECT_TRUE(door) << "the wall has one door; the path must turn at it";
  EXPECT_TRUE(stairs);
  EXPECT_GT(length, distance(kGroundStart, kUpstairsGoal) + 5.0f);
}

TEST_F(HouseNavMesh, PathToAnUnreachableIslandIsPartial) {
  std::vector<Vec3> corners;
  bool partial = false;
  // A path that stops short still returns true. Callers that need to reach the goal must look at
  // the partial flag too.
  ASSERT_TRUE(mesh_->findPath(kGroundStart, kTableTop, &corners, &partial));
  EXPECT_TRUE(partial);
  ASSERT_FALSE(corners.empty());
  EXPECT_NEAR(corners.back().y, 0.0f, 0.2f) << "ends on the ground beside the table";
}

// A landing with no stairs up to it: the path must stop on the floor below,
// not at the landing's height above it.
TEST(NavMeshPath, PartialPathEndsOnTheFloorItReached) {
  test::TriangleSoup s;
  // The floor's top is at y 0 and spans 8 by 8 m. The landing above it is 6 by 6 m with its top at
  // y 3, so the start at (-3.5, -3.5) is not under the landing.
  s.addBox({-4, -0.2f, -4}, {4, 0, 4}, false);
  s.addBox({-3, 2.8f, -3}, {3, 3.0f, 3}, true);
  std::string error;
  auto mesh = NavMesh::build(s.vertices, s.indices, NavBuildSettings{}, &error);
  ASSERT_TRUE(mesh) << error;
  std::vector<Vec3> corners;
  bool partial = false;
  ASSERT_TRUE(mesh->findPath({-3.5f, 0, -3.5f}, {0, 3, 0}, &corners, &partial));
  EXPECT_TRUE(partial);
  EXPECT_NEAR(corners.back().y, 0.0f, 0.15f);
  // The path gets as close as it can horizontally, which is the floor point straight below the
  // goal at (0, 0).
  EXPECT_LT(std::hypot(corners.back().x, corners.back().z), 0.2f) << "right under the goal";
}

TEST_F(HouseNavMesh, QueriesOffTheMeshFailSafely) {
  Vec3 out;
  // Filled beforehand to show that a failed findPath empties the list, so a caller cannot mistake
  // old corners for a new path.
  std::vector<Vec3> corners{{1, 2, 3}};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(mesh_->findNearest({40, 0, 40}, NavMesh::kSnapHalfExtents, &out));
  EXPECT_FALSE(mesh_->findNearest({0, 10, 0}, NavMesh::kSnapHalfExtents, &out));
  EXPECT_FALSE(mesh_->findNearest({nan, 0, 0}, NavMesh::kSnapHalfExtents, &out));
  // A negative search extent is refused even though the point itself is on the mesh.
  EXPECT_FALSE(mesh_->findNearest(kGroundStart, {-1, 1, 1}, &out));
  EXPECT_FALSE(mesh_->findNearest(kGroundStart, NavMesh::kSnapHalfExtents, nullptr));
  EXPECT_FALSE(mesh_->findPath(kGroundStart, {40, 0, 40}, &corners));
  EXPECT_TRUE(corners.empty());
  EXPECT_FALSE(mesh_->findPath({nan, 0, 0}, kUpstairsGoal, &corners));
  EXPECT_FALSE(mesh_->findPath(kGroundStart, kUpstairsGoal, nullptr));
  EXPECT_FALSE(mesh_->sampleHeight({nan, 0, 0}, nullptr));
}

// A 6 x 6 m floor as a single quad, wound either way, and as a box whose
// top face points down.
TEST(NavMeshBuild, FloorIsWalkableWhicheverWayItIsWound) {
  const std::vector<Vec3> quad = {{-3, 0, -3}, {3, 0, -3}, {3, 0, 3}, {-3, 0, 3}};
  struct Case {
    const char* what;
    std::vector<Vec3> vertices;
    std::vector<int> indices;
  };
  // The two boxes have the same size and differ only in the flag that turns the top face over.
  test::TriangleSoup boxUp, boxDown;
  boxUp.addBox({-3, -0.2f, -3}, {3, 0, 3}, false);
  boxDown.addBox({-3, -0.2f, -3}, {3, 0, 3}, true);
  const Case cases[] = {
      {"quad one way", quad, {0, 2, 1, 0, 3, 2}},
      {"quad the other way", quad, {0, 1, 2, 0, 2, 3}},
      {"box", boxUp.vertices, boxUp.indices},
      {"box, flipped", boxDown.vertices, boxDown.indices},
  };
  for (const Case& c : cases) {
    std::string error;
    auto mesh = NavMesh::build(c.vertices, c.indices, NavBuildSettings{}, &error);
    ASSERT_TRUE(mesh) << c.what << ": " << error;
    Vec3 p;
    EXPECT_TRUE(mesh->findNearest({0, 0, 0}, NavMesh::kSnapHalfExtents, &p)) << c.what;
    // The height must be that of the top at 0 for both boxes, not the underside at -0.2.
    EXPECT_NEAR(p.y, 0.0f, 0.15f) << c.what;
  }
}

TEST(NavMeshBuild, RejectsBadInputWithAReason) {
  // The same quad and winding build a mesh in the test above, so the cases that only change
  // settings are refused because of that setting.
  const std::vector<Vec3> quad = {{-3, 0, -3}, {3, 0, -3}, {3, 0, 3}, {-3, 0, 3}};
  const std::vector<int> quadIdx = {0, 2, 1, 0, 3, 2};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Takes the default settings and changes one field, which keeps each case down to a single
  // cause.
  auto with = [](auto change) {
    NavBuildSettings s;
    change(s);
    return s;
  };
  struct Case {
    const char* what;
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    NavBuildSettings settings;
  };
  // The quad has vertices 0 to 3, so 0, 1, 4 and -1, 2, 3 each hold one bad index and no triangle
  // is left. The 0.5 m strip vanishes once the agent's radius, kept free on both sides, reaches
  // 0.25 m. The far vertex belongs to the second triangle and stretches the bounds to about a
  // million metres.
  const Case cases[] = {
      {"no geometry", {}, {}, {}},
      {"every index out of range", quad, {0, 1, 4, -1, 2, 3}, {}},
      {"NaN vertex", {{nan, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}, {}},
      {"zero cell size", quad, quadIdx, with([](NavBuildSettings& s) { s.cellSize = 0; })},
      {"slope over 89 degrees", quad, quadIdx, with([](NavBuildSettings& s) { s.agentMaxSlope = 95; })},
      {"NaN radius", quad, quadIdx, with([nan](NavBuildSettings& s) { s.agentRadius = nan; })},
      {"too many corners per polygon", quad, quadIdx,
       with([](NavBuildSettings& s) { s.maxVertsPerPoly = 7; })},
      {"only a wall, nothing to stand on",
       {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}},
       {0, 1, 2, 0, 2, 3},
       {}},
      {"floor narrower than the agent",
       {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 6}, {0, 0, 6}},
       {0, 2, 1, 0, 3, 2},
       {}},
      {"stray vertex far away",
       {{-3, 0, -3}, {3, 0, -3}, {3, 0, 3}, {1e6f, 0, 1e6f}},
       {0, 2, 1, 0, 3, 2},
       {}},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(NavMesh::build(c.vertices, c.indices, c.settings, &error), nullptr) << c.what;
    // A null mesh must come with an error text, so the caller can report why the build failed.
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(NavMeshBuild, SkipsTrianglesWithBadIndicesButKeepsTheRest) {
  const std::vector<Vec3> quad = {{-3, 0, -3}, {3, 0, -3}, {3, 0, 3}, {-3, 0, 3}};
  std::string error;
  // The first two triangles form the floor. 0, 1, 99 points past the four vertices and the last 5
  // is left over; both are dropped without failing the build, unlike input where no usable
  // triangle remains.
  auto mesh = NavMesh::build(quad, {0, 2, 1, 0, 3, 2, 0, 1, 99, 5}, NavBuildSettings{}, &error);
  ASSERT_TRUE(mesh) << error;
  Vec3 p;
  // This point lies on the diagonal shared by the two good triangles, away from the outer edge
  // that the agent's radius trims.
  EXPECT_TRUE(mesh->findNearest({2, 0, 2}, NavMesh::kSnapHalfExtents, &p));
}

}  // namespace
}  // namespace engine
