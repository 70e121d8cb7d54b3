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
// its colliders, or something it may rest on goes away. Its new pairs get
// back the contact points its old manifolds held (see HeldManifold), so a
// body woken where it lies keeps touching what it touched. Bullet's own wakes
// (activate) do nothing to a static object, so every write path wakes
// through wakeBody, and a deep sleeper that something activated anyway is
// woken properly before the next step.
//
// Bullet also wakes whatever an awake kinematic body has a manifold with,
// moving or not: a character standing in a heap would keep it awake for
// ever. A kinematic body that is not moved in a step is put to sleep for it.
//
// A body made to start asleep (a scene's props at rest where they stand)
// goes into deep sleep before its first step, with no contacts to hold: it
// wakes as any deep sleeper does, and its first step awake finds what it
// rests on.

#include <algorithm>
#include <iterator>
#include <utility>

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
  b.sleepPending = false;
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
  std::vector<BodyId>& members = memberScratch;
  members.clear();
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
    // Awake from now on: after a step, it is one of the bodies awake after it.
    movedSlots.push_back(id.index);
  }
  // Its pairs are new; their manifolds get the points they had in the next
  // narrowphase, so a body at rest stays on what holds it up.
  // In the order they were kept; the rest keep theirs.
  size_t kept = 0;
  for (size_t i = 0; i < heldContacts.size(); ++i) {
    if (heldContacts[i].group == group) {
      wakingContacts.push_back(heldContacts[i].contact);
    } else {
      if (kept != i) heldContacts[kept] = heldContacts[i];
      ++kept;
    }
  }
  heldContacts.resize(kept);
}

void PhysicsWorld::Impl::holdContacts() {
  const int manifolds = dispatcher->getNumManifolds();
  for (int m = 0; m < manifolds; ++m) {
    const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
    if (manifold->getNumContacts() == 0) continue;
    uint32_t kept = 0;
    for (const btCollisionObject* obj : {manifold->getBody0(), manifold->getBody1()}) {
      // Going in now: a group of this step, and not yet handed over as static.
      if (!deepSleeper(obj) || obj->isStaticObject()) continue;
      const uint32_t group = bodies[obj->getUserIndex2()].deepGroup;
      if (group == kept) continue;
      kept = group;
      HeldManifold& h = heldContacts.emplace_back().contact;
      heldContacts.back().group = group;
      h.objects[0] = manifold->getBody0();
      h.objects[1] = manifold->getBody1();
      h.count = manifold->getNumContacts();
      for (int p = 0; p < h.count; ++p) h.points[p] = manifold->getContactPoint(p);
    }
  }
}

void PhysicsWorld::Impl::dropHeldContacts(const btCollisionObject* obj) {
  if (heldContacts.empty() && wakingContacts.empty()) return;
  auto holds = [obj](const HeldManifold& h) { return h.objects[0] == obj || h.objects[1] == obj; };
  std::erase_if(heldContacts, [&](const GroupHeld& g) { return holds(g.contact); });
  std::erase_if(wakingContacts, holds);
}

void PhysicsWorld::Impl::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                      const btDispatcherInfo& info) {
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
  Impl* impl = static_cast<WorldDispatcher&>(dispatcher).impl;
  if (!impl->wakingContacts.empty() && pair.m_algorithm) impl->restoreHeldContacts(pair);
}

