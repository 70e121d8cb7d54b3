#pragma once
// The rigid-body world: bodies, their colliders, queries and contact events.
//
// A body is the thing that moves (a static collider set, a dynamic or a
// kinematic rigid body); colliders are attached to it with a local pose.
// Several solid colliders on one rigid body act as one compound shape; the
// broadphase filters a rigid body by the layer of its first solid collider,
// while queries check each collider's own layer. Trigger colliders of a rigid
// body ride along as separate volumes.
//
// Every handle-taking call refuses a stale handle with a log line and does
// nothing (or returns a safe value). Destroying things is allowed at any time,
// including while walking the contact lists: those hold plain values.
//
// Stepping: call step(fixedDt) once per fixed step; forces added since the
// previous step act over it. Free flight integrates gravity exactly
// (p0 + v t + ½ g t²), so a throw preview drawn from that formula matches.
//
// Everything here lives in engine::physics, so the low-level names
// (RaycastHit, Bounds, ForceMode, Pose) stay apart from the component layer's.

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/physics_types.h"

namespace engine::physics {

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // --- World ---------------------------------------------------------------
  void setGravity(Vec3 gravity);  // m/s², default (0, -9.81, 0)
  Vec3 gravity() const;
  // Layer matrix, symmetric, every pair collides by default. Layers 0..31.
  void setLayerCollision(int layerA, int layerB, bool collide);
  bool layersCollide(int layerA, int layerB) const;
  // One simulation step of fixedDt seconds (> 0, at most 0.1). Clears and
  // refills the contact lists.
  void step(float fixedDt);
  // Colliders that began touching in the last step (collision and trigger
  // enters), each new pair once, in a stable order.
  const std::vector<ContactEvent>& contactEnters() const;
  // Pairs that stopped touching in the last step. Pairs lost because a
  // collider was destroyed, disabled or removed are not reported.
  const std::vector<ContactEvent>& contactExits() const;

  // How much work the last step did, for benchmarks and the debug overlay.
  struct Counters {
    int broadphasePairs = 0;  // overlapping bounding-box pairs the broadphase keeps
    int manifolds = 0;        // contact manifolds (pairs the narrowphase tracks)
    int awakeBodies = 0;      // dynamic bodies not asleep
  };
  Counters counters() const;
  // Times code placed a body (setTransform, moveKinematic) since the world
  // was made: what did not move must not be placed again.
  uint64_t placementCount() const;
  // What the world hands the physics library for every body, so a program
  // that must match it (the benchmark's bare twin) reads it from here.
  struct Tuning {
    float linearSleep = 0;    // m/s below which a dynamic body may fall asleep
    float angularSleep = 0;   // rad/s
    float touchDistance = 0;  // metres: a contact point this close counts as touching
    float sleepAfter = 0;     // seconds below both thresholds before a body sleeps
    // Of every round dynamic body, and of every other one whose smallest half
    // size is at least this over kRollingShare; a thinner one gets that share of it.
    float rollingFriction = 0;
    float spinningFriction = 0;
    float deepSleepAfter = 0;  // seconds asleep before a body is held as a static object
    float wakeReach = 0;       // metres beyond a moving body's swept bounds that wake a deep sleeper
    int manifoldPool = 0;      // contact manifolds the collision configuration holds ready
    int algorithmPool = 0;     // pair algorithms the same
  };
  static Tuning tuning();

  // --- Bodies --------------------------------------------------------------
  BodyId createBody(const BodyDesc& desc);
  // Also destroys its colliders.
  void destroyBody(BodyId body);
  bool isAlive(BodyId body) const;
  BodyType bodyType(BodyId body) const;
  uint64_t bodyUser(BodyId body) const;

  // A disabled body and its colliders leave the simulation and the queries
  // but keep their state (pose, velocities) for when they come back.
  void setEnabled(BodyId body, bool enabled);
  bool isEnabled(BodyId body) const;

  // Teleport: no velocity is inferred, touching bodies are woken.
  void setTransform(BodyId body, Vec3 position, Quat rotation);
  Pose getTransform(BodyId body) const;
  // Kinematic only: reach this pose by the end of the next step, pushing
  // dynamic bodies on the way. Other types teleport.
  void moveKinematic(BodyId body, Vec3 position, Quat rotation);
  // Dynamic: for the next step set the horizontal velocity that reaches the
  // target, keep the vertical one (gravity and jumps still act, walls stop
  // it). Kinematic: like moveKinematic keeping the rotation.
  void moveTowards(BodyId body, Vec3 target);

