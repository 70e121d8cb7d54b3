// Scene-file names of the physics components and their fields.

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/components.h"
#include "engine/physics/physics_system.h"

namespace engine {

// Puts the physics components into the registry under their scene-file names, then hands the
// physics system to the world. The registration happens once, guarded by a lookup, while the
// system is added on every call.
void registerPhysicsComponents() {
  // This one name stands for the whole set. A new component belongs inside this block, or a
  // repeated call would register it again.
  if (!registry().find("Rigidbody")) {
    // The strings are what scene files contain, so a member can be renamed freely in code, but
    // changing its string breaks scenes that use it.
    registry()
        .add<Rigidbody>("Rigidbody")
        .field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("freezeRotation", &Rigidbody::freezeRotation)
        .field("continuous", &Rigidbody::continuous)
        .field("startAsleep", &Rigidbody::startAsleep);
    // The fields common to all shapes are listed once here; the four concrete colliders below
    // refer to this entry by name through inherits.
    registry()
        .addAbstract<Collider>("Collider")
        .field("isTrigger", &Collider::isTrigger)
        .field("center", &Collider::center);
    registry().add<BoxCollider>("BoxCollider").inherits("Collider").field("size", &BoxCollider::size);
    registry()
        .add<SphereCollider>("SphereCollider")
        .inherits("Collider")
        .field("radius", &SphereCollider::radius);
    // Radius is no field of Collider, so the sphere and the capsule each register their own.
    registry()
        .add<CapsuleCollider>("CapsuleCollider")
        .inherits("Collider")
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
    registry().add<MeshCollider>("MeshCollider").inherits("Collider").field("mesh", &MeshCollider::mesh);
    registry()
        .add<ParticleSystem>("ParticleSystem")
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("looping", &ParticleSystem::looping)
        .field("duration", &ParticleSystem::duration)
        .field("rateOverTime", &ParticleSystem::rateOverTime)
        .field("burstCount", &ParticleSystem::burstCount)
        .field("startSpeed", &ParticleSystem::startSpeed)
        .field("startLifetime", &ParticleSystem::startLifetime)
        .field("startSize", &ParticleSystem::startSize)
        .field("startColor", &ParticleSystem::startColor)
        .field("gravityModifier", &ParticleSystem::gravityModifier)
        .field("coneAngle", &ParticleSystem::coneAngle)
        .field("collision", &ParticleSystem::collision)
        .field("collidesWith", &ParticleSystem::collidesWith)
        .field("bounce", &ParticleSystem::bounce)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .field("look", &ParticleSystem::look);
  }
  // Outside the guard, so the current world gets the system even when the names were registered by
  // an earlier call.
  World::get().addSystem(&PhysicsSystem::instance());
}

}  // namespace engine