void PhysicsWorld::Impl::restoreHeldContacts(btBroadphasePair& pair) {
  const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  auto joins = [a, b](const HeldManifold& h) {
    return h.count > 0 &&
           ((h.objects[0] == a && h.objects[1] == b) || (h.objects[0] == b && h.objects[1] == a));
  };
  if (std::none_of(wakingContacts.begin(), wakingContacts.end(), joins)) return;
  btManifoldArray& fresh = manifoldScratch;
  fresh.resize(0);
  pair.m_algorithm->getAllContactManifolds(fresh);
  for (HeldManifold& h : wakingContacts) {
    if (!joins(h)) continue;
    // A compound pair has a manifold for each pair of parts: the one whose
    // points join the same parts, or the only one there is.
    btPersistentManifold* into = fresh.size() == 1 ? fresh[0] : nullptr;
    for (int m = 0; m < fresh.size() && !into; ++m) {
      const bool same = fresh[m]->getBody0() == h.objects[0];
      for (int p = 0; p < fresh[m]->getNumContacts() && !into; ++p) {
        const btManifoldPoint& pt = fresh[m]->getContactPoint(p);
        if ((same ? pt.m_index0 : pt.m_index1) == h.points[0].m_index0 &&
            (same ? pt.m_index1 : pt.m_index0) == h.points[0].m_index1)
          into = fresh[m];
      }
    }
    if (!into) continue;
    const bool swapped = into->getBody0() != h.objects[0];
    for (int p = 0; p < h.count; ++p) {
      btManifoldPoint pt = h.points[p];
      if (swapped) {
        // The new pair may list the two the other way round.
        std::swap(pt.m_localPointA, pt.m_localPointB);
        std::swap(pt.m_positionWorldOnA, pt.m_positionWorldOnB);
        std::swap(pt.m_partId0, pt.m_partId1);
        std::swap(pt.m_index0, pt.m_index1);
        pt.m_normalWorldOnB = -pt.m_normalWorldOnB;
        pt.m_lateralFrictionDir1 = -pt.m_lateralFrictionDir1;
        pt.m_lateralFrictionDir2 = -pt.m_lateralFrictionDir2;
      }
      // What the fresh query found where a held point was stays.
      if (into->getCacheEntry(pt) < 0) into->addManifoldPoint(pt);
    }
    // Whatever moved since (the other side, say) drops the points that no
    // longer hold, as Bullet does every step.
    into->refreshContactPoints(into->getBody0()->getWorldTransform(), into->getBody1()->getWorldTransform());
    h.count = 0;
  }
}

void PhysicsWorld::Impl::beforeStep(float dt) {
  if (sleepersPending) sleepPendingBodies();
  const bool anyDeep = deepCount > 0;
  std::vector<uint32_t>& wake = wakeScratch;
  wake.clear();
  // The slot each entry of `wake` was found from: the deep sleepers wake in
  // the order a walk of every body by slot would find them.
  std::vector<uint32_t>& from = wakeFrom;
  from.clear();
  SleeperFinder finder(*this, wake, false);
  // Deep sleepers that something activated or is about to move, when a
  // call that can do so ran since the last step.
  if (deepCheck) {
    deepCheck = false;
    for (auto& [group, members] : deepGroups) {
      for (BodyId id : members) {
        const BodyRec& b = bodies[id.index];
        if (b.deepGroup != group || b.generation != id.generation) continue;
        if (b.rigid->getActivationState() != ISLAND_SLEEPING || b.moveTarget) {
          wake.push_back(id.index);
          from.push_back(id.index);
        }
      }
    }
  }
  // Only bodies in the world can move or reach a sleeper: Bullet's list of
  // them (a deep sleeper is static to it and not in the list).
  const auto& moving = world->getNonStaticRigidBodies();
  for (int k = 0; k < moving.size(); ++k) {
    const uint32_t i = static_cast<uint32_t>(moving[k]->getUserIndex2());
    visitBeforeStep(i, dt, anyDeep, finder);
    from.resize(wake.size(), i);
  }
  if (wake.size() > 1) {
    // Stable: the entries found from one body keep their order.
    std::vector<std::pair<uint32_t, uint32_t>>& order = wakeOrder;
    order.clear();
    for (size_t k = 0; k < wake.size(); ++k) order.emplace_back(from[k], wake[k]);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 0; k < wake.size(); ++k) wake[k] = order[k].second;
  }
  for (uint32_t slot : wake) leaveDeepSleep(slot);
}

