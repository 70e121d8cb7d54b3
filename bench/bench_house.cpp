#include "bench/bench_house.h"

#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/components.h"

namespace bench {

using engine::Vec3;

namespace {

constexpr float kWall = 0.2f;    // metres, wall thickness
constexpr float kStorey = 3.0f;  // metres, floor to floor
constexpr float kSlab = 0.2f;    // metres, floor slab thickness
constexpr float kHalfX = 12.0f, kHalfZ = 8.0f;
constexpr float kDoorHalf = 0.6f;    // metres, half the door's width
constexpr float kDoorHeight = 2.1f;  // metres

void addMinMax(std::vector<HouseBox>& out, Vec3 mn, Vec3 mx) { out.push_back({(mn + mx) * 0.5f, mx - mn}); }

// The four outer walls and the inner wall with its door, for the storey whose floor top is at y.
void addStoreyWalls(std::vector<HouseBox>& out, float y) {
  const float top = y + kStorey - kSlab;
  addMinMax(out, {-kHalfX, y, -kHalfZ}, {kHalfX, top, -kHalfZ + kWall});
  addMinMax(out, {-kHalfX, y, kHalfZ - kWall}, {kHalfX, top, kHalfZ});
  addMinMax(out, {-kHalfX, y, -kHalfZ + kWall}, {-kHalfX + kWall, top, kHalfZ - kWall});
  addMinMax(out, {kHalfX - kWall, y, -kHalfZ + kWall}, {kHalfX, top, kHalfZ - kWall});
  addMinMax(out, {-kHalfX + kWall, y, -kWall * 0.5f}, {-kDoorHalf, top, kWall * 0.5f});
  addMinMax(out, {kDoorHalf, y, -kWall * 0.5f}, {kHalfX - kWall, top, kWall * 0.5f});
  addMinMax(out, {-kDoorHalf, y + kDoorHeight, -kWall * 0.5f}, {kDoorHalf, top, kWall * 0.5f});
}

// A table: a top `h` high on four legs.
void addTable(std::vector<HouseBox>& out, Vec3 centre, float sx, float sz, float h) {
  constexpr float kTop = 0.05f, kLeg = 0.06f;
  addMinMax(out, {centre.x - sx / 2, centre.y + h - kTop, centre.z - sz / 2},
            {centre.x + sx / 2, centre.y + h, centre.z + sz / 2});
  for (int i = 0; i < 4; ++i) {
    const float x = centre.x + (i & 1 ? 1.0f : -1.0f) * (sx / 2 - kLeg);
    const float z = centre.z + (i & 2 ? 1.0f : -1.0f) * (sz / 2 - kLeg);
    addMinMax(out, {x - kLeg / 2, centre.y, z - kLeg / 2}, {x + kLeg / 2, centre.y + h - kTop, z + kLeg / 2});
  }
}

}  // namespace

std::vector<HouseBox> houseBoxes() {
  std::vector<HouseBox> out;
  // Ground slab, first floor round the stair hole, roof.
  addMinMax(out, {-kHalfX, -kSlab, -kHalfZ}, {kHalfX, 0, kHalfZ});
  const float f1 = kStorey;
  addMinMax(out, {-kHalfX, f1 - kSlab, -kHalfZ}, {1.7f, f1, kHalfZ});
  addMinMax(out, {6.5f, f1 - kSlab, -kHalfZ}, {kHalfX, f1, kHalfZ});
  addMinMax(out, {1.7f, f1 - kSlab, -kHalfZ}, {6.5f, f1, 4.8f});
  addMinMax(out, {1.7f, f1 - kSlab, 6.4f}, {6.5f, f1, kHalfZ});
  addMinMax(out, {-kHalfX, 2 * kStorey - kSlab, -kHalfZ}, {kHalfX, 2 * kStorey, kHalfZ});
  addStoreyWalls(out, 0);
  addStoreyWalls(out, f1);
  // Stairs: solid steps from the floor up.
  for (int i = 0; i < 15; ++i) {
    const float x0 = 2.0f + 0.3f * static_cast<float>(i);
    addMinMax(out, {x0, 0, 5.0f}, {x0 + 0.3f, 0.2f * static_cast<float>(i + 1), 6.2f});
  }
  // Furniture, ground floor: the dining table in the north room (too high
  // to climb onto), a kitchen counter, a sofa, a shelf.
  addTable(out, {-9.0f, 0, 4.0f}, 2.0f, 2.0f, 0.9f);
  addMinMax(out, {-11.8f, 0, 1.0f}, {-11.2f, 0.9f, 7.0f});
  addMinMax(out, {6.0f, 0, -7.0f}, {10.0f, 0.45f, -6.1f});
  addMinMax(out, {6.0f, 0.45f, -7.8f}, {10.0f, 1.0f, -7.0f});
  addMinMax(out, {-1.5f, 0, -7.8f}, {1.5f, 1.8f, -7.4f});
  // First floor: a bed, a desk, a wardrobe, a low chest.
  addMinMax(out, {-11.8f, f1, -7.8f}, {-9.8f, f1 + 0.5f, -5.8f});
  addMinMax(out, {-11.8f, f1 + 0.5f, -7.8f}, {-11.6f, f1 + 1.1f, -5.8f});
  addTable(out, {-4.0f, f1, 3.0f}, 1.4f, 0.7f, 0.75f);
  addMinMax(out, {9.0f, f1, 6.8f}, {11.8f, f1 + 2.2f, 7.8f});
  addMinMax(out, {-2.0f, f1, -7.8f}, {0.0f, f1 + 0.6f, -7.2f});
  return out;
}

std::vector<HouseProp> houseProps() {
  std::vector<HouseProp> out;
  // Sizes and turns from a fixed sequence, so every run builds the same things.
  auto frac = [](int i) {
    const float f = static_cast<float>(i) * 0.6180339887f;
    return f - std::floor(f);
  };
  auto add = [&](int i, Vec3 at, float lift) {
    HouseProp p;
    p.sphere = i % 2 == 1;
    p.size = 0.1f + 0.2f * frac(i + 1);
    p.euler = {45.0f * frac(i + 3), 360.0f * frac(i + 5), 30.0f * frac(i + 7)};
    p.center = at + Vec3{0, p.size * 0.5f + lift, 0};
    p.mass = p.sphere ? 0.3f : 0.5f;
    out.push_back(p);
  };
  int n = 0;
  // 16 on the floor along the player's walk: they get kicked about.
  for (int i = 0; i < 16; ++i, ++n) {
    const float a = 2.0f * 3.14159265f * (static_cast<float>(i) + 0.5f) / 16.0f;
    add(n, kWalkCentre + Vec3{std::cos(a) * kWalkRadius, 0, std::sin(a) * kWalkRadius}, 0.0f);
  }
  // 8 on the dining table, 8 on the kitchen counter: resting.
  for (int i = 0; i < 8; ++i, ++n)
    add(n, {-9.6f + 0.4f * static_cast<float>(i % 4), 0.9f, 3.6f + 0.8f * static_cast<float>(i / 4)}, 0.0f);
  for (int i = 0; i < 8; ++i, ++n) add(n, {6.3f + 0.45f * static_cast<float>(i), 0.45f, -6.55f}, 0.0f);
  // 8 dropped on the bed and the floor upstairs: tumbling while they settle.
  for (int i = 0; i < 4; ++i, ++n) add(n, {-11.4f + 0.5f * static_cast<float>(i), 3.5f, -6.8f}, 0.6f);
  for (int i = 0; i < 4; ++i, ++n) add(n, {-6.0f + 0.7f * static_cast<float>(i), 3.0f, -4.0f}, 1.0f);
  return out;
}

void spawnHouseStatics() {
  int i = 0;
  for (const HouseBox& b : houseBoxes()) {
    // Set up while hidden, the way a scene load does.
    engine::GameObject* go = engine::GameObject::Create("House" + std::to_string(i++));
    go->SetActive(false);
    go->transform()->setPosition(b.center);
    go->AddComponent<engine::BoxCollider>()->size = b.size;
    go->SetActive(true);
  }
}

Vec3 playerStart() { return kWalkCentre + Vec3{kWalkRadius, kPlayerHeight * 0.5f + 0.01f, 0}; }

Vec3 playerVelocity(int step, float dt) {
  // Along the circle's tangent, starting at angle 0 (on +x of the centre).
  const float a = kPlayerSpeed / kWalkRadius * static_cast<float>(step) * dt;
  return {-std::sin(a) * kPlayerSpeed, 0, std::cos(a) * kPlayerSpeed};
}

}  // namespace bench
