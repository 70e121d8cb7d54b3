// ParticleSystem: settings on the component, simulation in the PhysicsSystem.

#include "engine/core/transform.h"
#include "engine/physics/components.h"
#include "engine/physics/physics_system.h"

namespace engine {

namespace {
PhysicsSystem& sys() { return PhysicsSystem::instance(); }
}  // namespace

// Copies settings only: playing_, the cycle counters, the particles and rng_ keep their initial
// values, so a copy starts silent and empty. A new setting must be added to this list too, or
// copies quietly fall back to its default.
ParticleSystem::ParticleSystem(const ParticleSystem& o)
    : ParticleSource(o),
      playOnAwake(o.playOnAwake),
      looping(o.looping),
      duration(o.duration),
      rateOverTime(o.rateOverTime),
      burstCount(o.burstCount),
      startSpeed(o.startSpeed),
      startLifetime(o.startLifetime),
      startSize(o.startSize),
      startColor(o.startColor),
      gravityModifier(o.gravityModifier),
      coneAngle(o.coneAngle),
      collision(o.collision),
      collidesWith(o.collidesWith),
      bounce(o.bounce),
      maxParticles(o.maxParticles),
      look(o.look) {}

ParticleSystem::~ParticleSystem() {
  sys().removeEmitter(this);
  // Moved, not copied: the particle buffer itself is handed on.
  sys().keepParticleCopy(std::move(particles_));
}

void ParticleSystem::OnEnable() { sys().addEmitter(this); }
void ParticleSystem::OnDisable() { sys().removeEmitter(this); }

void ParticleSystem::Play() {
  physics::ParticleEmitter* e = sys().emitterOf(this);
  // A repeated Play() stops here, so it neither restarts the cycle nor fires the burst again.
  if (!e || playing_) return;  // hidden emitters stay quiet, as in the mainstream engines
  playing_ = true;
  cycleTime_ = 0;
  // The pose goes first because play() spawns the burst at once, from whatever pose the emitter
  // holds.
  e->setPose(transform()->position(), transform()->rotation());
  e->play();
  sys().syncParticles(this);
}

void ParticleSystem::Stop() {
  playing_ = false;
  if (physics::ParticleEmitter* e = sys().emitterOf(this)) e->stop();
}

void ParticleSystem::Clear() {
  if (physics::ParticleEmitter* e = sys().emitterOf(this)) e->clear();
  // Emptied here as well, so particleCount() is 0 right away.
  particles_.clear();
}

void ParticleSystem::Emit(int count) {
  physics::ParticleEmitter* e = sys().emitterOf(this);
  if (!e || count <= 0) return;
  // As in Play(), the pose must precede the births. playing_ is left alone.
  e->setPose(transform()->position(), transform()->rotation());
  e->emit(count);
  sys().syncParticles(this);
}

int ParticleSystem::particleCount() const { return static_cast<int>(particles_.size()); }

}  // namespace engine
