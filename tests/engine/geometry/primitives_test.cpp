/*
 * Checks the generated shapes and the mesh operations they rely on. A table describes each shape
 * with a function that builds it, its expected bounds and, for closed ones, its volume; the
 * parameterized tests run over that table. The first group covers attributes, bounds and winding
 * for the whole table, while the second covers watertightness and volume for the closed shapes
 * alone. Plain tests then cover facing, clamped segment counts, validation messages, appending and
 * smooth normals, using the quad and the cube as known input.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <tuple>

#include "engine/geometry/primitives.h"

namespace engine {
namespace {

// One row of the shape table. make is a function, so the mesh is built inside the running test and
// not while the tests are being registered. min and max are the exact bounds expected, and volume
// is not read for open shapes.
struct PrimitiveCase {
  const char* name;
  std::function<MeshData()> make;
  bool closed;
  float volume;  ///< cubic metres, closed shapes only
  Vec3 min, max;
};

// GoogleTest finds this by its name and argument type. Without it, a failure would print the
// parameter as raw bytes.
void PrintTo(const PrimitiveCase& c, std::ostream* os) { *os << c.name; }

// Positions welded to 0.1 mm so seams and split normals count as one vertex.
using Key = std::tuple<long, long, long>;
// Rounds each coordinate to a whole number of 0.1 mm steps, which makes it usable as a map key.
// For example, 0.5 and 0.50001 become 5000 and 5000.1 and both round to 5000.
Key weld(Vec3 p) { return {std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)}; }

class PrimitivesTest : public ::testing::TestWithParam<PrimitiveCase> {};
// A separate fixture so that the closed shapes can be given to it on their own. An open surface
// has edges without a partner and would fail the watertight test.
class ClosedPrimitivesTest : public PrimitivesTest {};

TEST_P(PrimitivesTest, AttributesAreConsistent) {
  const MeshData m = GetParam().make();
  EXPECT_EQ(validateMesh(m), "");
  // Both sizes must match before the loop, which uses one index for all three arrays.
  ASSERT_EQ(m.normals.size(), m.positions.size());
  ASSERT_EQ(m.uvs.size(), m.positions.size());
  for (size_t i = 0; i < m.positions.size(); ++i) {
    EXPECT_NEAR(m.normals[i].magnitude(), 1.0f, 1e-4f) << "vertex " << i;
    EXPECT_GE(m.uvs[i].x, 0.0f);
    EXPECT_LE(m.uvs[i].x, 1.0f);
    EXPECT_GE(m.uvs[i].y, 0.0f);
    EXPECT_LE(m.uvs[i].y, 1.0f);
  }
  Bounds b = m.bounds();
  const Vec3 lo = GetParam().min, hi = GetParam().max;
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(b.min[a], lo[a], 1e-4f) << "axis " << a;
    EXPECT_NEAR(b.max[a], hi[a], 1e-4f) << "axis " << a;
  }
}

// Triangles wind clockwise seen from outside: cross(b - a, c - a) follows
// the vertex normals. A flipped triangle would be culled by the renderer.
TEST_P(PrimitivesTest, WindingAgreesWithNormalsAndNothingIsDegenerate) {
  const MeshData m = GetParam().make();
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
    // The length of this cross product is twice the triangle's area, so a length near zero means
    // that corners coincide or lie on one line.
    Vec3 face = cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    ASSERT_GT(face.magnitude(), 1e-7f) << "degenerate triangle " << t / 3;
    // The sum is not normalized because just the sign of the dot product is used.
    Vec3 n = m.normals[a] + m.normals[b] + m.normals[c];
    EXPECT_GT(dot(face, n), 0.0f) << "triangle " << t / 3 << " winds against its normals";
  }
}

TEST_P(ClosedPrimitivesTest, WatertightWithOutwardNormals) {
  const PrimitiveCase& pc = GetParam();
  const MeshData m = pc.make();
  // Every directed edge must be matched by exactly one edge going back.
  std::map<std::pair<Key, Key>, int> edges;
  for (size_t t = 0; t < m.indices.size(); t += 3)
    for (int k = 0; k < 3; ++k) {
      // The remainder closes the loop, giving the edges 0-1, 1-2 and 2-0. Welded positions are
      // compared and not indices, since vertices split for normals or uvs would make a closed
      // shape look open.
      Key from = weld(m.positions[m.indices[t + k]]), to = weld(m.positions[m.indices[t + (k + 1) % 3]]);
      ++edges[{from, to}];
    }
  for (const auto& [edge, count] : edges) {
    // The same direction twice means a doubled triangle or a neighbour that winds the wrong way.
    // An edge whose reverse is absent borders a hole.
    ASSERT_EQ(count, 1) << "edge used twice in the same direction";
    auto back = edges.find({edge.second, edge.first});
    ASSERT_NE(back, edges.end()) << "open edge";
  }
  // Divergence theorem: positive only when the winding faces outward.
  double volume = 0;
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    // The signed volume of the tetrahedron between the origin and the triangle. In a closed mesh
    // the parts outside the shape cancel out, so the sum does not depend on where the origin lies.
    volume += dot(a, cross(b, c)) / 6.0;
  }
  // The tolerance is 3 percent because flat facets enclose a little less than the round shape. For
  // the sphere that is about 0.016 either side of 0.5236.
  EXPECT_NEAR(volume, pc.volume, pc.volume * 0.03);
  // All shapes are convex and centred, so normals point away from the middle.
  const Vec3 centre = m.bounds().center();
  for (size_t i = 0; i < m.positions.size(); ++i)
    EXPECT_GE(dot(m.normals[i], m.positions[i] - centre), -1e-4f) << "vertex " << i;
}

const float kSphereVolume = 4.0f / 3.0f * kPi * 0.125f;

std::vector<PrimitiveCase> allShapes() {
  // The coarse sphere has octagon areas of 0.7071 at the middle and 0.3536 at height 0.3536. Each
  // half is a frustum of 0.1839 and a cap of 0.0173, and twice their sum is 0.4024. The capsule is
  // a cylinder of radius 0.5 and length 1 plus one full sphere for its two ends.
  return {
      PrimitiveCase{
          "cube", [] { return primitives::cube(); }, true, 1.0f, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      PrimitiveCase{"sphere",
                    [] { return primitives::sphere(); },
                    true,
                    kSphereVolume,
                    {-0.5f, -0.5f, -0.5f},
                    {0.5f, 0.5f, 0.5f}},
      // Octagonal rings at 0, 45, 90 degrees: stacked frustums of a regular octagon.
      PrimitiveCase{"coarseSphere",
                    [] { return primitives::sphere(8, 4); },
                    true,
                    0.4024f,
                    {-0.5f, -0.5f, -0.5f},
                    {0.5f, 0.5f, 0.5f}},
      PrimitiveCase{"capsule",
                    [] { return primitives::capsule(); },
                    true,
                    kPi * 0.25f + kSphereVolume,
                    {-0.5f, -1, -0.5f},
                    {0.5f, 1, 0.5f}},
      PrimitiveCase{"cylinder",
                    [] { return primitives::cylinder(); },
                    true,
                    kPi * 0.25f * 2.0f,
                    {-0.5f, -1, -0.5f},
                    {0.5f, 1, 0.5f}},
      PrimitiveCase{"cone",
                    [] { return primitives::cone(); },
                    true,
                    kPi * 0.25f / 3.0f,
                    {-0.5f, -0.5f, -0.5f},
                    {0.5f, 0.5f, 0.5f}},
      PrimitiveCase{"plane", [] { return primitives::plane(); }, false, 0, {-5, 0, -5}, {5, 0, 5}},
      PrimitiveCase{"quad", [] { return primitives::quad(); }, false, 0, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
  };
}

std::vector<PrimitiveCase> closedShapes() {
  std::vector<PrimitiveCase> out;
  for (const PrimitiveCase& c : allShapes())
    if (c.closed) out.push_back(c);
  return out;
}

// GoogleTest accepts letters, digits and underscores in these names and needs each to be unique,
// so a new row's name must follow that.
std::string caseName(const ::testing::TestParamInfo<PrimitiveCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Shapes, PrimitivesTest, ::testing::ValuesIn(allShapes()), caseName);
INSTANTIATE_TEST_SUITE_P(Shapes, ClosedPrimitivesTest, ::testing::ValuesIn(closedShapes()), caseName);

TEST(Primitives, OpenSurfacesFaceTheirDocumentedWay) {
  for (const Vec3& n : primitives::plane(3).normals) EXPECT_EQ(n, Vec3::up());
  for (const Vec3& n : primitives::quad().normals) EXPECT_EQ(n, Vec3::back());
}

TEST(Primitives, SegmentCountsAreClamped) {
  // Zero or absurd counts from a data file must not crash or eat memory.
  MeshData tiny = primitives::sphere(0, 0);
  EXPECT_EQ(validateMesh(tiny), "");
  MeshData huge = primitives::capsule(1'000'000, 1'000'000);
  EXPECT_EQ(validateMesh(huge), "");
  // The bound is 90,000 vertices. Taken literally, a million segments both ways would ask for
  // about a million million.
  EXPECT_LT(huge.positions.size(), 300u * 300u);
  EXPECT_EQ(validateMesh(primitives::plane(-4)), "");
}

TEST(MeshData, ValidateNamesTheProblem) {
  const MeshData good = primitives::quad();
  struct Case {
    const char* what;
    std::function<void(MeshData&)> breakIt;
    const char* mention;
  };
  const Case cases[] = {
      {"index out of range", [](MeshData& m) { m.indices[2] = 99; }, "out of range"},
      {"partial triangle", [](MeshData& m) { m.indices.pop_back(); }, "multiple of 3"},
      {"normals short", [](MeshData& m) { m.normals.pop_back(); }, "normals"},
      {"uvs short", [](MeshData& m) { m.uvs.pop_back(); }, "uvs"},
      {"no positions", [](MeshData& m) { m = MeshData{}; }, "no positions"},
      {"NaN position", [](MeshData& m) { m.positions[0].x = std::nanf(""); }, "non-finite"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so one fault cannot hide another. The quad has 4
    // vertices, which puts index 99 out of range.
    MeshData m = good;
    c.breakIt(m);
    EXPECT_NE(validateMesh(m).find(c.mention), std::string::npos) << c.what << ": " << validateMesh(m);
  }
  MeshData noAttributes = good;
  // Clearing an attribute entirely is allowed; the cases above show that one with too few entries
  // is not.
  noAttributes.normals.clear();
  noAttributes.uvs.clear();
  EXPECT_EQ(validateMesh(noAttributes), "") << "normals and uvs are optional";
}

TEST(MeshData, AppendRebasesIndicesAndFillsMissingAttributes) {
  MeshData a = primitives::quad();
  MeshData b = primitives::quad();
  b.normals.clear();
  b.uvs.clear();
  a.append(b);
  EXPECT_EQ(validateMesh(a), "");
  EXPECT_EQ(a.positions.size(), 8u);
  // The first quad has 4 vertices and 6 indices, so entry 6 is the first index of the second quad:
  // 0 moved up by 4. Without that shift both quads would draw the first one's vertices.
  EXPECT_EQ(a.indices[6], 4u);
  EXPECT_EQ(a.normals.size(), 8u);
  EXPECT_EQ(a.uvs.size(), 8u);
}

TEST(MeshData, SmoothNormalsFollowTheWinding) {
  MeshData m = primitives::cube();
  std::vector<Vec3> n = computeSmoothNormals(m);
  ASSERT_EQ(n.size(), m.positions.size());
  // The cube is centred on the origin, so a vertex's position also serves as its outward
  // direction.
  for (size_t i = 0; i < n.size(); ++i)
    EXPECT_GT(dot(n[i], m.positions[i]), 0.0f) << "points inward at " << i;
}

}  // namespace
}  // namespace engine
