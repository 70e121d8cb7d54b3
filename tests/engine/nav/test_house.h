#pragma once
// A two-storey house in boxes, the shape the navigation has to handle:
//
//   ground slab 24 x 16 m, top at y = 0, x -12..12, z -8..8
//   a wall along z = 0 with a 1.2 m door at x -0.6..0.6
//   stairs along +x at z 5..6.2: 15 steps, 0.2 m risers, 0.3 m treads, x 2..6.5
//   first floor slab, top at y = 3, with a hole over the stairs (x 1.7..6.5, z 4.8..6.4)
//   a 2 x 2 m table (top 0.9 m) in the north room: too high to climb onto
//
// Boxes alternate their winding, as the collider generator does not promise one.

#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/nav/nav_mesh.h"

namespace engine::test {

struct TriangleSoup {
  std::vector<Vec3> vertices;
  std::vector<int> indices;
  // 12 triangles; flip reverses every triangle's winding.
  void addBox(Vec3 min, Vec3 max, bool flip);
};

TriangleSoup makeHouse();

constexpr Vec3 kGroundStart{-6.0f, 0.0f, -5.0f};  // south room, ground floor
constexpr Vec3 kUpstairsGoal{8.0f, 3.0f, -5.0f};  // first floor, above the south room
constexpr Vec3 kTableTop{-9.0f, 0.9f, 4.0f};      // unreachable island
// Stair footprint (x, z) on the ground plan.
constexpr float kStairMinX = 2.0f, kStairMaxX = 6.5f, kStairMinZ = 5.0f, kStairMaxZ = 6.2f;

// Built once per process with the default settings; fails the test on error.
std::shared_ptr<NavMesh> houseMesh();

}  // namespace engine::test
