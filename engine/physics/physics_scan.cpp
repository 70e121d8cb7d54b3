// The velocity record before each internal tick and the contact scan after
// each step: which pairs of colliders began and stopped touching.

#include <iterator>
#include <utility>

#include "engine/physics/world_impl.h"

namespace engine::physics {
namespace {

constexpr size_t kMaxPointsPerEvent = 8;
// Events a step can report before its lists grow: a scene's first steps,
// with everything landing on its support at once, make about as many.
constexpr size_t kReadyEvents = 64;
// Touching pairs a scene holds before the lists grow (a heap of props in
// play, awake or set aside asleep).
constexpr size_t kReadyPairs = 256;

}  // namespace

void PhysicsWorld::Impl::recordPreTick() {
  awakeAtTick.resize(bodies.size());
  // Only the last tick's marks are cleared: a body that left the world since
  // must not stay marked awake.
  for (uint32_t slot : awakeSlots)
    if (slot < awakeAtTick.size()) awakeAtTick[slot] = 0;
  awakeSlots.clear();
  // Bullet's own list of the bodies that can move: statics are never walked.
  const auto& moving = world->getNonStaticRigidBodies();
  for (int k = 0; k < moving.size(); ++k) {
    const int i = moving[k]->getUserIndex2();
    if (i <= 0 || static_cast<size_t>(i) >= bodies.size()) continue;
    BodyRec& b = bodies[i];
    const btRigidBody& r = *b.rigid;
    // A sleeping body's speeds are zero and stay so until it wakes; the
    // records only need to be right for bodies that move.
    const bool active = r.isActive();
    if (!active && b.recordsZero && r.getLinearVelocity().isZero() && r.getAngularVelocity().isZero())
      continue;
    if (active) {
      awakeAtTick[i] = 1;
      awakeSlots.push_back(static_cast<uint32_t>(i));
    }
    b.prevLinear = b.preLinear;
    b.prevAngular = b.preAngular;
    b.prevCentre = b.preCentre;
    b.preLinear = r.getLinearVelocity();
    b.preAngular = r.getAngularVelocity();
    b.preCentre = r.getCenterOfMassPosition();
    b.recordsZero =
        b.preLinear.isZero() && b.preAngular.isZero() && b.prevLinear.isZero() && b.prevAngular.isZero();
  }
}

Vec3 PhysicsWorld::Impl::previousVelocityAt(const BodyRec& b, const btVector3& point) const {
  if (!b.isRigid() || !b.inWorld) return {};
  return fromBt(b.prevLinear + b.prevAngular.cross(point - b.prevCentre));
}

Vec3 PhysicsWorld::Impl::velocityAt(const BodyRec& b, const btVector3& point) const {
  if (!b.isRigid() || !b.inWorld) return {};
  return fromBt(b.preLinear + b.preAngular.cross(point - b.preCentre));
}

bool PhysicsWorld::Impl::awake(const btCollisionObject* obj) const {
  if (obj->isActive()) return true;
  const int slot = obj->getUserIndex2();
  return slot > 0 && static_cast<size_t>(slot) < awakeAtTick.size() && awakeAtTick[slot];
}

void PhysicsWorld::Impl::takeOut(std::vector<TouchingPair>& list, size_t index, uint32_t tag) {
  if (index + 1 != list.size()) {
    list[index] = list.back();
    touchingIndex.find(list[index].key)->second = static_cast<uint32_t>(index) | tag;
  }
  list.pop_back();
}

void PhysicsWorld::Impl::dropTouching(size_t index) {
  touchingIndex.erase(touchingPairs[index].key);
  takeOut(touchingPairs, index, 0);
}

BodyRec* PhysicsWorld::Impl::rigidOf(const btCollisionObject* obj) {
  const int slot = obj->getUserIndex2();
  if (slot <= 0 || static_cast<size_t>(slot) >= bodies.size() || bodies[slot].rigid.get() != obj)
    return nullptr;
  return &bodies[slot];
}

bool PhysicsWorld::Impl::restable(const TouchingPair& pair) {
  // A body's own object wakes through the step's lists of awake bodies or
  // by leaving the world; a static object never wakes. A trigger riding on
  // a body is awake whenever the body is and is never set aside.
  for (const btCollisionObject* obj : pair.objects)
    if (!rigidOf(obj) && !obj->isStaticObject()) return false;
  return true;
}

void PhysicsWorld::Impl::markResting(const TouchingPair& pair, bool resting) {
  for (const btCollisionObject* obj : pair.objects)
    if (BodyRec* b = rigidOf(obj)) b->inRestingPair = resting;
}

void PhysicsWorld::Impl::restPair(size_t index) {
  markResting(touchingPairs[index], true);
  touchingIndex.find(touchingPairs[index].key)->second =
      static_cast<uint32_t>(restingPairs.size()) | kRestingPair;
  restingPairs.push_back(touchingPairs[index]);
  takeOut(touchingPairs, index, 0);
}

uint32_t PhysicsWorld::Impl::revivePair(size_t index) {
  const auto at = static_cast<uint32_t>(touchingPairs.size());
  touchingIndex.find(restingPairs[index].key)->second = at;
  touchingPairs.push_back(restingPairs[index]);
  takeOut(restingPairs, index, kRestingPair);
  return at;
}

void PhysicsWorld::Impl::reviveRestingPairs() {
  restingRecheck = false;
  for (const TouchingPair& pair : restingPairs) markResting(pair, false);
  for (size_t i = 0; i < restingPairs.size();) {
    const TouchingPair& pair = restingPairs[i];
    if (awake(pair.objects[0]) || awake(pair.objects[1])) {
      revivePair(i);
    } else {
      markResting(pair, true);
      ++i;
    }
  }
}

void PhysicsWorld::Impl::forgetPairsOf(ColliderId id) {
  for (size_t i = 0; i < touchingPairs.size();) {
    const PairKey& k = touchingPairs[i].key;
    if (k.a == id || k.b == id) {
      dropTouching(i);
    } else {
      ++i;
    }
  }
  for (size_t i = 0; i < restingPairs.size();) {
    const PairKey& k = restingPairs[i].key;
    if (k.a == id || k.b == id) {
      touchingIndex.erase(k);
      takeOut(restingPairs, i, kRestingPair);
    } else {
      ++i;
    }
  }
  std::erase_if(approaching, [&](const auto& a) { return a.first.a == id || a.first.b == id; });
}

void PhysicsWorld::Impl::prepareContactBuffers() {
  enters.reserve(kReadyEvents);
  exits.reserve(kReadyEvents);
  enterPoints.prepare(kReadyEvents, kMaxPointsPerEvent);
  touchingPairs.reserve(kReadyPairs);
  restingPairs.reserve(kReadyPairs);
  settleScratch.reserve(kReadyEvents);
}

void PhysicsWorld::Impl::scanContacts() {
  enterPoints.release(enters);
  exits.clear();
  const uint32_t scan = ++scanCount;
  // Bullet leaves the contacts of two sleeping objects as they were, and so
  // does this scan: a heap at rest costs a check of two flags a manifold.
  // Bodies asleep keep their touching flag for when they wake.
  // Only the bodies flagged by the last scan are looked at. A flagged body
  // found asleep is set aside (touchParked, in no list) until it is awake
  // in a step or leaves the world, so a heap at rest costs nothing here.
  // The same for the pairs of two sleepers: set aside, and looked at again
  // when one of their bodies is awake in a step or leaves the world.
  bool recheck = restingRecheck;
  for (const std::vector<uint32_t>* awakeNow : {&awakeSlots, &movedSlots}) {
    for (uint32_t slot : *awakeNow) {
      unparkTouching(bodies[slot]);
      recheck = recheck || bodies[slot].inRestingPair;
    }
  }
  if (recheck) reviveRestingPairs();
  for (uint32_t slot : touchingSlots) {
    BodyRec& b = bodies[slot];
    if (b.touching && b.isRigid() && b.inWorld && !awake(b.rigid.get())) {
      b.touchParked = true;
      continue;
    }
    b.touching = false;
  }
  touchingSlots.clear();
  auto touch = [&](uint32_t slot) {
    if (bodies[slot].touching) return;
    bodies[slot].touching = true;
    touchingSlots.push_back(slot);
  };

  // Most pairs touch for many steps in a row (everything resting on a
  // floor): they only stamp their entry here. An event with its points is
  // made for a pair that was not touching after the last step, so a quiet
  // step allocates nothing.
  int manifolds = dispatcher->getNumManifolds();
  for (int m = 0; m < manifolds; ++m) {
    btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
    const btCollisionObject* o0 = manifold->getBody0();
    const btCollisionObject* o1 = manifold->getBody1();
    if (manifold->getNumContacts() == 0 || (!awake(o0) && !awake(o1))) continue;
    // The points of one manifold mostly join the same two colliders.
    int lastS0 = -1, lastS1 = -1;
    TouchingPair* last = nullptr;
    for (int p = 0; p < manifold->getNumContacts(); ++p) {
      const btManifoldPoint& pt = manifold->getContactPoint(p);
      // A point still apart that the solver pushed on is a fast body stopped
      // short of what it meets (a speculative contact): not a touch yet, but
      // its closing speed is kept for when they do touch, a step or two on,
      // when only what is left of that speed would be seen.
      bool apart = pt.getDistance() > kTouchDistance;
      if (apart && pt.getAppliedImpulse() <= 0) continue;
      int s0 = colliderSlotOf(o0, pt.m_index0);
      int s1 = colliderSlotOf(o1, pt.m_index1);
      if (s0 <= 0 || s1 <= 0 || s0 == s1) continue;
      const ColliderRec& c0 = colliders[s0];
      const ColliderRec& c1 = colliders[s1];
      if (!c0.alive || !c1.alive || !c0.attached || !c1.attached) continue;
      ColliderId id0 = colliderIdOf(s0), id1 = colliderIdOf(s1);
      bool swapped = id1 < id0;
      PairKey key = swapped ? PairKey{id1, id0} : PairKey{id0, id1};
      bool trigger = c0.desc.isTrigger || c1.desc.isTrigger;
      const ColliderRec& ca = swapped ? c1 : c0;
      const ColliderRec& cb = swapped ? c0 : c1;
      TouchingPair* pair = nullptr;
      if (s0 == lastS0 && s1 == lastS1) {
        pair = last;
      } else if (auto it = touchingIndex.find(key); it != touchingIndex.end()) {
        // A pair set aside is met again only once a body of it is awake,
        // which brought it back above; kept for any wake not seen there.
        const uint32_t at = it->second & kRestingPair ? revivePair(it->second & ~kRestingPair) : it->second;
        pair = &touchingPairs[at];
      }
      if (apart) {
        if (trigger || pair) continue;
        Vec3 closing = velocityAt(bodies[cb.body], pt.getPositionWorldOnB()) -
                       velocityAt(bodies[ca.body], pt.getPositionWorldOnB());
        Approach& a = approaching[key];
        if (closing.sqrMagnitude() > a.velocity.sqrMagnitude()) a.velocity = closing;
        a.steps = 0;
        continue;
      }
      if (!trigger) {
        touch(c0.body);
        touch(c1.body);
      }
      if (!pair) {
        touchingIndex.emplace(key, static_cast<uint32_t>(touchingPairs.size()));
        TouchingPair fresh;
        fresh.key = key;
        fresh.objects[0] = o0;
        fresh.objects[1] = o1;
        fresh.enterScan = scan;
        fresh.enterSlot = static_cast<uint32_t>(enters.size());
        touchingPairs.push_back(fresh);
        pair = &touchingPairs.back();

        ContactEvent e;
        e.colliderA = key.a;
        e.colliderB = key.b;
        e.bodyA = bodyIdOf(ca.body);
        e.bodyB = bodyIdOf(cb.body);
        e.colliderUserA = ca.desc.user;
        e.colliderUserB = cb.desc.user;
        e.bodyUserA = bodies[ca.body].user;
        e.bodyUserB = bodies[cb.body].user;
        e.isTrigger = trigger;
        e.points = enterPoints.take();
        const btVector3& at = pt.getPositionWorldOnB();
        // The faster of this step's and the previous step's approach: the
        // speed just before the touch, whichever step the solver met it in.
        Vec3 now = velocityAt(bodies[cb.body], at) - velocityAt(bodies[ca.body], at);
        Vec3 before = previousVelocityAt(bodies[cb.body], at) - previousVelocityAt(bodies[ca.body], at);
        e.relativeVelocity = before.sqrMagnitude() > now.sqrMagnitude() ? before : now;
        if (auto stopped = approaching.find(key); stopped != approaching.end()) {
          if (stopped->second.velocity.sqrMagnitude() > e.relativeVelocity.sqrMagnitude())
            e.relativeVelocity = stopped->second.velocity;
          approaching.erase(stopped);
        }
        enters.push_back(std::move(e));
      }
      pair->seen = scan;
      lastS0 = s0;
      lastS1 = s1;
      last = pair;
      if (pair->enterScan != scan) continue;
      ContactEvent& e = enters[pair->enterSlot];
      if (e.points.size() < kMaxPointsPerEvent) {
        // Bullet's normal points from body1 toward body0; ours from B toward A.
        if (swapped) {
          e.points.push_back({fromBt(pt.getPositionWorldOnA()), -fromBt(pt.m_normalWorldOnB)});
        } else {
          e.points.push_back({fromBt(pt.getPositionWorldOnB()), fromBt(pt.m_normalWorldOnB)});
        }
      }
    }
  }

  for (auto a = approaching.begin(); a != approaching.end();)
    a = ++a->second.steps > kApproachSteps ? approaching.erase(a) : std::next(a);
  // A pair not found this step parted, unless both its objects sleep: then
  // it is set aside as it is, out of this walk, until one of them wakes.
  for (size_t i = 0; i < touchingPairs.size();) {
    const TouchingPair& pair = touchingPairs[i];
    if (pair.seen == scan) {
      ++i;
      continue;
    }
    if (!awake(pair.objects[0]) && !awake(pair.objects[1])) {
      if (restable(pair)) {
        restPair(i);
      } else {
        ++i;
      }
      continue;
    }
    const ColliderRec* ca = collider(pair.key.a, nullptr);
    const ColliderRec* cb = collider(pair.key.b, nullptr);
    if (ca && cb) {
      ContactEvent e;
      e.colliderA = pair.key.a;
      e.colliderB = pair.key.b;
      e.bodyA = bodyIdOf(ca->body);
      e.bodyB = bodyIdOf(cb->body);
      e.colliderUserA = ca->desc.user;
      e.colliderUserB = cb->desc.user;
      e.bodyUserA = bodies[ca->body].user;
      e.bodyUserB = bodies[cb->body].user;
      e.isTrigger = ca->desc.isTrigger || cb->desc.isTrigger;
      exits.push_back(std::move(e));
    }
    dropTouching(i);
  }
}

const std::vector<ContactEvent>& PhysicsWorld::contactEnters() const { return impl_->enters; }
const std::vector<ContactEvent>& PhysicsWorld::contactExits() const { return impl_->exits; }
const std::vector<uint32_t>& PhysicsWorld::awakeAtLastTick() const { return impl_->awakeSlots; }
const std::vector<uint32_t>& PhysicsWorld::awakeAfterLastStep() const { return impl_->movedSlots; }

}  // namespace engine::physics
