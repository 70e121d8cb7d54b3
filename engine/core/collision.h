#pragma once
// What contact callbacks receive. The physics module fills these in.

#include <vector>

#include "engine/core/math.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
class Rigidbody;

struct ContactPoint {
  Vec3 point;
  Vec3 normal;  // points from the other object toward this one
};

struct Collision {
  GameObject* gameObject = nullptr;  // the other object
  Collider* collider = nullptr;      // the other collider
  Rigidbody* rigidbody = nullptr;    // the other body, if any
  Transform* transform = nullptr;
  Vec3 relativeVelocity;  // other minus this, just before the touch (m/s)
  std::vector<ContactPoint> contacts;
};

}  // namespace engine
