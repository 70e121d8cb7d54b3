#pragma once
// A small world with helpers to place boxes and spheres, and a recorder that
// keeps every contact event of every step.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "engine/physics/physics_world.h"

namespace engine::physics::test {

constexpr float kDt = 0.02f;

struct Placed {
  BodyId body;
  ColliderId collider;
};

class PhysicsFixture : public ::testing::Test {
 protected:
  PhysicsFixture() { Log::setQuiet(true); }
  ~PhysicsFixture() override { Log::setQuiet(false); }

  Placed add(BodyType type, Vec3 pos, ShapeDesc shape, uint64_t user, bool trigger = false, int layer = 0) {
    BodyDesc bd;
    bd.type = type;
    bd.position = pos;
    bd.user = user;
    bd.angularDamping = 0;
    Placed p;
    p.body = world.createBody(bd);
    ColliderDesc cd;
    cd.shape = std::move(shape);
    cd.isTrigger = trigger;
    cd.layer = layer;
    cd.user = user * 100;  // collider user differs from body user so mix-ups show
    p.collider = world.addCollider(p.body, cd);
    return p;
  }
  static ShapeDesc box(Vec3 half) {
    ShapeDesc s;
    s.type = ShapeType::Box;
    s.halfExtents = half;
    return s;
  }
  static ShapeDesc sphere(float r) {
    ShapeDesc s;
    s.type = ShapeType::Sphere;
    s.radius = r;
    return s;
  }
  Placed floor(uint64_t user = 1) { return add(BodyType::Static, {0, -0.5f, 0}, box({20, 0.5f, 20}), user); }

  void run(int steps) {
    for (int i = 0; i < steps; ++i) {
      world.step(kDt);
      for (const auto& e : world.contactEnters()) enters.push_back(e);
      for (const auto& e : world.contactExits()) exits.push_back(e);
    }
  }
  // Enters between the two colliders, either order.
  std::vector<ContactEvent> entersOf(ColliderId a, ColliderId b) const {
    std::vector<ContactEvent> out;
    for (const auto& e : enters) {
      if ((e.colliderA == a && e.colliderB == b) || (e.colliderA == b && e.colliderB == a)) out.push_back(e);
    }
    return out;
  }

  PhysicsWorld world;
  std::vector<ContactEvent> enters, exits;
};

}  // namespace engine::physics::test
