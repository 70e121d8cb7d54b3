#pragma once
// Plain data that goes in and out of PhysicsWorld: handles, creation
// definitions, query hits and contact events. No physics-library types here,
// so anything may include it.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/math.h"

namespace engine::physics {

constexpr int kPhysicsLayerCount = 32;
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

// Handles carry a generation so a stale one (its target destroyed, the slot
// reused) is refused instead of touching the new occupant.
struct BodyId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 = never valid
  bool valid() const { return generation != 0; }
  constexpr bool operator==(const BodyId&) const = default;
  uint64_t packed() const { return (static_cast<uint64_t>(generation) << 32) | index; }
};

struct ColliderId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 = never valid
  bool valid() const { return generation != 0; }
  constexpr bool operator==(const ColliderId&) const = default;
  auto operator<=>(const ColliderId& o) const { return packed() <=> o.packed(); }
  uint64_t packed() const { return (static_cast<uint64_t>(generation) << 32) | index; }
};

enum class ShapeType { Box, Sphere, Capsule, Mesh };
enum class Axis { X, Y, Z };

struct ShapeDesc {
  ShapeType type = ShapeType::Box;
  Vec3 halfExtents{0.5f, 0.5f, 0.5f};  // box, metres, before scale
  float radius = 0.5f;                 // sphere and capsule, metres, before scale
  float height = 2.0f;                 // capsule, metres end to end including both caps
  Axis axis = Axis::Y;                 // capsule length axis
  // Mesh: triangle list (3 indices a triangle). Exact on static bodies; a
  // rigid body gets the convex hull of the vertices instead.
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;
  Vec3 center;  // offset of the shape in the collider's own frame, metres, before scale
};

struct ColliderDesc {
  ShapeDesc shape;
  // Pose of the collider's frame relative to its body, metres / rotation.
  Vec3 localPosition;
  Quat localRotation;
  Vec3 scale{1, 1, 1};  // lossy scale of the collider's object; signs are ignored
  bool isTrigger = false;
  bool enabled = true;
  int layer = 0;      // 0..31
  uint64_t user = 0;  // reported back in hits and contacts
};

enum class BodyType {
  Static,     // no rigid body; may still be moved by setTransform
  Dynamic,    // simulated
  Kinematic,  // moved by code, pushes dynamic bodies, not pushed back
};

struct BodyDesc {
  BodyType type = BodyType::Static;
  Vec3 position;  // metres
  Quat rotation;
  float mass = 1.0f;             // kg, > 0 (rigid bodies only)
  float linearDamping = 0.0f;    // 1/s, >= 0: v *= 1 / (1 + dt * damping) each step
  float angularDamping = 0.05f;  // 1/s, >= 0
  bool useGravity = true;
  bool freezeRotation = false;
  bool enabled = true;
  // Dynamic only: the body is at rest where it is made and sleeps from its
  // first step, out of the step's work, until anything wakes it (as any
  // sleeper wakes). The caller's promise: made in the air, it hangs there
  // until then.
  bool startAsleep = false;
  uint64_t user = 0;
};

enum class ForceMode {
  Force,           // N, spread over the next step (mass-dependent)
  Acceleration,    // m/s², over the next step (mass-independent)
  Impulse,         // N·s, at once
  VelocityChange,  // m/s, at once
};

struct Pose {
  Vec3 position;
  Quat rotation;
};

struct Bounds {
  Vec3 min;
  Vec3 max;
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
};

// One ray or sphere-cast hit.
struct RaycastHit {
  ColliderId collider;
  BodyId body;
  uint64_t colliderUser = 0;
  uint64_t bodyUser = 0;
  Vec3 point;          // on the hit surface, world
  Vec3 normal;         // of the hit surface, facing the caster
  float distance = 0;  // metres along the direction (for a sphere: of its centre)
};

// One collider found by an overlap test.
struct OverlapHit {
  ColliderId collider;
  BodyId body;
  uint64_t colliderUser = 0;
  uint64_t bodyUser = 0;
};

struct ContactPointData {
  Vec3 point;   // world, on B's surface
  Vec3 normal;  // unit, from B toward A
};

// A pair of colliders that began (or stopped) touching in the last step.
// A is the collider with the lower id; the event serves both sides.
struct ContactEvent {
  ColliderId colliderA, colliderB;
  BodyId bodyA, bodyB;
  uint64_t colliderUserA = 0, colliderUserB = 0;
  uint64_t bodyUserA = 0, bodyUserB = 0;
  bool isTrigger = false;  // either collider is a trigger
  // Velocity of B minus velocity of A at the contact, just before the touch
  // (m/s). Zero for exits.
  Vec3 relativeVelocity;
  std::vector<ContactPointData> points;  // empty for exits
};

// Point lists of events that were dropped, kept for the next events made:
// contacts begin in bursts every few steps, and a list per event would be
// an allocation each. A list keeps its capacity through the store.
class ContactPointStore {
 public:
  // Ready for `events` events of up to `points` points each.
  void prepare(size_t events, size_t points) {
    spare_.reserve(events);
    while (spare_.size() < events) spare_.emplace_back().reserve(points);
  }
  // Empties `events`, keeping their point lists.
  void release(std::vector<ContactEvent>& events) {
    for (ContactEvent& e : events) {
      if (e.points.capacity() == 0) continue;
      e.points.clear();
      spare_.push_back(std::move(e.points));
    }
    events.clear();
  }
  // `to` becomes a copy of `from`, its point lists from the store.
  void copy(const std::vector<ContactEvent>& from, std::vector<ContactEvent>& to) {
    release(to);
    for (const ContactEvent& e : from) {
      ContactEvent& c = to.emplace_back();
      c.points = take();
      c = e;  // copying into a list with room keeps its storage
    }
  }
  // An empty point list, with the capacity of one released before if any.
  std::vector<ContactPointData> take() {
    if (spare_.empty()) return {};
    std::vector<ContactPointData> out = std::move(spare_.back());
    spare_.pop_back();
    return out;
  }

 private:
  std::vector<std::vector<ContactPointData>> spare_;
};

}  // namespace engine::physics
