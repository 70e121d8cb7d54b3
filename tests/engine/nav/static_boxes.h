#pragma once
// Static geometry for the navigation tests, standing in for the physics
// colliders: a StaticBox component (a box in its object's space) and a
// System that publishes every enabled one on a live, active object through
// World::staticGeometry, objects in creation order, 12 triangles a box.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/static_geometry.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace engine::test {

class StaticBox : public Component {
 public:
  Vec3 size = Vec3::one();  // metres, before the object's scale
  Vec3 center;              // local offset, metres
};

class StaticBoxes : public System {
 public:
  static StaticBoxes& instance() {
    static StaticBoxes system;
    return system;
  }

  void staticGeometry(StaticGeometry* out) const override {
    // Quads as corner bit patterns (bit 0 x, bit 1 y, bit 2 z).
    static const int kQuads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    std::vector<int> triangles;
    for (const auto& q : kQuads) triangles.insert(triangles.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    for (const auto& owned : World::get().objects()) {
      const GameObject* go = owned.get();
      if (!go || go->destroyQueued() || go->isTemplate() || !go->activeInHierarchy()) continue;
      for (const StaticBox* box : go->GetComponents<StaticBox>()) {
        if (!box->enabled()) continue;
        const Vec3 h = box->size * 0.5f;
        std::vector<Vec3> corners;
        for (int i = 0; i < 8; ++i)
          corners.push_back(box->center +
                            Vec3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
        out->addShape(go->transform()->localToWorldMatrix(), corners, &triangles, go->path());
      }
    }
  }

 private:
  StaticBoxes() = default;
};

}  // namespace engine::test
