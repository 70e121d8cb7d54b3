#pragma once
// Private to engine/physics: small helpers shared by the PhysicsSystem's files.

#include <cmath>
#include <cstdint>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/physics_types.h"

namespace engine::physics::detail {

// Closer than this, two poses count as the same (metres; 1 - |cos| of half
// the angle). Game code that moves a transform by less is not noticed.
constexpr float kSamePosition = 1e-5f;
constexpr float kSameRotation = 1e-7f;

inline bool samePosition(Vec3 a, Vec3 b, float tolerance = kSamePosition) {
  return (a - b).sqrMagnitude() <= tolerance * tolerance;
}
inline bool sameRotation(Quat a, Quat b, float tolerance = kSameRotation) {
  return 1.0f - std::fabs(dot(a, b)) <= tolerance;
}

template <class T>
T* findAs(uint64_t id) {
  return id ? dynamic_cast<T*>(Object::find(id)) : nullptr;
}

// The object's layer, or 0 when it is out of range.
inline int layerOf(const GameObject* go) {
  return go && go->layer >= 0 && go->layer < kPhysicsLayerCount ? go->layer.get() : 0;
}

}  // namespace engine::physics::detail
