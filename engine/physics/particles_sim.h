#pragma once
// A particle emitter simulated in the fixed step, apart from any drawing.
// Particles live in world space; each step moves them and tests the segment
// each one travelled against the physics world. A particle that hits dies
// (or bounces, if asked) and the hit is reported, which is how sprays such as
// a water jet tell what they struck.
//
// Deterministic: the emitter owns its random source, seeded from its
// definition, so the same inputs give the same particles.

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/physics_types.h"

namespace engine::physics {

class PhysicsWorld;

struct ParticleEmitterDesc {
  float rate = 10.0f;            // particles per second while playing, >= 0
  int burst = 0;                 // particles emitted at once when play() starts, >= 0
  float startSpeed = 5.0f;       // m/s along the emission direction
  float lifetime = 2.0f;         // seconds, > 0
  float gravityModifier = 0.0f;  // times the world's gravity
  float spreadAngle = 0.0f;      // degrees between the emitter's +Z and the cone's edge, 0..180
  float startSize = 0.1f;        // metres (drawing only; hits use the centre's path)
  Color color = Color::white();
  int maxParticles = 1000;  // alive at once, 1..100000
  bool collide = true;
  uint32_t collisionMask = kAllLayers;
  bool collideWithTriggers = false;
  float bounce = 0.0f;  // 0 = die on a hit; above 0 = bounce keeping this share of speed (0..1)
  uint64_t seed = 1;
};

struct Particle {
  Vec3 position;       // metres, world
  Vec3 velocity;       // m/s
  float age = 0;       // seconds
  float lifetime = 0;  // seconds
  float size = 0;      // metres
  Color color;
};

struct ParticleHit {
  uint64_t emitter = 0;  // the emitter's id
  ColliderId collider;
  BodyId body;
  uint64_t colliderUser = 0;
  uint64_t bodyUser = 0;
  Vec3 point;     // world
  Vec3 normal;    // of the surface hit
  Vec3 velocity;  // the particle's, at the hit (m/s)
};

class ParticleEmitter {
 public:
  explicit ParticleEmitter(const ParticleEmitterDesc& desc, uint64_t id = 0);
  // As if made anew with these settings, keeping only the particle storage.
  void reset(const ParticleEmitterDesc& desc, uint64_t id);

  uint64_t id() const { return id_; }
  const ParticleEmitterDesc& desc() const { return desc_; }
  // Replaces the settings; live particles keep going. The random source is
  // not reseeded.
  void setDesc(const ParticleEmitterDesc& desc);
  void setRate(float perSecond);
  void setBurst(int count);

  // Where particles are born; they leave along rotation * +Z.
  void setPose(Vec3 position, Quat rotation);

  void play();   // starts emitting; fires the burst
  void stop();   // stops emitting; live particles carry on
  void clear();  // removes every live particle
  bool isPlaying() const { return playing_; }
  bool isAlive() const { return playing_ || !particles_.empty(); }
  void emit(int count);  // at once, whether playing or not

  // Advances by dt seconds. `world` may be null (no hits, default gravity).
  // Hits are appended to `hits`.
  void step(float dt, const PhysicsWorld* world, std::vector<ParticleHit>& hits);

  const std::vector<Particle>& particles() const { return particles_; }

 private:
  float random01();
  Vec3 randomDirection();
  void spawn();

  ParticleEmitterDesc desc_;
  uint64_t id_;
  uint64_t rng_;
  Vec3 position_;
  Quat rotation_;
  bool playing_ = false;
  float pending_ = 0;  // fractional particles owed by the rate
  std::vector<Particle> particles_;
};

}  // namespace engine::physics
