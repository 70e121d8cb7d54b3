// Deep sleep and idle kinematic bodies.
//
// A body Bullet holds asleep still costs it every step: the island pass, the
// activation walk over the non-static bodies, and a broadphase pair (and the
// dispatcher's look at it) with whatever it rests on. After kDeepSleepAfter
// asleep, a body is handed to Bullet as a static object instead: no mass, in
// no walk over moving bodies, and its pairs with other static things are
// dropped by the pair filter. To game code it is just asleep. It comes back
// as the same dynamic body (mass, inertia, gravity, zero speeds), together
// with every body it fell asleep with, as soon as anything could move it:
// a moving body's bounds for the coming step reach it, code writes to it or
// its colliders, or something it may rest on goes away. Bullet's own wakes
// (activate) do nothing to a static object, so every write path wakes
// through wakeBody, and a deep sleeper that something activated anyway is
// woken properly before the next step.
//
// Bullet also wakes whatever an awake kinematic body has a manifold with,
// moving or not: a character standing in a heap would keep it awake for
// ever. A kinematic body that is not moved in a step is put to sleep for it.

#include <algorithm>

#include "engine/physics/physics_world.h"
#include "engine/physics/sleep_settings.h"
#include "engine/physics/world_impl.h"

namespace engine::physics {
namespace {

// A kinematic body asked to stay within this of where it is counts as idle.
constexpr float kIdleDistance = 1e-5f;
constexpr float kIdleBasis = 1e-5f;

// Dynamic bodies whose bounds meet a box: deep sleepers, and Bullet's
// sleepers too when asked.
struct SleeperFinder : btBroadphaseAabbCallback {
  SleeperFinder(const PhysicsWorld::Impl& impl, std::vector<uint32_t>& out, bool sleepersToo)
      : impl(impl), out(out), sleepersToo(sleepersToo) {}
  bool process(const btBroadphaseProxy* proxy) override {
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const int slot = obj ? obj->getUserIndex2() : 0;
    if (slot <= 0 || static_cast<size_t>(slot) >= impl.bodies.size()) return true;
    const BodyRec& b = impl.bodies[slot];
    if (b.rigid.get() != obj || b.type != BodyType::Dynamic) return true;
    if (b.deepGroup != 0 || (sleepersToo && obj->getActivationState() == ISLAND_SLEEPING))
      out.push_back(static_cast<uint32_t>(slot));
    return true;
  }
  const PhysicsWorld::Impl& impl;
  std::vector<uint32_t>& out;
  bool sleepersToo;
};

bool nearlySame(const btTransform& a, const btTransform& b) {
  if ((a.getOrigin() - b.getOrigin()).length2() > kIdleDistance * kIdleDistance) return false;
  for (int r = 0; r < 3; ++r) {
    const btVector3 d = (a.getBasis()[r] - b.getBasis()[r]).absolute();
    if (d.x() > kIdleBasis || d.y() > kIdleBasis || d.z() > kIdleBasis) return false;
  }
  return true;
}

}  // namespace

void PhysicsWorld::Impl::wakeBody(BodyRec& b) {
  if (!b.isRigid() || b.type != BodyType::Dynamic) return;
  if (b.deepGroup != 0) {
    leaveDeepSleep(static_cast<uint32_t>(b.rigid->getUserIndex2()));
  } else {
    b.rigid->activate(true);
  }
}

void PhysicsWorld::Impl::wakeSleepersAround(const btVector3& aabbMin, const btVector3& aabbMax,
                                            bool deepOnly) {
  if (deepOnly && deepCount == 0) return;
  std::vector<uint32_t> found;
  SleeperFinder finder(*this, found, !deepOnly);
  broadphase->aabbTest(aabbMin, aabbMax, finder);
  for (uint32_t slot : found) wakeBody(bodies[slot]);
}

void PhysicsWorld::Impl::leaveDeepSleep(uint32_t slot) {
  const uint32_t group = bodies[slot].deepGroup;
  if (group == 0) return;
  std::vector<BodyId> members;
  if (auto it = deepGroups.find(group); it != deepGroups.end()) {
    members.swap(it->second);
    deepGroups.erase(it);
  }
  if (std::find(members.begin(), members.end(), bodyIdOf(slot)) == members.end())
    members.push_back(bodyIdOf(slot));
  for (BodyId id : members) {
    BodyRec* m = body(id, nullptr);
    if (!m || m->deepGroup != group) continue;
    m->deepGroup = 0;
    m->asleepFor = 0;
    --deepCount;
    world->removeRigidBody(m->rigid.get());
    m->inWorld = false;
    // The exact dynamic body again: mass, inertia, flags, gravity, awake.
    addRigidToWorld(*m);
  }
}

void PhysicsWorld::Impl::beforeStep(float dt) {
  const bool anyDeep = deepCount > 0;
  std::vector<uint32_t>& wake = wakeScratch;
  wake.clear();
  SleeperFinder finder(*this, wake, false);
  for (size_t i = 1; i < bodies.size(); ++i) {
    BodyRec& b = bodies[i];
    if (!b.alive || !b.isRigid() || !b.inWorld) continue;
    btRigidBody& r = *b.rigid;
    if (b.type == BodyType::Kinematic) {
      btTransform target;
      b.motion->getWorldTransform(target);
      const btTransform& now = r.getWorldTransform();
      if (b.placed || !nearlySame(target, now)) {
        b.placed = false;
        if (r.getActivationState() != DISABLE_DEACTIVATION) r.forceActivationState(DISABLE_DEACTIVATION);
        if (anyDeep) {
          btVector3 mn, mx, tmn, tmx;
          r.getCollisionShape()->getAabb(now, mn, mx);
          r.getCollisionShape()->getAabb(target, tmn, tmx);
          mn.setMin(tmn);
          mx.setMax(tmx);
          const btVector3 slack(gContactBreakingThreshold + kWakeReach,
                                gContactBreakingThreshold + kWakeReach,
                                gContactBreakingThreshold + kWakeReach);
          broadphase->aabbTest(mn - slack, mx + slack, finder);
        }
      } else if (r.getActivationState() != ISLAND_SLEEPING) {
        // Idle: where it was asked to be, with no speed to hand the solver.
        r.setWorldTransform(target);
        r.setInterpolationWorldTransform(target);
        r.setLinearVelocity(btVector3(0, 0, 0));
        r.setAngularVelocity(btVector3(0, 0, 0));
        r.setInterpolationLinearVelocity(btVector3(0, 0, 0));
        r.setInterpolationAngularVelocity(btVector3(0, 0, 0));
        r.forceActivationState(ISLAND_SLEEPING);
      }
      continue;
    }
    if (b.type != BodyType::Dynamic) continue;
    if (b.deepGroup != 0) {
      // Activated by a call that went round wakeBody, or about to be moved.
      if (r.getActivationState() != ISLAND_SLEEPING || b.moveTarget) wake.push_back(static_cast<uint32_t>(i));
      continue;
    }
    if (!anyDeep || !r.isActive() || !r.getBroadphaseHandle()) continue;
    // A body slower than a sleeper may be cannot close a gap in one step that
    // matters: if it comes to touch a deep sleeper, the contact wakes it
    // after the step (afterStep). Only faster ones sweep ahead; bodies
    // rocking in a heap beside a sleeping one would otherwise wake it all
    // the time.
    if (r.getLinearVelocity().length2() < kSleepLinear * kSleepLinear &&
        r.getAngularVelocity().length2() < kSleepAngular * kSleepAngular)
      continue;
    // Where this step can take it: its bounds (with Bullet's contact
    // margin) swept by its speed and gravity, grown by its spin.
    const btBroadphaseProxy* h = r.getBroadphaseHandle();
    btVector3 mn = h->m_aabbMin, mx = h->m_aabbMax;
    btVector3 v = r.getLinearVelocity();
    if (b.useGravity) v += toBt(gravity) * dt;
    v *= dt;
    btVector3 lo = v, hi = v;
    lo.setMin(btVector3(0, 0, 0));
    hi.setMax(btVector3(0, 0, 0));
    const float reach = r.getAngularVelocity().length() * dt * 0.5f * (mx - mn).length() + kWakeReach;
    const btVector3 grow(reach, reach, reach);
    broadphase->aabbTest(mn + lo - grow, mx + hi + grow, finder);
  }
  for (uint32_t slot : wake) leaveDeepSleep(slot);
}

bool PhysicsWorld::Impl::deepSleeper(const btCollisionObject* obj) const {
  const int slot = obj->getUserIndex2();
  return slot > 0 && static_cast<size_t>(slot) < bodies.size() && bodies[slot].deepGroup != 0 &&
         bodies[slot].rigid.get() == obj;
}

void PhysicsWorld::Impl::afterStep(float dt) {
  if (deepCount > 0) {
    // An awake body that came to touch a deep sleeper (slowly, or woken in
    // the step) met it as a static object this once; it wakes for the next.
    std::vector<uint32_t>& wake = wakeScratch;
    wake.clear();
    const int manifolds = dispatcher->getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
      const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
      if (manifold->getNumContacts() == 0) continue;
      const btCollisionObject* o0 = manifold->getBody0();
      const btCollisionObject* o1 = manifold->getBody1();
      const bool deep0 = deepSleeper(o0);
      if (deep0 == deepSleeper(o1)) continue;
      const btCollisionObject* deep = deep0 ? o0 : o1;
      const btCollisionObject* other = deep0 ? o1 : o0;
      if (!other->isActive() || !other->hasContactResponse()) continue;
      for (int p = 0; p < manifold->getNumContacts(); ++p) {
        if (manifold->getContactPoint(p).getDistance() <= kTouchDistance) {
          wake.push_back(static_cast<uint32_t>(deep->getUserIndex2()));
          break;
        }
      }
    }
    for (uint32_t slot : wake) leaveDeepSleep(slot);
  }
  std::vector<std::pair<int, uint32_t>>& ready = settleScratch;
  ready.clear();
  for (size_t i = 1; i < bodies.size(); ++i) {
    BodyRec& b = bodies[i];
    if (!b.alive || b.type != BodyType::Dynamic || !b.inWorld || b.deepGroup != 0) continue;
    if (b.rigid->getActivationState() != ISLAND_SLEEPING) {
      b.asleepFor = 0;
      continue;
    }
    b.asleepFor += dt;
    if (b.asleepFor >= kDeepSleepAfter) ready.emplace_back(b.rigid->getIslandTag(), static_cast<uint32_t>(i));
  }
  if (ready.empty()) return;
  // Bullet puts an island to sleep at once, so its bodies get here in the
  // same step: each island becomes one group.
  std::sort(ready.begin(), ready.end());
  int lastTag = 0;
  uint32_t group = 0;
  for (size_t k = 0; k < ready.size(); ++k) {
    const auto [tag, slot] = ready[k];
    if (k == 0 || tag != lastTag || tag < 0) group = ++nextDeepGroup == 0 ? ++nextDeepGroup : nextDeepGroup;
    lastTag = tag;
    BodyRec& b = bodies[slot];
    btRigidBody& r = *b.rigid;
    world->removeRigidBody(&r);
    r.setLinearVelocity(btVector3(0, 0, 0));
    r.setAngularVelocity(btVector3(0, 0, 0));
    r.clearForces();
    r.setMassProps(0, btVector3(0, 0, 0));  // marks it static
    r.updateInertiaTensor();
    const int layer = bodyLayer(b);
    world->addRigidBody(&r, groupOf(layer), maskOf(layer));  // static: Bullet holds it asleep
    b.deepGroup = group;
    ++deepCount;
    deepGroups[group].push_back(bodyIdOf(slot));
  }
}

}  // namespace engine::physics
