// Bodies: creation, world membership, motion and forces.

#include <cmath>

#include "engine/physics/physics_world.h"
#include "engine/physics/sleep_settings.h"
#include "engine/physics/world_impl.h"

namespace engine::physics {
namespace {

// Normalizes first, so a rotation that has drifted from unit length still gives a proper pose.
btTransform makeTransform(Vec3 p, Quat q) { return btTransform(toBt(q.normalized()), toBt(p)); }

bool finite(float v) { return std::isfinite(v); }

// Only collects slots. wakeAround() does the waking once the query has ended, so nothing a wake
// changes can disturb the broadphase while it is being walked.
struct WakeCallback : btBroadphaseAabbCallback {
  explicit WakeCallback(std::vector<uint32_t>& out) : out(out) {}
  bool process(const btBroadphaseProxy* proxy) override {
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    // Deep sleepers are static for Bullet: the caller tells them apart.
    if (auto* r = btRigidBody::upcast(obj); r && r->getUserIndex2() > 0 && !r->isKinematicObject())
      out.push_back(static_cast<uint32_t>(r->getUserIndex2()));
    return true;
  }
  std::vector<uint32_t>& out;
};

}  // namespace

// The first child collider speaks for the whole body: with children on layers 3 and 5, in that
// order, the body collides and is filtered as layer 3. A body without children counts as layer 0.
int PhysicsWorld::Impl::bodyLayer(const BodyRec& b) const {
  return b.children.empty() ? 0 : colliders[b.children.front()].desc.layer;
}

void PhysicsWorld::Impl::refreshProxy(btCollisionObject* obj, int layer) {
  // An object outside the broadphase has no pairs to renew; it gets its masks when it is added.
  if (!obj->getBroadphaseHandle()) return;
  // Bullet judges the filter only when it makes a pair, and a pair whose
  // bounds keep overlapping (a crate resting on the floor) is never made
  // again: re-adding the object makes all its pairs anew under the new masks.
  if (auto* r = btRigidBody::upcast(obj)) {
    // A deep sleeper comes back under the new masks, awake.
    if (BodyRec& b = bodies[r->getUserIndex2()]; b.deepGroup != 0) {
      leaveDeepSleep(static_cast<uint32_t>(r->getUserIndex2()));
      return;
    }
    // Bullet gives a joining body the world's gravity, so the body's own value is saved and put
    // back after the re-add.
    const btVector3 g = r->getGravity();
    world->removeRigidBody(r);
    world->addRigidBody(r, groupOf(layer), maskOf(layer));
    r->setGravity(g);
    // Forced awake, since a sleeper may have lost its support under the new masks.
    if (!r->isStaticOrKinematicObject()) r->activate(true);
  } else {
    world->removeCollisionObject(obj);
    world->addCollisionObject(obj, groupOf(layer), maskOf(layer));
    btVector3 mn, mx;
    obj->getCollisionShape()->getAabb(obj->getWorldTransform(), mn, mx);
    // Whatever rested on this object may no longer collide with it, so dynamic bodies within its
    // bounds are woken to find out.
    wakeAround(mn, mx);
  }
}

// Works on bounding boxes, so it can wake a body that is near but not touching. That costs a
// little time, while a missed one could stay asleep without support.
void PhysicsWorld::Impl::wakeAround(const btVector3& aabbMin, const btVector3& aabbMax) {
  std::vector<uint32_t> found;
  WakeCallback cb(found);
  broadphase->aabbTest(aabbMin, aabbMax, cb);
  for (uint32_t slot : found)
    if (BodyRec& b = bodies[slot]; b.alive && b.rigid && b.type == BodyType::Dynamic) wakeBody(b);
}

// Carries the record's type, mass, rotation lock and gravity over to Bullet. It runs before a body
// joins the world and again after a setter changes one of these, so the record stays the source
// and Bullet's values are derived from it.
void PhysicsWorld::Impl::applyMassProps(BodyRec& b) {
  btRigidBody& r = *b.rigid;
  int flags =
      r.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.type == BodyType::Kinematic) {
    // A kinematic body with mass gets pushed by the solver, so mass 0.
    // setMassProps(0) marks the body static, which would hide it from
    // static colliders and triggers: set the flags after it.
    r.setMassProps(0, btVector3(0, 0, 0));
    r.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Forced, so that it takes effect from whatever activation state the body was in.
    r.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    btVector3 inertia(0, 0, 0);
    r.getCollisionShape()->calculateLocalInertia(b.mass, inertia);
    r.setMassProps(b.mass, inertia);
    r.setCollisionFlags(flags);
    // The plain setter refuses to leave DISABLE_DEACTIVATION, which a body that was kinematic
    // until now still carries; without forcing, it could never fall asleep.
    r.forceActivationState(ACTIVE_TAG);
    r.activate(true);
    // A deep sleeper is static for Bullet and has just been given its mass, so its group needs
    // another look.
    if (b.deepGroup != 0) deepCheck = true;
  }
  // The world-space inertia is derived from the mass properties and the rotation, so it has to
  // follow setMassProps().
  r.updateInertiaTensor();
  r.setAngularFactor(b.freezeRotation ? 0.0f : 1.0f);
  // Gravity comes after the mass because Bullet multiplies the acceleration by the mass it holds
  // at that moment. The flag keeps Bullet from applying world gravity to a body that opted out.
  if (b.useGravity) {
    r.setFlags(r.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    r.setGravity(toBt(gravity));
  } else {
    r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    r.setGravity(btVector3(0, 0, 0));
  }
}

void PhysicsWorld::Impl::autoCcd(BodyRec& b) {
  // Values chosen through setCcd() clear ccdAuto and are left alone from then on.
  if (!b.ccdAuto || !b.isRigid()) return;
  float threshold = 0, radius = 0;
  if (b.type == BodyType::Dynamic && !b.children.empty()) {
    btVector3 mn, mx;
    // Measured in the body's own frame, so a tilted body does not seem thicker than it is.
    b.rigid->getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 half = (mx - mn) * 0.5f;
    float smallest = std::min({half.x(), half.y(), half.z()});
    if (smallest > 0) {
      // Sweep only when a step moves the body by more than its own half
      // size: that is when it could skip through a thin wall.
      threshold = smallest;
      radius = smallest * 0.9f;
    }
  }
  // Both are written even when 0, which switches sweeping off for a body that has become kinematic
  // or lost its colliders.
  b.rigid->setCcdMotionThreshold(threshold);
  b.rigid->setCcdSweptSphereRadius(radius);
}

void PhysicsWorld::Impl::fitRollingFriction(BodyRec& b) {
  if (!b.isRigid()) return;
  // Rounds roll on without it, and they have no edge to rock on: theirs
  // stays whole.
  const int type = b.rigid->getCollisionShape()->getShapeType();
  if (type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE) {
    // Written rather than assumed, because the body may have had another shape, with reduced
    // values, before.
    b.rigid->setRollingFriction(kRollingFriction);
    b.rigid->setSpinningFriction(kSpinningFriction);
    return;
  }
  // Stays 0 for a body without colliders; the max below keeps a negative size out of rollingArm().
  float smallest = 0;
  if (!b.children.empty()) {
    btVector3 mn, mx;
    b.rigid->getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
    const btVector3 half = (mx - mn) * 0.5f;
    smallest = std::max(0.0f, std::min({half.x(), half.y(), half.z()}));
  }
  b.rigid->setRollingFriction(rollingArm(kRollingFriction, smallest));
  b.rigid->setSpinningFriction(rollingArm(kSpinningFriction, smallest));
}

void PhysicsWorld::Impl::addRigidToWorld(BodyRec& b) {
  if (b.inWorld) return;
  // Must precede the add: Bullet sorts a body into its static or moving lists by the flags it has
  // on joining.
  applyMassProps(b);
  int layer = bodyLayer(b);
  world->addRigidBody(b.rigid.get(), groupOf(layer), maskOf(layer));
  // Gravity is set when a body joins; ours may differ per body.
  b.rigid->setGravity(b.useGravity ? toBt(gravity) : btVector3(0, 0, 0));
  b.inWorld = true;
}

void PhysicsWorld::Impl::removeRigidFromWorld(BodyRec& b) {
  if (!b.inWorld) return;
  btVector3 mn, mx;
  // Taken before anything changes, for the wake at the end.
  b.rigid->getAabb(mn, mx);
  world->removeRigidBody(b.rigid.get());
  b.inWorld = false;
  dropHeldContacts(b.rigid.get());
  unparkTouching(b);
  if (b.inRestingPair) restingRecheck = true;
  if (b.deepGroup != 0) {
    // Leaves its group; every way back in sets its mass again.
    if (auto it = deepGroups.find(b.deepGroup); it != deepGroups.end()) {
      // Only this body leaves; the others keep their group, and an emptied group is erased so that
      // no number points to an empty list.
      const BodyId self = bodyIdOf(static_cast<uint32_t>(b.rigid->getUserIndex2()));
      std::erase(it->second, self);
      if (it->second.empty()) deepGroups.erase(it);
    }
    // deepGroup and deepCount change together. Zeroing the group here is what keeps a later
    // removal from lowering the count twice.
    b.deepGroup = 0;
    b.asleepFor = 0;
    --deepCount;
  }
  // What rested on it must not hang in the air asleep.
  if (!b.children.empty()) {
    // Contacts can hold across a small gap, so a body at rest may lie just outside the exact
    // bounds. The margin covers that gap.
    const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    wakeSleepersAround(mn - margin, mx + margin);
  }
}

// Places the colliders that have a collision object of their own at body pose times local offset.
// Bullet does not know they belong to the body, so without this they would stay behind when it is
// moved.
void PhysicsWorld::Impl::syncFollowers(const BodyRec& b) {
  if (!b.isRigid()) return;
  const btTransform& t = b.rigid->getWorldTransform();
  for (uint32_t s : b.colliders) {
    ColliderRec& c = colliders[s];
    if (!c.object || !c.object->getBroadphaseHandle()) continue;
    c.object->setWorldTransform(t * c.local);
    // The broadphase keeps its own copy of the bounds; left stale, it would miss pairs at the new
    // place.
    world->updateSingleAabb(c.object.get());
  }
}

// --- PhysicsWorld: bodies ----------------------------------------------------

BodyId PhysicsWorld::createBody(const BodyDesc& in) {
  // Bad numbers are replaced rather than refused, so the caller gets a usable body: a mass of -2
  // becomes 1 with a warning, a negative damping becomes 0 without one.
  Impl& I = *impl_;
  BodyDesc d = in;
  if (!d.position.isFinite()) {
    Log::warning("physics: createBody got a non-finite position; placing the body at the origin");
    d.position = {};
  }
  if (!finite(d.mass) || d.mass <= 0) {
    if (d.type != BodyType::Static) {
      Log::warning("physics: createBody mass " + std::to_string(d.mass) + " must be above 0 kg; using 1");
    }
    d.mass = 1.0f;
  }
  if (!finite(d.linearDamping) || d.linearDamping < 0) d.linearDamping = 0;
  if (!finite(d.angularDamping) || d.angularDamping < 0) d.angularDamping = 0;

  uint32_t slot;
  if (!I.freeBodies.empty()) {
    slot = I.freeBodies.back();
    I.freeBodies.pop_back();
  } else {
    slot = static_cast<uint32_t>(I.bodies.size());
    I.bodies.emplace_back();
  }
  BodyRec& b = I.bodies[slot];
  // The generation outlives the record. If slot 5 last held generation 3, the next body there is
  // {5, 4}, so an old id {5, 3} cannot be mistaken for it.
  uint32_t generation = b.generation + 1;
  b = BodyRec{};
  b.generation = generation;
  b.alive = true;
  b.type = d.type;
  b.user = d.user;
  b.enabled = d.enabled;
  b.mass = d.mass;
  b.linearDamping = d.linearDamping;
  b.angularDamping = d.angularDamping;
  b.useGravity = d.useGravity;
  b.freezeRotation = d.freezeRotation;
  // For a static body this stays the pose of record; the other types are read back from Bullet.
  b.pose = makeTransform(d.position, d.rotation);
  if (d.startAsleep && d.type != BodyType::Dynamic) {
    Log::warning("physics: createBody startAsleep is for dynamic bodies only; ignored");
  } else if (d.startAsleep) {
    // Only a request at this point, though isSleeping() already reports such a body as asleep.
    b.sleepPending = true;
    I.sleepersPending = true;
  }
  if (d.type != BodyType::Static) {
    // Bullet receives raw pointers to the motion state and the shape, so the record owns them and
    // they must live as long as the body. The compound starts empty, and no inertia is given yet:
    // applyMassProps() works it out from the shape.
    b.motion = std::make_unique<btDefaultMotionState>(b.pose);
    b.compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(b.mass, b.motion.get(), b.compound.get());
    // Damping is ours (1/s, the mainstream form), not Bullet's.
    info.m_linearDamping = 0;
    info.m_angularDamping = 0;
    info.m_linearSleepingThreshold = kSleepLinear;
    info.m_angularSleepingThreshold = kSleepAngular;
    info.m_rollingFriction = kRollingFriction;
    info.m_spinningFriction = kSpinningFriction;
    b.rigid = std::make_unique<btRigidBody>(info);
    b.rigid->setUserIndex(-1);
    // The way back from a Bullet object to its record; the wake query, refreshProxy() and
    // removeRigidFromWorld() depend on it.
    b.rigid->setUserIndex2(static_cast<int>(slot));
    if (b.enabled) I.addRigidToWorld(b);
  }
  return {slot, generation};
}

void PhysicsWorld::destroyBody(BodyId id) {
  Impl& I = *impl_;
  BodyRec* b = I.body(id, "destroyBody");
  if (!b) return;
  // Colliders first: each one leaves the body's shape before its own goes.
  std::vector<uint32_t> slots = b->colliders;
  // Walks a copy, because removing a collider may change the body's own list.
  for (uint32_t s : slots) removeCollider(I.colliderIdOf(s));
  I.removeRigidFromWorld(*b);
  // Resetting the record deletes the Bullet body, so it has to be out of the world by now. The
  // generation is carried across for the next body in this slot.
  uint32_t generation = b->generation;
  *b = BodyRec{};
  b->generation = generation;
  I.freeBodies.push_back(id.index);
}

bool PhysicsWorld::isAlive(BodyId id) const { return impl_->body(id, nullptr) != nullptr; }

BodyType PhysicsWorld::bodyType(BodyId id) const {
  const BodyRec* b = impl_->body(id, "bodyType");
  // A dead id reads as Static, so use isAlive() where the difference matters.
  return b ? b->type : BodyType::Static;
}

uint64_t PhysicsWorld::bodyUser(BodyId id) const {
  const BodyRec* b = impl_->body(id, "bodyUser");
  return b ? b->user : 0;
}

void PhysicsWorld::setEnabled(BodyId id, bool enabled) {
  Impl& I = *impl_;
  BodyRec* b = I.body(id, "setEnabled");
  if (!b || b->enabled == enabled) return;
  b->enabled = enabled;
  if (b->isRigid()) {
    if (enabled) {
      // Enabling goes through a shape rebuild, while disabling only takes the body out of the
      // world and keeps its record.
      I.rebuildRigidShape(id.index);
    } else {
      I.removeRigidFromWorld(*b);
    }
  }
  std::vector<uint32_t> slots = b->colliders;
  // After the body itself, so each collider is brought in line with the body's new state.
  for (uint32_t s : slots) I.syncCollider(s);
}

bool PhysicsWorld::isEnabled(BodyId id) const {
  const BodyRec* b = impl_->body(id, "isEnabled");
  return b && b->enabled;
}

void PhysicsWorld::setTransform(BodyId id, Vec3 position, Quat rotation) {
  Impl& I = *impl_;
  BodyRec* b = I.body(id, "setTransform");
  if (!b) return;
  if (!position.isFinite()) {
    Log::warning("physics: setTransform got a non-finite position for " + describe(id) + "; ignored");
    return;
  }
  btTransform t = makeTransform(position, rotation);
  ++I.placements;
  if (b->isRigid()) {
    btRigidBody& r = *b->rigid;
    if (b->inWorld && b->type == BodyType::Kinematic) {
      // What slept deeply on it where it was must not hang there (Bullet
      // wakes the others through their contacts with it this step).
      btVector3 mn, mx;
      // These are the old bounds: the sleepers have to be found before the body moves away from
      // them.
      r.getAabb(mn, mx);
      const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
      I.wakeSleepersAround(mn - margin, mx + margin, true);
    }
    // All three poses are set. Bullet infers a kinematic body's velocity from the gap between its
    // interpolation pose and its motion state, so making them equal turns this into a jump without
    // speed. With the motion state left behind, the next step would pull the body back.
    r.setCenterOfMassTransform(t);
    r.setInterpolationWorldTransform(t);
    b->motion->setWorldTransform(t);
    if (b->inWorld) {
      I.world->updateSingleAabb(&r);
      // A sleeping body would otherwise hang at its new place.
      if (b->type == BodyType::Dynamic) I.wakeBody(*b);
      // A teleported kinematic body meets what it lands in this step.
      if (b->type == BodyType::Kinematic) b->placed = true;
    }
    I.syncFollowers(*b);
    return;
  }
  // A static set moved by code: wake whatever it leaves or lands on.
  b->pose = t;
  for (uint32_t s : b->colliders) {
    ColliderRec& c = I.colliders[s];
    if (!c.object || !c.object->getBroadphaseHandle()) continue;
    btVector3 oldMin, oldMax, newMin, newMax;
    c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), oldMin, oldMax);
    c.object->setWorldTransform(t * c.local);
    I.world->updateSingleAabb(c.object.get());
    c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), newMin, newMax);
    // One box around both places: a floor moved from x 0..1 to 3..4 wakes what lies in 0..4,
    // including bodies between the two.
    oldMin.setMin(newMin);
    oldMax.setMax(newMax);
    I.wakeAround(oldMin, oldMax);
    // A deep sleeper resting on it may lie a hair above its bounds, and has
    // no pair with it through which Bullet would notice.
    const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    I.wakeSleepersAround(oldMin - margin, oldMax + margin, true);
  }
}

