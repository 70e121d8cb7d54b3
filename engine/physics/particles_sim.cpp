/*
 * Simulates particles in three stages: settings are forced into range, births are counted out from
 * a rate or a burst, and each step ages, moves and ray-tests what is alive. Births go through
 * emit(), which enforces the particle cap, and take their direction from a private random
 * sequence, so the order of calls decides the result. A step first adds the new particles and then
 * advances them together with the old ones. Survivors are packed to the front of the same vector,
 * and hits are appended to the caller's list.
 */
#include "engine/physics/particles_sim.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/physics_world.h"

namespace engine::physics {
namespace {

constexpr int kMaxParticlesLimit = 100000;
constexpr float kBounceLift =
    0.001f;  // metres off the surface after a bounce, so the next ray starts outside

// The finite test comes first because NaN fails both range comparisons and would pass through
// unchanged. For lifetime, 0 becomes 0.001 while NaN becomes the fallback, 1.
float clampChecked(float v, float lo, float hi, float fallback, const char* name) {
  if (!std::isfinite(v)) {
    Log::warning(std::string("particles: ") + name + " is not finite; using " + std::to_string(fallback));
    return fallback;
  }
  if (v < lo || v > hi) {
    Log::warning(std::string("particles: ") + name + " " + std::to_string(v) + " outside " +
                 std::to_string(lo) + ".." + std::to_string(hi) + "; clamped");
    return mathf::clamp(v, lo, hi);
  }
  return v;
}

}  // namespace

ParticleEmitter::ParticleEmitter(const ParticleEmitterDesc& desc, uint64_t id) : id_(id), rng_(desc.seed) {
  setDesc(desc);
}

void ParticleEmitter::reset(const ParticleEmitterDesc& desc, uint64_t id) {
  id_ = id;
  rng_ = desc.seed;
  position_ = Vec3{};
  rotation_ = Quat{};
  playing_ = false;
  pending_ = 0;
  // clear() keeps the vector's capacity and setDesc() only reserves, so a reused emitter need not
  // allocate again unless it needs more room.
  particles_.clear();
  setDesc(desc);
}

void ParticleEmitter::setDesc(const ParticleEmitterDesc& in) {
  ParticleEmitterDesc d = in;
  d.rate = clampChecked(d.rate, 0.0f, 1e5f, 0.0f, "rate");
  d.startSpeed = clampChecked(d.startSpeed, -1e4f, 1e4f, 0.0f, "startSpeed");
  d.lifetime = clampChecked(d.lifetime, 0.001f, 1e4f, 1.0f, "lifetime");
  d.gravityModifier = clampChecked(d.gravityModifier, -100.0f, 100.0f, 0.0f, "gravityModifier");
  d.spreadAngle = clampChecked(d.spreadAngle, 0.0f, 180.0f, 0.0f, "spreadAngle");
  d.startSize = clampChecked(d.startSize, 0.0f, 1e3f, 0.1f, "startSize");
  d.bounce = clampChecked(d.bounce, 0.0f, 1.0f, 0.0f, "bounce");
  if (d.burst < 0) d.burst = 0;
  if (d.maxParticles < 1 || d.maxParticles > kMaxParticlesLimit) {
    Log::warning("particles: maxParticles " + std::to_string(d.maxParticles) + " outside 1.." +
                 std::to_string(kMaxParticlesLimit) + "; clamped");
    d.maxParticles = std::clamp(d.maxParticles, 1, kMaxParticlesLimit);
  }
  desc_ = d;
  // Room for as many as the settings keep alive at once (a burst and a
  // lifetime's worth of the rate), so that emitting does not allocate.
  const float alive = static_cast<float>(d.burst) + std::ceil(d.rate * d.lifetime) + 1.0f;
  // A burst of 10 with rate 20 and lifetime 2 reserves 10 + 40 + 1 = 51 places, or maxParticles if
  // that is lower.
  particles_.reserve(static_cast<size_t>(std::min(alive, static_cast<float>(d.maxParticles))));
}

void ParticleEmitter::setRate(float perSecond) {
  desc_.rate = clampChecked(perSecond, 0.0f, 1e5f, 0.0f, "rate");
}
void ParticleEmitter::setBurst(int count) { desc_.burst = std::max(0, count); }

void ParticleEmitter::setPose(Vec3 position, Quat rotation) {
  if (!position.isFinite()) {
    Log::warning("particles: setPose got a non-finite position; pose left unchanged");
    return;
  }
  position_ = position;
  rotation_ = rotation.normalized();
}

void ParticleEmitter::play() {
  if (playing_) return;
  playing_ = true;
  // Drops the fraction left by an earlier run, so each start counts from zero.
  pending_ = 0;
  emit(desc_.burst);
}

void ParticleEmitter::stop() { playing_ = false; }
void ParticleEmitter::clear() { particles_.clear(); }

void ParticleEmitter::emit(int count) {
  // Whatever exceeds the cap is dropped, not owed to a later step.
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < desc_.maxParticles; ++i) spawn();
}

