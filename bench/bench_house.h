#pragma once
// The house the physics and navigation benches share, as plain data: a
// 24 x 16 m two-storey house of static boxes (slabs, walls, stairs and
// furniture), the small loose things lying about in it, and the player's
// walk. Kept as numbers so the engine scene and the bare Bullet world of
// physics_bench are built from exactly the same list.
//
//   ground slab top at y = 0, x -12..12, z -8..8; first floor top at y = 3
//   a wall along z = 0 on both floors with a 1.2 m door at x -0.6..0.6
//   stairs along +x at z 5..6.2: 15 steps, 0.2 m risers, 0.3 m treads, x 2..6.5
//   a hole in the first floor over the stairs (x 1.7..6.5, z 4.8..6.4)

#include <vector>

#include "engine/core/math.h"

namespace bench {

struct HouseBox {
  engine::Vec3 center;  // world, metres
  engine::Vec3 size;    // full extents, metres
};

struct HouseProp {
  bool sphere = false;
  engine::Vec3 center;  // world, metres
  engine::Vec3 euler;   // degrees, the start pose
  float size = 0.2f;    // metres: the box's edge or the sphere's diameter, 0.1..0.3
  float mass = 0.5f;    // kg
};

std::vector<HouseBox> houseBoxes();   // about 60
std::vector<HouseProp> houseProps();  // 40

// Makes one object with a BoxCollider per house box in the World (static:
// no Rigidbody), named House0, House1, ...
void spawnHouseStatics();

// The player: a 1.8 m capsule of radius 0.3 m walking a circle of radius
// kWalkRadius round kWalkCentre in the south room, through the things on the floor.
constexpr float kPlayerRadius = 0.3f;  // metres
constexpr float kPlayerHeight = 1.8f;  // metres, cap to cap
constexpr float kPlayerMass = 60.0f;   // kg
constexpr float kPlayerSpeed = 2.0f;   // metres per second
constexpr engine::Vec3 kWalkCentre{-6.0f, 0.0f, -4.0f};
constexpr float kWalkRadius = 2.5f;  // metres
engine::Vec3 playerStart();
// Horizontal velocity (m/s) of the walk after `step` fixed steps of dt seconds.
engine::Vec3 playerVelocity(int step, float dt);

// Ends of a long walk for the navigation agent: the south room on the ground
// floor to the far end of the first floor, up the stairs.
constexpr engine::Vec3 kWalkFrom{-9.0f, 0.0f, -6.0f};
constexpr engine::Vec3 kWalkTo{9.0f, 3.0f, -6.0f};

}  // namespace bench