Pose PhysicsWorld::getTransform(BodyId id) const {
  const BodyRec* b = impl_->body(id, "getTransform");
  if (!b) return {};
  // The record's pose is not kept up to date for rigid bodies, so it serves static ones only.
  const btTransform& t = b->isRigid() ? b->rigid->getWorldTransform() : b->pose;
  return {fromBt(t.getOrigin()), fromBt(t.getRotation())};
}

void PhysicsWorld::moveKinematic(BodyId id, Vec3 position, Quat rotation) {
  BodyRec* b = impl_->body(id, "moveKinematic");
  if (!b) return;
  if (b->type != BodyType::Kinematic) {
    // The other types have no motion to infer, so for them the call is a plain teleport.
    setTransform(id, position, rotation);
    return;
  }
  if (!position.isFinite()) {
    Log::warning("physics: moveKinematic got a non-finite position for " + describe(id) + "; ignored");
    return;
  }
  // Bullet reads the motion state once per step and infers the velocity.
  b->motion->setWorldTransform(makeTransform(position, rotation));
  // Until that step getTransform() still returns the old pose, since only the motion state has
  // changed.
  ++impl_->placements;
}

void PhysicsWorld::moveTowards(BodyId id, Vec3 target) {
  BodyRec* b = impl_->body(id, "moveTowards");
  if (!b) return;
  if (!target.isFinite()) {
    Log::warning("physics: moveTowards got a non-finite target for " + describe(id) + "; ignored");
    return;
  }
  if (b->type == BodyType::Dynamic) {
    // Only stored here, so a second call before the next step replaces the first.
    b->moveTarget = target;
    if (b->deepGroup != 0) impl_->deepCheck = true;
  } else {
    // Keeps the current rotation. A static body also comes this way and ends up in setTransform().
    moveKinematic(id, target, getTransform(id).rotation);
  }
}

