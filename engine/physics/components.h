#pragma once
// Physics as components: a Rigidbody on an object makes it a body; Colliders
// on it and on its children (without a body of their own) are its shapes.
// Colliders without any body are static. The PhysicsSystem pushes moved
// transforms before each fixed step and writes dynamic poses back after it,
// then delivers OnCollisionEnter / OnTriggerEnter / OnParticleCollision to
// the behaviours of both objects.
//
// Game code sees only these types: no physics library types leak out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/particle_source.h"

namespace engine::physics {
struct ShapeDesc;
}

namespace engine {

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

class Rigidbody : public Component {
 public:
  Rigidbody() = default;
  Rigidbody(const Rigidbody& other);  // settings only; the copy makes its own body
  ~Rigidbody() override;

  // Scene settings.
  Setting<float> mass = 1;             // kg, > 0
  Setting<float> drag = 0;             // linear damping, 1/s
  Setting<float> angularDrag = 0.05f;  // 1/s
  Setting<bool> useGravity = true;
  Setting<bool> isKinematic = false;  // read it through kinematic(); set through setKinematic()
  Setting<bool> freezeRotation = false;
  bool continuous = false;  // continuous collision detection for small fast objects
  // Dynamic bodies: the scene places it at rest, so it sleeps from its first
  // step (costing nothing) until anything wakes it, as any sleeper wakes: an
  // awake body touching it, a force, a velocity or pose written, its support
  // taken away, WakeUp(). Read when the body is first made; placed in the
  // air, it hangs there until woken (the scene's promise that it rests).
  bool startAsleep = false;

  void setKinematic(bool kinematic);
  bool kinematic() const { return isKinematic; }
  void setFreezeRotation(bool freeze);
  void setUseGravity(bool use);
  void setMass(float kg);

  Vec3 velocity() const;
  void setVelocity(Vec3 metresPerSecond);
  Vec3 angularVelocity() const;  // degrees per second
  void setAngularVelocity(Vec3 degreesPerSecond);
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  void AddExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);
  // Moves the body toward `position` in the next fixed step. A dynamic body
  // moves through its horizontal velocity (vertical velocity kept, so
  // gravity, jumps and walls still act); a kinematic one is placed there.
  void MovePosition(Vec3 position);
  void MoveRotation(Quat rotation);
  Vec3 position() const;  // the body's pose (may run ahead of the transform inside a frame)
  Quat rotation() const;
  void WakeUp();
  bool IsSleeping() const;

  void OnEnable() override;
  void OnDisable() override;

  uint64_t nativeId = 0;  // engine bookkeeping: the body in the physics world

 private:
  friend class PhysicsSystem;
  // Set before the body exists (from Awake, say): applied when it is made.
  std::optional<Vec3> pendingVelocity_, pendingAngularVelocity_;
  Vec3 pendingVelocityChange_;  // m/s, from impulses and velocity changes
  bool startedAsleep_ = false;  // startAsleep was used: a body made again starts awake
};

class Collider : public Component {
 public:
  Collider() = default;
  Collider(const Collider& other);
  ~Collider() override;

  Setting<bool> isTrigger = false;
  Setting<Vec3> center;  // local offset of the shape, metres

  void setTrigger(bool trigger);
  Rigidbody* attachedRigidbody() const;
  // World-space box around the shape (min, max).
  struct Bounds {
    Vec3 min, max;
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
  };
  Bounds bounds() const;
  Vec3 ClosestPoint(Vec3 worldPoint) const;  // on or in the bounds

  void OnEnable() override;
  void OnDisable() override;

  uint64_t nativeId = 0;  // engine bookkeeping

 protected:
  friend class PhysicsSystem;
  // Fills the physics world's shape description (local space, before scale).
  // False when there is nothing to build (a mesh with no triangles).
  virtual bool describe(physics::ShapeDesc& out) const = 0;
};

class BoxCollider : public Collider {
 public:
  Setting<Vec3> size = Vec3::one();  // metres, before the object's scale
 protected:
  bool describe(physics::ShapeDesc& out) const override;
};

