#include "tests/engine/nav/test_house.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace engine::test {

void TriangleSoup::addBox(Vec3 min, Vec3 max, bool flip) {
  int base = static_cast<int>(vertices.size());
  for (int i = 0; i < 8; ++i)
    vertices.push_back({(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z});
  // Quads as corner bit patterns (bit 0 x, bit 1 y, bit 2 z).
  static const int kQuads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                   {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  for (const auto& q : kQuads) {
    int tris[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
    for (auto& t : tris) {
      if (flip) std::swap(t[1], t[2]);
      for (int k : t) indices.push_back(base + k);
    }
  }
}

TriangleSoup makeHouse() {
  TriangleSoup s;
  bool flip = true;
  auto box = [&](Vec3 min, Vec3 max) {
    s.addBox(min, max, flip);
    flip = !flip;
  };
  box({-12, -0.2f, -8}, {12, 0, 8});  // ground slab
  // Wall with the door gap.
  box({-12, 0, -0.1f}, {-0.6f, 2.8f, 0.1f});
  box({0.6f, 0, -0.1f}, {12, 2.8f, 0.1f});
  // Stairs: solid blocks from the floor up to each tread.
  for (int i = 0; i < 15; ++i)
    box({kStairMinX + 0.3f * i, 0, kStairMinZ}, {kStairMinX + 0.3f * (i + 1), 0.2f * (i + 1), kStairMaxZ});
  // First floor around the stair hole.
  const float y0 = 2.8f, y1 = 3.0f;
  box({-12, y0, -8}, {1.7f, y1, 8});
  box({6.5f, y0, -8}, {12, y1, 8});
  box({1.7f, y0, -8}, {6.5f, y1, 4.8f});
  box({1.7f, y0, 6.4f}, {6.5f, y1, 8});
  box({-10, 0, 3}, {-8, 0.9f, 5});  // table
  return s;
}

std::shared_ptr<NavMesh> houseMesh() {
  static std::shared_ptr<NavMesh> mesh = [] {
    TriangleSoup h = makeHouse();
    std::string error;
    std::shared_ptr<NavMesh> m = NavMesh::build(h.vertices, h.indices, NavBuildSettings{}, &error);
    EXPECT_TRUE(m) << error;
    return m;
  }();
  return mesh;
}

}  // namespace engine::test