void PhysicsWorld::setKinematic(BodyId id, bool kinematic) {
  Impl& I = *impl_;
  BodyRec* b = I.rigid(id, "setKinematic");
  if (!b) return;
  BodyType want = kinematic ? BodyType::Kinematic : BodyType::Dynamic;
  if (b->type == want) return;
  // Bullet only takes the new flags, mass and gravity on re-adding.
  bool wasIn = b->inWorld;
  // Taken out while the old type still holds, which also wakes sleepers that lay on it.
  I.removeRigidFromWorld(*b);
  b->type = want;
  // The target belongs to the dynamic way of moving and must not come back to life after a later
  // switch.
  b->moveTarget.reset();
  btRigidBody& r = *b->rigid;
  // Starts the new type at rest; a body turned dynamic does not inherit the speed inferred from
  // its kinematic moves.
  r.setLinearVelocity(btVector3(0, 0, 0));
  r.setAngularVelocity(btVector3(0, 0, 0));
  r.clearForces();
  // Drops a kinematic move still waiting in the motion state, so the body stays where it is now.
  b->motion->setWorldTransform(r.getWorldTransform());
  r.setInterpolationWorldTransform(r.getWorldTransform());
  // addRigidToWorld() does this again, but a disabled body does not get there and needs the right
  // flags too.
  I.applyMassProps(*b);
  I.autoCcd(*b);
  if (wasIn) I.addRigidToWorld(*b);
}

