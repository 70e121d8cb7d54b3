// The static geometry the systems publish for the World (what the navigation
// mesh is built from), and the checks on each shape that goes in.

#include <gmock/gmock.h>

#include <limits>

#include "tests/engine/core/core_fixture.h"

namespace engine::testing {
namespace {
using ::testing::ElementsAre;

using StaticGeometryTest = CoreTest;

// One triangle at height `y` a call.
class FloorSystem : public System {
 public:
  FloorSystem(int order, float y) : order_(order), y_(y) {}
  int order() const override { return order_; }
  void staticGeometry(StaticGeometry* out) const override {
    out->addShape(Mat4::trs({0, y_, 0}, Quat::identity(), Vec3::one()), {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
                  nullptr, "floor");
  }

 private:
  int order_;
  float y_;
};

TEST_F(StaticGeometryTest, TheWorldJoinsWhatEverySystemPublishesInSystemOrder) {
  EXPECT_TRUE(World::get().staticGeometry().empty());
  FloorSystem upper(20, 3), ground(5, 0);
  World::get().addSystem(&upper);
  World::get().addSystem(&ground);
  const StaticGeometry g = World::get().staticGeometry();
  World::get().removeSystem(&upper);
  World::get().removeSystem(&ground);

  EXPECT_EQ(g.shapeCount, 2);
  ASSERT_EQ(g.vertices.size(), 6u);
  EXPECT_FLOAT_EQ(g.vertices[0].y, 0.0f);  // the lower order first
  EXPECT_FLOAT_EQ(g.vertices[3].y, 3.0f);
  EXPECT_THAT(g.indices, ElementsAre(0, 1, 2, 3, 4, 5));  // into the whole soup
}

TEST_F(StaticGeometryTest, ABadTriangleIsSkippedAndTheRestOfItsShapeKept) {
  LogCapture log;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  StaticGeometry g;
  g.addShape(Mat4::identity(), {{0, 0, 0}}, nullptr, "Speck");  // no whole triangle
  EXPECT_EQ(g.shapeCount, 0);
  EXPECT_FALSE(log.contains("Speck"));

  const std::vector<Vec3> local{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {nan, 0, 0}};
  const std::vector<int> triangles{0, 1, 2, 0, 1, 4, -1,
                                   0, 1, 0, 3, 2, 2, 1};  // one good, three bad, a stray pair
  EXPECT_EQ(g.addShape(Mat4::trs({5, 0, 0}, Quat::identity(), Vec3::one()), local, &triangles, "Rug"), 1);
  EXPECT_EQ(g.shapeCount, 1);
  EXPECT_EQ(g.vertices.size(), 5u);              // every vertex goes in, used or not
  EXPECT_THAT(g.indices, ElementsAre(1, 2, 3));  // after the speck's vertex
  EXPECT_FLOAT_EQ(g.vertices[2].x, 6.0f);        // moved by the matrix
  EXPECT_TRUE(log.contains("Rug: skipped 3 triangles"));

  const std::vector<int> allBad{7, 8, 9};
  EXPECT_EQ(g.addShape(Mat4::identity(), local, &allBad, "Ghost"), 0);
  EXPECT_EQ(g.shapeCount, 1);
}

}  // namespace
}  // namespace engine::testing
