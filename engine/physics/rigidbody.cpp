// Rigidbody: settings and calls forwarded to its body in the PhysicsWorld.

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/components.h"
#include "engine/physics/physics_system.h"

namespace engine {

namespace {

// Each call looks up the component's current body through the PhysicsSystem and forwards to the
// PhysicsWorld when the handle is valid. Without a body, linear and angular velocity are held in
// pending fields that the getters read back, position and rotation come from the transform, and
// other motion calls mostly have no effect. Setting changes are stored in the component first and
// then synced, while moves are queued in the system.
PhysicsSystem& sys() { return PhysicsSystem::instance(); }

physics::ForceMode native(ForceMode m) {
  switch (m) {
    case ForceMode::Impulse:
      return physics::ForceMode::Impulse;
    case ForceMode::VelocityChange:
      return physics::ForceMode::VelocityChange;
    case ForceMode::Acceleration:
      return physics::ForceMode::Acceleration;
    // Force shares the fallback return, so a value outside the enum also maps to Force.
    case ForceMode::Force:
      break;
  }
  return physics::ForceMode::Force;
}

// Callers return early on false, so a NaN or infinity reaches neither the world nor the pending
// fields.
bool finiteOrLog(Vec3 v, const char* what) {
  if (v.isFinite()) return true;
  Log::warning(std::string("Rigidbody.") + what + " got a non-finite vector; ignored");
  return false;
}

}  // namespace

// Only the settings are copied: the body handle and pending velocities stay with the source, so a
// copy starts without a body of its own.
Rigidbody::Rigidbody(const Rigidbody& o)
    : Component(o),
      mass(o.mass),
      drag(o.drag),
      angularDrag(o.angularDrag),
      useGravity(o.useGravity),
      isKinematic(o.isKinematic),
      freezeRotation(o.freezeRotation),
      continuous(o.continuous),
      startAsleep(o.startAsleep) {}

Rigidbody::~Rigidbody() {
  if (nativeId != 0) sys().removeBody(this, false);
}

void Rigidbody::OnEnable() { sys().addBody(this); }
void Rigidbody::OnDisable() { sys().removeBody(this); }

// The field is written before syncBody, which receives only the component and so has to find the
// new value there; the other setters keep the same order.
void Rigidbody::setKinematic(bool kinematic) {
  isKinematic = kinematic;
  sys().syncBody(this);
}
void Rigidbody::setFreezeRotation(bool freeze) {
  freezeRotation = freeze;
  sys().syncBody(this);
}
void Rigidbody::setUseGravity(bool use) {
  useGravity = use;
  sys().syncBody(this);
}
void Rigidbody::setMass(float kg) {
  mass = kg;
  sys().syncBody(this);
}

Vec3 Rigidbody::velocity() const {
  physics::BodyId id = sys().bodyOf(this);
  // With no body, a set velocity of (0, 0, 5) followed by an impulse of (0, 4, 0) at mass 2 reads
  // back as (0, 2, 5).
  return id.valid() ? sys().world().velocity(id) : pendingVelocity_.value_or(Vec3{}) + pendingVelocityChange_;
}

void Rigidbody::setVelocity(Vec3 v) {
  if (!finiteOrLog(v, "setVelocity")) return;
  physics::BodyId id = sys().bodyOf(this);
  if (id.valid()) {
    sys().world().setVelocity(id, v);
  } else {
    pendingVelocity_ = v;
    // An absolute velocity replaces the changes gathered before it; those added afterwards still
    // count on top.
    pendingVelocityChange_ = {};
  }
}

Vec3 Rigidbody::angularVelocity() const {
  physics::BodyId id = sys().bodyOf(this);
  return id.valid() ? sys().world().angularVelocity(id) : pendingAngularVelocity_.value_or(Vec3{});
}

void Rigidbody::setAngularVelocity(Vec3 v) {
  if (!finiteOrLog(v, "setAngularVelocity")) return;
  physics::BodyId id = sys().bodyOf(this);
  if (id.valid()) {
    sys().world().setAngularVelocity(id, v);
  } else {
    pendingAngularVelocity_ = v;
  }
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  if (!finiteOrLog(force, "AddForce")) return;
  physics::BodyId id = sys().bodyOf(this);
  if (id.valid()) {
    sys().world().addForce(id, force, native(mode));
    return;
  }
  // No body yet (a copy's Awake): impulses still count once it exists.
  if (mode == ForceMode::VelocityChange) pendingVelocityChange_ += force;
  // The mass at the time of the call is used, so a later setMass does not rescale the stored
  // change. The floor of 1e-3 keeps a zero mass from dividing by zero. Force and Acceleration
  // match neither test and are dropped, as they act over a step.
  if (mode == ForceMode::Impulse) pendingVelocityChange_ += force / std::max(mass.get(), 1e-3f);
}

void Rigidbody::AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode) {
  if (!finiteOrLog(force, "AddForceAtPosition") || !finiteOrLog(worldPoint, "AddForceAtPosition")) return;
  physics::BodyId id = sys().bodyOf(this);
  if (id.valid()) {
    sys().world().addForceAtPosition(id, force, worldPoint, native(mode));
  } else {
    // Without a body the point is ignored: only the linear part can be kept, and no spin results.
    AddForce(force, mode);
  }
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
  if (!finiteOrLog(torque, "AddTorque")) return;
  physics::BodyId id = sys().bodyOf(this);
  // Unlike AddForce, nothing is stored without a body, even for an impulse.
  if (id.valid()) sys().world().addTorque(id, torque, native(mode));
}

void Rigidbody::AddExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (!finiteOrLog(centre, "AddExplosionForce")) return;
  physics::BodyId id = sys().bodyOf(this);
  if (id.valid()) sys().world().addExplosionForce(id, force, centre, radius, upwardsModifier, native(mode));
}

void Rigidbody::MovePosition(Vec3 p) {
  if (!finiteOrLog(p, "MovePosition")) return;
  sys().queueMove(this, p);
}

void Rigidbody::MoveRotation(Quat q) { sys().queueRotation(this, q); }

Vec3 Rigidbody::position() const {
  physics::BodyId id = sys().bodyOf(this);
  // The body's pose wins over the transform, so the two can differ while a body exists.
  if (id.valid()) return sys().world().getTransform(id).position;
  return transform() ? transform()->position() : Vec3{};
}

Quat Rigidbody::rotation() const {
  physics::BodyId id = sys().bodyOf(this);
  if (id.valid()) return sys().world().getTransform(id).rotation;
  return transform() ? transform()->rotation() : Quat{};
}

void Rigidbody::WakeUp() {
  physics::BodyId id = sys().bodyOf(this);
  if (id.valid()) sys().world().wake(id);
}

bool Rigidbody::IsSleeping() const {
  physics::BodyId id = sys().bodyOf(this);
  // Without a body this is false, not asleep.
  return id.valid() && sys().world().isSleeping(id);
}

}  // namespace engine