bool PhysicsWorld::isKinematic(BodyId id) const {
  const BodyRec* b = impl_->body(id, "isKinematic");
  return b && b->type == BodyType::Kinematic;
}

void PhysicsWorld::setMass(BodyId id, float kg) {
  BodyRec* b = impl_->rigid(id, "setMass");
  if (!b) return;
  if (!finite(kg) || kg <= 0) {
    Log::warning("physics: setMass " + std::to_string(kg) + " must be above 0 kg; mass left unchanged");
    return;
  }
  // A kinematic body keeps the value in its record only, as its mass in Bullet is 0, and gets it
  // when it turns dynamic.
  b->mass = kg;
  if (b->type == BodyType::Dynamic) {
    impl_->wakeBody(*b);
    impl_->applyMassProps(*b);
  }
}

float PhysicsWorld::mass(BodyId id) const {
  const BodyRec* b = impl_->body(id, "mass");
  // Reports a kinematic body's stored mass, not the 0 Bullet uses for it.
  return b && b->isRigid() ? b->mass : 0.0f;
}

void PhysicsWorld::setVelocity(BodyId id, Vec3 v) {
  BodyRec* b = impl_->rigid(id, "setVelocity");
  if (!b || b->type != BodyType::Dynamic) return;  // kinematic bodies take their velocity from their moves
  if (!v.isFinite()) {
    Log::warning("physics: setVelocity got a non-finite vector for " + describe(id) + "; ignored");
    return;
  }
  // Setting a velocity does not wake a body in Bullet, and a sleeper would not move with it.
  impl_->wakeBody(*b);
  b->rigid->setLinearVelocity(toBt(v));
}