  // Rigid-body state. Setters on static bodies log and do nothing; getters
  // return zero.
  void setKinematic(BodyId body, bool kinematic);
  bool isKinematic(BodyId body) const;
  void setMass(BodyId body, float kg);
  float mass(BodyId body) const;
  void setVelocity(BodyId body, Vec3 metresPerSecond);
  Vec3 velocity(BodyId body) const;
  void setAngularVelocity(BodyId body, Vec3 degreesPerSecond);
  Vec3 angularVelocity(BodyId body) const;  // degrees per second
  // Velocity of the body's material at a world point (m/s).
  Vec3 pointVelocity(BodyId body, Vec3 worldPoint) const;
  void addForce(BodyId body, Vec3 force, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(BodyId body, Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
  void addTorque(BodyId body, Vec3 torque, ForceMode mode = ForceMode::Force);  // N·m or N·m·s
  void addImpulse(BodyId body, Vec3 impulse) { addForce(body, impulse, ForceMode::Impulse); }
  void addImpulse(BodyId body, Vec3 impulse, Vec3 worldPoint) {
    addForceAtPosition(body, impulse, worldPoint, ForceMode::Impulse);
  }
  // Pushes one dynamic body away from `centre`: full force at the centre
  // falling linearly to 0 at `radius` (measured to the body's bounds; radius
  // 0 = full force everywhere). The direction is taken from a centre lowered
  // by `upwardsModifier` metres, which lifts things.
  void addExplosionForce(BodyId body, float force, Vec3 centre, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);
  // The same for every enabled dynamic body whose bounds lie within radius.
  void explode(float force, Vec3 centre, float radius, float upwardsModifier = 0,
               ForceMode mode = ForceMode::Force, uint32_t layerMask = kAllLayers);
  void freezeRotation(BodyId body, bool frozen);
  void setDamping(BodyId body, float linear, float angular);  // 1/s, >= 0
  void setUseGravity(BodyId body, bool use);
  bool usesGravity(BodyId body) const;
  void wake(BodyId body);
  bool isSleeping(BodyId body) const;
  // The bodies that were awake in the last step, as BodyId::index values:
  // those awake when its tick began, and those awake after it (a body may
  // be in both). A body in neither slept through the step untouched.
  const std::vector<uint32_t>& awakeAtLastTick() const;
  const std::vector<uint32_t>& awakeAfterLastStep() const;
  // Continuous collision for small fast bodies. Dynamic bodies get a
  // threshold from their size automatically; motionThreshold 0 turns it off.
  void setCcd(BodyId body, float motionThreshold, float sweptRadius);  // metres per step, metres

  // --- Colliders -----------------------------------------------------------
  ColliderId addCollider(BodyId body, const ColliderDesc& desc);
  void removeCollider(ColliderId collider);
  bool isAlive(ColliderId collider) const;
  BodyId colliderBody(ColliderId collider) const;
  uint64_t colliderUser(ColliderId collider) const;
  void setColliderEnabled(ColliderId collider, bool enabled);
  bool isColliderEnabled(ColliderId collider) const;
  void setTrigger(ColliderId collider, bool trigger);
  bool isTrigger(ColliderId collider) const;
  void setColliderLayer(ColliderId collider, int layer);
  int colliderLayer(ColliderId collider) const;
  // World bounds of the collider (includes the collision margin of meshes).
  Bounds getBounds(ColliderId collider) const;
  // Stop (or resume) contacts between two colliders. On a rigid body with
  // several solid colliders this applies to the whole body.
  void ignoreCollision(ColliderId a, ColliderId b, bool ignore = true);

  // --- Queries ------------------------------------------------------------
  // Colliders the query starts inside are skipped; triggers too unless
  // includeTriggers. maxDistance is clamped to 10 km.
  std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                    uint32_t layerMask = kAllLayers, bool includeTriggers = false) const;
  // Every hit, nearest first, one per collider.
  std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                     uint32_t layerMask = kAllLayers, bool includeTriggers = false) const;
  std::optional<RaycastHit> sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                       uint32_t layerMask = kAllLayers, bool includeTriggers = false) const;
  // Colliders touching the sphere, each once.
  std::vector<OverlapHit> overlapSphere(Vec3 centre, float radius, uint32_t layerMask = kAllLayers,
                                        bool includeTriggers = false) const;
  bool checkSphere(Vec3 centre, float radius, uint32_t layerMask = kAllLayers,
                   bool includeTriggers = false) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine::physics