void PhysicsWorld::Impl::visitBeforeStep(uint32_t i, float dt, bool anyDeep,
                                         btBroadphaseAabbCallback& finder) {
  {
    BodyRec& b = bodies[i];
    if (!b.alive || !b.isRigid() || !b.inWorld) return;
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
      return;
    }
    if (b.type != BodyType::Dynamic || b.deepGroup != 0) return;
    if (!anyDeep || !r.isActive() || !r.getBroadphaseHandle()) return;
    // A body slower than a sleeper may be cannot close a gap in one step that
    // matters: if it comes to touch a deep sleeper, the contact wakes it
    // after the step (afterStep). Only faster ones sweep ahead; bodies
    // rocking in a heap beside a sleeping one would otherwise wake it all
    // the time.
    if (r.getLinearVelocity().length2() < kSleepLinear * kSleepLinear &&
        r.getAngularVelocity().length2() < kSleepAngular * kSleepAngular)
      return;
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
  // Bodies in the world that can move (a deep sleeper is static to Bullet);
  // `ready` is sorted below, so their order is free.
  const auto& moving = world->getNonStaticRigidBodies();
  for (int k = 0; k < moving.size(); ++k) {
    const int i = moving[k]->getUserIndex2();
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
    bodies[slot].deepGroup = group;
  }
  // Before the first of them leaves the world and takes its manifolds along.
  holdContacts();
  for (const auto& [tag, slot] : ready) enterDeepSleep(slot);
}

void PhysicsWorld::Impl::enterDeepSleep(uint32_t slot) {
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
  ++deepCount;
  deepGroups[b.deepGroup].push_back(bodyIdOf(slot));
}

void PhysicsWorld::Impl::sleepPendingBodies() {
  sleepersPending = false;
  std::vector<uint32_t>& pending = pendingScratch;
  pending.clear();
  for (size_t i = 1; i < bodies.size(); ++i) {
    BodyRec& b = bodies[i];
    if (!b.sleepPending) continue;
    if (!b.alive || b.type != BodyType::Dynamic || !b.isRigid()) {
      b.sleepPending = false;
    } else if (b.inWorld && b.deepGroup == 0) {
      b.sleepPending = false;
      pending.push_back(static_cast<uint32_t>(i));
    } else {
      sleepersPending = true;  // disabled for now: it sleeps once it is back
    }
  }
  if (pending.empty()) return;
  // Bodies whose bounds meet (within Bullet's contact margin) share a group,
  // so a stack wakes as one as an island of Bullet's would. Few bodies, once.
  std::vector<btVector3> mins(pending.size()), maxs(pending.size());
  const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  for (size_t k = 0; k < pending.size(); ++k) {
    bodies[pending[k]].rigid->getAabb(mins[k], maxs[k]);
    mins[k] -= margin;
    maxs[k] += margin;
  }
  std::vector<size_t> root(pending.size());
  for (size_t k = 0; k < root.size(); ++k) root[k] = k;
  auto find = [&root](size_t k) {
    while (root[k] != k) k = root[k] = root[root[k]];
    return k;
  };
  for (size_t a = 0; a < pending.size(); ++a)
    for (size_t c = a + 1; c < pending.size(); ++c)
      if (TestAabbAgainstAabb2(mins[a], maxs[a], mins[c], maxs[c])) root[find(c)] = find(a);
  std::vector<uint32_t> groupOfRoot(pending.size(), 0);
  for (size_t k = 0; k < pending.size(); ++k) {
    uint32_t& group = groupOfRoot[find(k)];
    if (group == 0) group = ++nextDeepGroup == 0 ? ++nextDeepGroup : nextDeepGroup;
    BodyRec& b = bodies[pending[k]];
    b.deepGroup = group;
    b.asleepFor = 0;
    enterDeepSleep(pending[k]);
  }
}

}  // namespace engine::physics