Vec3 PhysicsWorld::velocity(BodyId id) const {
  const BodyRec* b = impl_->body(id, "velocity");
  return b && b->isRigid() ? fromBt(b->rigid->getLinearVelocity()) : Vec3{};
}

void PhysicsWorld::setAngularVelocity(BodyId id, Vec3 degPerSec) {
  BodyRec* b = impl_->rigid(id, "setAngularVelocity");
  if (!b || b->type != BodyType::Dynamic) return;
  if (!degPerSec.isFinite()) {
    Log::warning("physics: setAngularVelocity got a non-finite vector for " + describe(id) + "; ignored");
    return;
  }
  impl_->wakeBody(*b);
  // Callers use degrees and Bullet radians: 180 degrees per second is stored as about 3.14.
  b->rigid->setAngularVelocity(toBt(degPerSec * kDeg2Rad));
}

Vec3 PhysicsWorld::angularVelocity(BodyId id) const {
  const BodyRec* b = impl_->body(id, "angularVelocity");
  return b && b->isRigid() ? fromBt(b->rigid->getAngularVelocity()) * kRad2Deg : Vec3{};
}

Vec3 PhysicsWorld::pointVelocity(BodyId id, Vec3 worldPoint) const {
  const BodyRec* b = impl_->body(id, "pointVelocity");
  if (!b || !b->isRigid()) return {};
  btRigidBody& r = *b->rigid;
  // Adds the spin's share at that point: moving at (1, 0, 0) and turning 2 rad/s about +Y, a point
  // 1 m along +Z from the centre of mass moves at (3, 0, 0).
  return fromBt(r.getVelocityInLocalPoint(toBt(worldPoint) - r.getCenterOfMassPosition()));
}