float ParticleEmitter::random01() {
  // splitmix64: small, fast and the same on every platform.
  uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 24 bits fit a float exactly, so the result lies in [0, 1) and never rounds up to 1.
  return static_cast<float>(z >> 40) / static_cast<float>(1u << 24);
}

Vec3 ParticleEmitter::randomDirection() {
  // Uniform over the cap of the cone: cos(theta) uniform in [cos(spread), 1].
  const float cosMax = std::cos(desc_.spreadAngle * kDeg2Rad);
  // A spread of 60 degrees gives cosMax 0.5, so cosT falls between 0.5 and 1. A spread of 0 gives
  // cosT 1 and sinT 0, straight along +Z, yet still uses two random numbers.
  const float cosT = 1.0f - random01() * (1.0f - cosMax);
  const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
  const float phi = random01() * 2.0f * kPi;
  return rotation_ * Vec3{sinT * std::cos(phi), sinT * std::sin(phi), cosT};
}

void ParticleEmitter::spawn() {
  Particle p;
  p.position = position_;
  p.velocity = randomDirection() * desc_.startSpeed;
  p.lifetime = desc_.lifetime;
  p.size = desc_.startSize;
  p.color = desc_.color;
  particles_.push_back(p);
}

void ParticleEmitter::step(float dt, const PhysicsWorld* world, std::vector<ParticleHit>& hits) {
  if (!std::isfinite(dt) || dt <= 0) {
    Log::warning("particles: step(" + std::to_string(dt) + ") refused; pass the fixed step in seconds");
    return;
  }
  if (playing_) {
    // At rate 10 and dt 0.02 each step adds 0.2, so about every fifth step emits one particle and
    // the remainder carries over.
    pending_ += desc_.rate * dt;
    const int n = static_cast<int>(pending_);
    pending_ -= static_cast<float>(n);
    emit(n);
  }
  const Vec3 g = (world ? world->gravity() : Vec3{0, -9.81f, 0}) * desc_.gravityModifier;
  size_t kept = 0;
  // Compacts in place: kept never passes i, so no unread particle is overwritten and the order of
  // survivors holds.
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.age += dt;
    // Expiry comes before movement, so a particle reports no hit in the step that ends its life.
    if (p.age >= p.lifetime) continue;
    p.velocity += g * dt;
    const Vec3 travel = p.velocity * dt;
    const float length = travel.magnitude();
    bool alive = true;
    std::optional<RaycastHit> hit;
    // The length test also protects the division that makes the ray direction.
    if (desc_.collide && world && length > kEpsilon) {
      hit =
          world->raycast(p.position, travel / length, length, desc_.collisionMask, desc_.collideWithTriggers);
    }
    if (hit) {
      // The reported velocity includes this step's gravity but not the bounce.
      hits.push_back({id_, hit->collider, hit->body, hit->colliderUser, hit->bodyUser, hit->point,
                      hit->normal, p.velocity});
      if (desc_.bounce > 0) {
        const Vec3 n = hit->normal;
        // Mirrors the velocity about the surface, then scales it: (3, -4, 0) on a floor with
        // normal (0, 1, 0) becomes (3, 4, 0), and bounce 0.5 leaves (1.5, 2, 0). The rest of this
        // step's travel is dropped.
        p.velocity = (p.velocity - n * (2.0f * dot(p.velocity, n))) * desc_.bounce;
        p.position = hit->point + n * kBounceLift;
      } else {
        alive = false;
      }
    } else {
      p.position += travel;
    }
    if (alive) particles_[kept++] = p;
  }
  particles_.resize(kept);
}

}  // namespace engine::physics