class SphereCollider : public Collider {
 public:
  Setting<float> radius = 0.5f;  // metres, scaled by the largest scale axis
 protected:
  bool describe(physics::ShapeDesc& out) const override;
};

class CapsuleCollider : public Collider {
 public:
  Setting<float> radius = 0.5f;  // metres
  Setting<float> height = 2.0f;  // metres, end to end (caps included)
  Setting<int> direction = 1;    // 0 X, 1 Y, 2 Z
 protected:
  bool describe(physics::ShapeDesc& out) const override;
};

// A static triangle mesh (the house's floors and stairs may use boxes instead).
class MeshCollider : public Collider {
 public:
  std::string mesh = "cube";   // a primitive name or an assets/ mesh file
  std::vector<Vec3> vertices;  // local space, used when set from code
  std::vector<int> indices;

 protected:
  bool describe(physics::ShapeDesc& out) const override;
};

struct RaycastHit {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  Transform* transform = nullptr;  // of the collider's object
  GameObject* gameObject() const;
  Vec3 point;
  Vec3 normal;
  float distance = 0;
};

// Queries. The default mask is every layer but "Ignore Raycast"; trigger
// colliders are skipped unless queryTriggers; casts skip colliders they start inside.
class Physics {
 public:
  static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance = 1e6f,
                      LayerMask mask = LayerMask::defaultRaycastLayers(), bool queryTriggers = false);
  static std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = 1e6f,
                                            LayerMask mask = LayerMask::defaultRaycastLayers(),
                                            bool queryTriggers = false);
  static bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit* hit, float maxDistance = 1e6f,
                         LayerMask mask = LayerMask::defaultRaycastLayers(), bool queryTriggers = false);
  static std::vector<Collider*> OverlapSphere(Vec3 centre, float radius,
                                              LayerMask mask = LayerMask::everything(),
                                              bool queryTriggers = false);
  static bool CheckSphere(Vec3 centre, float radius, LayerMask mask = LayerMask::everything(),
                          bool queryTriggers = false);
  static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static Vec3 gravity();
};

// A particle emitter simulated in the fixed step (headless too). Particles
// that hit a collider die there and call OnParticleCollision(emitterObject)
// on the hit object's behaviours (and on the emitter's own behaviours with
// the hit object, like the mainstream engines).
class ParticleSystem : public ParticleSource {
 public:
  ParticleSystem() = default;
  ParticleSystem(const ParticleSystem& other);
  ~ParticleSystem() override;

  bool playOnAwake = true;
  bool looping = true;
  float duration = 1;       // seconds of one emission cycle
  float rateOverTime = 20;  // particles per second while playing
  int burstCount = 0;       // particles at the start of each cycle
  float startSpeed = 5;     // m/s along the emitter's forward (+Z), spread by the cone
  float startLifetime = 1;  // seconds
  float startSize = 0.1f;   // metres (drawing)
  Color startColor = Color::white();
  float gravityModifier = 0;  // times world gravity
  float coneAngle = 10;       // degrees of spread around forward
  bool collision = true;
  LayerMask collidesWith = LayerMask::everything();
  bool bounce = false;
  int maxParticles = 500;
  std::string look = "spray";  // drawing style: "spray", "water", "shock", "confetti", "bang"

  void Play();
  void Stop();  // stops emitting; living particles finish
  void Clear();
  void Emit(int count);
  bool isPlaying() const { return playing_; }
  int particleCount() const;

  // Live particle positions, sizes and colours for drawing (ParticleSource).
  const std::vector<Particle>& particles() const override { return particles_; }
  const std::string& particleLook() const override { return look; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsSystem;
  bool playing_ = false;
  float cycleTime_ = 0, emitCarry_ = 0;
  std::vector<Particle> particles_;
  uint64_t rng_ = 0x9E3779B97F4A7C15ull;
};

// Registers Rigidbody, the colliders and ParticleSystem with the registry and
// adds the PhysicsSystem to the World (idempotent).
void registerPhysicsComponents();

}  // namespace engine