void PhysicsWorld::addForce(BodyId id, Vec3 f, ForceMode mode) {
  BodyRec* b = impl_->rigid(id, "addForce");
  // Outside the world no step would use the force up, so it is dropped rather than stored.
  if (!b || b->type != BodyType::Dynamic || !b->inWorld) return;
  if (!f.isFinite()) {
    Log::warning("physics: addForce got a non-finite vector for " + describe(id) + "; ignored");
    return;
  }
  impl_->wakeBody(*b);  // forces alone do not wake a sleeping body
  btRigidBody& r = *b->rigid;
  // For a 2 kg body, f = 10 and a 0.02 s step: Force adds 0.1 m/s over the step and Acceleration
  // 0.2, while Impulse adds 5 m/s at once and VelocityChange 10.
  switch (mode) {
    case ForceMode::Force:
      r.applyCentralForce(toBt(f));
      break;
    case ForceMode::Acceleration:
      r.applyCentralForce(toBt(f * b->mass));
      break;
    case ForceMode::Impulse:
      r.applyCentralImpulse(toBt(f));
      break;
    case ForceMode::VelocityChange:
      r.applyCentralImpulse(toBt(f * b->mass));
      break;
  }
}

void PhysicsWorld::addForceAtPosition(BodyId id, Vec3 f, Vec3 point, ForceMode mode) {
  BodyRec* b = impl_->rigid(id, "addForceAtPosition");
  if (!b || b->type != BodyType::Dynamic || !b->inWorld) return;
  if (!f.isFinite() || !point.isFinite()) {
    Log::warning("physics: addForceAtPosition got a non-finite vector for " + describe(id) + "; ignored");
    return;
  }
  impl_->wakeBody(*b);
  btRigidBody& r = *b->rigid;
  // Bullet wants the lever arm from the centre of mass, along world axes, not a world point.
  btVector3 rel = toBt(point) - r.getCenterOfMassPosition();
  // Cancels the mass for the straight motion only; the resulting spin still depends on how the
  // mass is spread.
  float scaleBy = (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) ? b->mass : 1.0f;
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
    r.applyForce(toBt(f * scaleBy), rel);
  } else {
    r.applyImpulse(toBt(f * scaleBy), rel);
  }
}

void PhysicsWorld::addTorque(BodyId id, Vec3 t, ForceMode mode) {
  BodyRec* b = impl_->rigid(id, "addTorque");
  if (!b || b->type != BodyType::Dynamic || !b->inWorld) return;
  if (!t.isFinite()) {
    Log::warning("physics: addTorque got a non-finite vector for " + describe(id) + "; ignored");
    return;
  }
  impl_->wakeBody(*b);
  btRigidBody& r = *b->rigid;
  // No degree conversion here, unlike setAngularVelocity().
  btVector3 torque = toBt(t);
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
    // The mass-independent modes are given in rad/s² (or rad/s) of the body.
    torque = r.getInvInertiaTensorWorld().inverse() * torque;
  }
  // Force and Acceleration act over the next step, the other two change the spin at once. With
  // rotation frozen the angular factor of 0 cancels both.
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
    r.applyTorque(torque);
  } else {
    r.applyTorqueImpulse(torque);
  }
}

void PhysicsWorld::addExplosionForce(BodyId id, float force, Vec3 centre, float radius, float upwards,
                                     ForceMode mode) {
  BodyRec* b = impl_->rigid(id, "addExplosionForce");
  if (!b || b->type != BodyType::Dynamic || !b->inWorld) return;
  if (!finite(force) || !finite(radius) || !finite(upwards) || !centre.isFinite() || radius < 0) {
    Log::warning("physics: addExplosionForce needs finite values and radius >= 0; ignored");
    return;
  }
  btRigidBody& r = *b->rigid;
  btVector3 mn, mx;
  r.getAabb(mn, mx);
  btVector3 c = toBt(centre);
  // Clamps the centre into the body's box to find its nearest point. A centre inside the box gives
  // distance 0 and so the full force.
  btVector3 nearest = c;
  nearest.setMax(mn);
  nearest.setMin(mx);
  float d = (nearest - c).length();
  // Returns before anything is woken, so a body out of range sleeps on.
  if (radius > 0 && d > radius) return;
  // Radius 5 with the nearest point 2 m away leaves 0.6 of the force. A radius of 0 means neither
  // limit nor falloff.
  float falloff = radius > 0 ? 1.0f - d / radius : 1.0f;
  // Lowers only the point the push comes from, which tilts it upwards; distance and falloff still
  // use the real centre.
  Vec3 from = centre - Vec3::up() * upwards;
  Vec3 dir = (fromBt(r.getCenterOfMassPosition()) - from).normalized();
  // A body centred exactly on that point has no direction away from it, so it goes straight up.
  if (dir == Vec3{}) dir = Vec3::up();
  addForce(id, dir * (force * falloff), mode);
}

void PhysicsWorld::explode(float force, Vec3 centre, float radius, float upwards, ForceMode mode,
                           uint32_t layerMask) {
  Impl& I = *impl_;
  for (size_t i = 1; i < I.bodies.size(); ++i) {
    BodyRec& b = I.bodies[i];
    if (!b.alive || b.type != BodyType::Dynamic || !b.inWorld) continue;
    // One bit per layer, judged by the body's first collider: a mask of 4 reaches layer 2 only.
    if (!((layerMask >> I.bodyLayer(b)) & 1u)) continue;
    addExplosionForce(I.bodyIdOf(static_cast<uint32_t>(i)), force, centre, radius, upwards, mode);
  }
}

void PhysicsWorld::freezeRotation(BodyId id, bool frozen) {
  BodyRec* b = impl_->rigid(id, "freezeRotation");
  if (!b) return;
  b->freezeRotation = frozen;
  b->rigid->setAngularFactor(frozen ? 0.0f : 1.0f);
  // The zero factor stops new spin but not the spin already there. Unfreezing does not bring it
  // back.
  if (frozen) b->rigid->setAngularVelocity(btVector3(0, 0, 0));
}

void PhysicsWorld::setDamping(BodyId id, float linear, float angular) {
  BodyRec* b = impl_->rigid(id, "setDamping");
  if (!b) return;
  if (!finite(linear) || !finite(angular) || linear < 0 || angular < 0) {
    Log::warning("physics: setDamping values must be finite and >= 0 (1/s); left unchanged");
    return;
  }
  // Kept in the record only: Bullet's own damping was set to 0 in createBody().
  b->linearDamping = linear;
  b->angularDamping = angular;
}

void PhysicsWorld::setUseGravity(BodyId id, bool use) {
  BodyRec* b = impl_->rigid(id, "setUseGravity");
  if (!b || b->useGravity == use) return;
  b->useGravity = use;
  if (b->type == BodyType::Dynamic) {
    // A body asleep on nothing, or held up without gravity, would not react to the change until
    // something else woke it.
    impl_->wakeBody(*b);
    impl_->applyMassProps(*b);
  }
}

bool PhysicsWorld::usesGravity(BodyId id) const {
  const BodyRec* b = impl_->body(id, "usesGravity");
  return b && b->isRigid() && b->useGravity;
}

void PhysicsWorld::wake(BodyId id) {
  BodyRec* b = impl_->rigid(id, "wake");
  if (b && b->type == BodyType::Dynamic) impl_->wakeBody(*b);
}

bool PhysicsWorld::isSleeping(BodyId id) const {
  // The type is tested first, because a static body has no Bullet object to ask.
  const BodyRec* b = impl_->body(id, "isSleeping");
  // An idle kinematic body is held asleep for Bullet only, so it stops
  // waking what it touches; to game code it never sleeps.
  return b && b->type == BodyType::Dynamic &&
         (b->sleepPending || b->rigid->getActivationState() == ISLAND_SLEEPING);
}

void PhysicsWorld::setCcd(BodyId id, float motionThreshold, float sweptRadius) {
  BodyRec* b = impl_->rigid(id, "setCcd");
  if (!b) return;
  if (!finite(motionThreshold) || !finite(sweptRadius) || motionThreshold < 0 || sweptRadius < 0) {
    Log::warning("physics: setCcd values must be finite and >= 0 (metres); left unchanged");
    return;
  }
  // Without this, the next autoCcd() would overwrite the caller's values. A threshold of 0 turns
  // sweeping off.
  b->ccdAuto = false;
  b->rigid->setCcdMotionThreshold(motionThreshold);
  b->rigid->setCcdSweptSphereRadius(sweptRadius);
}

PhysicsWorld::Counters PhysicsWorld::counters() const {
  const Impl& I = *impl_;
  Counters out;
  // Pairs count overlapping bounds, so they can outnumber real contacts.
  out.broadphasePairs = I.world->getPairCache()->getNumOverlappingPairs();
  out.manifolds = I.dispatcher->getNumManifolds();
  for (size_t i = 1; i < I.bodies.size(); ++i) {
    const BodyRec& b = I.bodies[i];
    if (b.alive && b.type == BodyType::Dynamic && b.inWorld && b.rigid->isActive()) ++out.awakeBodies;
  }
  return out;
}

uint64_t PhysicsWorld::placementCount() const { return impl_->placements; }

PhysicsWorld::Tuning PhysicsWorld::tuning() {
  // Filled by position, so the order here must match the members of Tuning.
  return {kSleepLinear,      kSleepAngular,   kTouchDistance, kSleepAfter,   kRollingFriction,
          kSpinningFriction, kDeepSleepAfter, kWakeReach,     kManifoldPool, kAlgorithmPool};
}

}  // namespace engine::physics
