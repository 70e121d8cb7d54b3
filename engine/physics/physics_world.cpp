// World set-up, stepping and the contact scan.

#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/sleep_settings.h"
#include "engine/physics/world_impl.h"

namespace engine::physics {
namespace {

// Decides which broadphase pairs exist at all: the layer matrix (through the
// proxies' group and mask), never two parts of one body, never two static
// colliders, and never an ignored pair. Bullet's CCD sweep asks it too, so an
// ignored pair also passes through at speed.
class LayerFilter : public btOverlapFilterCallback {
 public:
  explicit LayerFilter(const PhysicsWorld::Impl* impl) : impl_(impl) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) {
      return false;
    }
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (!a || !b) return true;
    if (a->getUserIndex2() > 0 && a->getUserIndex2() == b->getUserIndex2()) return false;
    if (a->isStaticObject() && b->isStaticObject()) return false;
    return !impl_->objectsIgnored(a, b);
  }

 private:
  const PhysicsWorld::Impl* impl_;
};

void preTick(btDynamicsWorld* world, btScalar) {
  static_cast<PhysicsWorld::Impl*>(world->getWorldUserInfo())->recordPreTick();
}

// Smooths contact normals on the inner edges of static meshes so bodies
// sliding across two triangles do not hop. Bullet puts the mesh on side 1.
bool adjustMeshEdges(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                     const btCollisionObjectWrapper* w1, int partId1, int index1) {
  if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
    btAdjustInternalEdgeContacts(cp, w1, w0, partId1, index1);
  }
  return true;
}

constexpr size_t kMaxPointsPerEvent = 8;

}  // namespace

std::string describe(BodyId id) {
  return "body " + std::to_string(id.index) + "#" + std::to_string(id.generation);
}
std::string describe(ColliderId id) {
  return "collider " + std::to_string(id.index) + "#" + std::to_string(id.generation);
}

PhysicsWorld::Impl::Impl() {
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                    config.get());
  world->setGravity(toBt(gravity));
  // Static colliders only change bounds when moved by code, which updates
  // them itself; this keeps them in the broadphase's resting set.
  world->setForceUpdateAllAabbs(false);
  filter = std::make_unique<LayerFilter>(this);
  world->getPairCache()->setOverlapFilterCallback(filter.get());
  world->setInternalTickCallback(preTick, this, true);
  gContactAddedCallback = adjustMeshEdges;
  gDeactivationTime = kSleepAfter;
  for (uint32_t& m : layerMasks) m = kAllLayers;
  bodies.resize(1);
  colliders.resize(1);
}

PhysicsWorld::Impl::~Impl() {
  // Bullet's world touches every object it still holds when it goes, so
  // take them all out before the objects and shapes are freed.
  auto& objects = world->getCollisionObjectArray();
  for (int i = objects.size() - 1; i >= 0; --i) world->removeCollisionObject(objects[i]);
  bodies.clear();
  colliders.clear();
  world.reset();
  filter.reset();
  solver.reset();
  broadphase.reset();
  dispatcher.reset();
  config.reset();
}

BodyRec* PhysicsWorld::Impl::body(BodyId id, const char* what) {
  return const_cast<BodyRec*>(static_cast<const Impl*>(this)->body(id, what));
}
const BodyRec* PhysicsWorld::Impl::body(BodyId id, const char* what) const {
  if (id.index == 0 || id.index >= bodies.size() || !bodies[id.index].alive ||
      bodies[id.index].generation != id.generation) {
    if (what) {
      Log::warning(std::string("physics: ") + what + " got a stale or empty " + describe(id) +
                   "; the body was destroyed or never created, drop the handle");
    }
    return nullptr;
  }
  return &bodies[id.index];
}
ColliderRec* PhysicsWorld::Impl::collider(ColliderId id, const char* what) {
  return const_cast<ColliderRec*>(static_cast<const Impl*>(this)->collider(id, what));
}
const ColliderRec* PhysicsWorld::Impl::collider(ColliderId id, const char* what) const {
  if (id.index == 0 || id.index >= colliders.size() || !colliders[id.index].alive ||
      colliders[id.index].generation != id.generation) {
    if (what) {
      Log::warning(std::string("physics: ") + what + " got a stale or empty " + describe(id) +
                   "; the collider was removed or never created, drop the handle");
    }
    return nullptr;
  }
  return &colliders[id.index];
}
BodyRec* PhysicsWorld::Impl::rigid(BodyId id, const char* what) {
  BodyRec* b = body(id, what);
  if (b && !b->isRigid()) {
    Log::warning(std::string("physics: ") + what + " needs a dynamic or kinematic body but " + describe(id) +
                 " is static; create it with BodyType::Dynamic");
    return nullptr;
  }
  return b;
}

int PhysicsWorld::Impl::colliderSlotOf(const btCollisionObject* obj, int childIndex) const {
  if (!obj) return -1;
  if (obj->getUserIndex() > 0) return obj->getUserIndex();
  int bodySlot = obj->getUserIndex2();
  if (bodySlot <= 0 || bodySlot >= static_cast<int>(bodies.size())) return -1;
  const auto& children = bodies[bodySlot].children;
  // Some contacts (a fast body stopped short of a compound) come without the
  // child's index; with one child there is no doubt which it was.
  if (childIndex < 0 && children.size() == 1) return static_cast<int>(children.front());
  if (childIndex < 0 || childIndex >= static_cast<int>(children.size())) return -1;
  return static_cast<int>(children[childIndex]);
}

void PhysicsWorld::Impl::colliderSlotsOf(const btCollisionObject* obj, std::vector<int>& out) const {
  out.clear();
  if (obj->getUserIndex() > 0) {
    out.push_back(obj->getUserIndex());
    return;
  }
  int bodySlot = obj->getUserIndex2();
  if (bodySlot <= 0 || bodySlot >= static_cast<int>(bodies.size())) return;
  for (uint32_t s : bodies[bodySlot].children) out.push_back(static_cast<int>(s));
}

bool PhysicsWorld::Impl::objectsIgnored(const btCollisionObject* a, const btCollisionObject* b) const {
  if (ignoredPairs.empty()) return false;
  std::vector<int> sa, sb;
  colliderSlotsOf(a, sa);
  colliderSlotsOf(b, sb);
  for (int x : sa) {
    for (int y : sb) {
      ColliderId ia = colliderIdOf(x), ib = colliderIdOf(y);
      PairKey key = ia < ib ? PairKey{ia, ib} : PairKey{ib, ia};
      if (ignoredPairs.count(key)) return true;
    }
  }
  return false;
}

void PhysicsWorld::Impl::recordPreTick() {
  awakeAtTick.resize(bodies.size());
  for (size_t i = 1; i < bodies.size(); ++i) {
    BodyRec& b = bodies[i];
    awakeAtTick[i] = 0;
    if (!b.alive || !b.isRigid() || !b.inWorld || b.deepGroup != 0) continue;
    const btRigidBody& r = *b.rigid;
    // A sleeping body's speeds are zero and stay so until it wakes; the
    // records only need to be right for bodies that move.
    if (!r.isActive() && r.getLinearVelocity().isZero() && r.getAngularVelocity().isZero() &&
        b.preLinear.isZero() && b.preAngular.isZero() && b.prevLinear.isZero() && b.prevAngular.isZero())
      continue;
    awakeAtTick[i] = r.isActive();
    b.prevLinear = b.preLinear;
    b.prevAngular = b.preAngular;
    b.prevCentre = b.preCentre;
    b.preLinear = r.getLinearVelocity();
    b.preAngular = r.getAngularVelocity();
    b.preCentre = r.getCenterOfMassPosition();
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

void PhysicsWorld::Impl::dropTouching(size_t index) {
  touchingIndex.erase(touchingPairs[index].key);
  if (index + 1 != touchingPairs.size()) {
    touchingPairs[index] = touchingPairs.back();
    touchingIndex[touchingPairs[index].key] = static_cast<uint32_t>(index);
  }
  touchingPairs.pop_back();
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
  std::erase_if(approaching, [&](const auto& a) { return a.first.a == id || a.first.b == id; });
}

void PhysicsWorld::Impl::scanContacts() {
  enters.clear();
  exits.clear();
  const uint32_t scan = ++scanCount;
  // Bullet leaves the contacts of two sleeping objects as they were, and so
  // does this scan: a heap at rest costs a check of two flags a manifold.
  // Bodies asleep keep their touching flag for when they wake.
  for (size_t i = 1; i < bodies.size(); ++i) {
    BodyRec& b = bodies[i];
    if (b.isRigid() && b.inWorld && !awake(b.rigid.get())) continue;
    b.touching = false;
  }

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
        pair = &touchingPairs[it->second];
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
        bodies[c0.body].touching = true;
        bodies[c1.body].touching = true;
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
  // A pair not found this step parted, unless both its objects sleep.
  for (size_t i = 0; i < touchingPairs.size();) {
    const TouchingPair& pair = touchingPairs[i];
    if (pair.seen == scan || (!awake(pair.objects[0]) && !awake(pair.objects[1]))) {
      ++i;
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

// --- PhysicsWorld: world-level calls ----------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::setGravity(Vec3 g) {
  if (!g.isFinite()) {
    Log::warning("physics: setGravity got a non-finite vector; gravity left unchanged");
    return;
  }
  impl_->gravity = g;
  impl_->world->setGravity(toBt(g));
  for (size_t i = 1; i < impl_->bodies.size(); ++i) {
    BodyRec& b = impl_->bodies[i];
    if (b.alive && b.isRigid()) b.rigid->activate(true);
  }
}
Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a >= kPhysicsLayerCount || b < 0 || b >= kPhysicsLayerCount) {
    Log::warning("physics: setLayerCollision layers " + std::to_string(a) + ", " + std::to_string(b) +
                 " out of range; layers are 0..31");
    return;
  }
  auto set = [&](int row, int col) {
    if (collide) {
      impl_->layerMasks[row] |= 1u << col;
    } else {
      impl_->layerMasks[row] &= ~(1u << col);
    }
  };
  set(a, b);
  set(b, a);
  // Existing proxies carry the old masks: refresh them and drop their pairs
  // so the broadphase judges them again.
  // refreshProxy re-adds objects, which reorders Bullet's array: walk a copy.
  const auto& array = impl_->world->getCollisionObjectArray();
  std::vector<btCollisionObject*> objects;
  for (int i = 0; i < array.size(); ++i) objects.push_back(array[i]);
  for (btCollisionObject* obj : objects) {
    int layer = obj->getUserIndex() > 0 ? impl_->colliders[obj->getUserIndex()].desc.layer
                                        : impl_->bodyLayer(impl_->bodies[obj->getUserIndex2()]);
    impl_->refreshProxy(obj, layer);
  }
}

bool PhysicsWorld::layersCollide(int a, int b) const {
  if (a < 0 || a >= kPhysicsLayerCount || b < 0 || b >= kPhysicsLayerCount) return false;
  return (impl_->layerMasks[a] >> b) & 1u;
}

void PhysicsWorld::step(float dt) {
  if (!std::isfinite(dt) || dt <= 0.0f || dt > 0.25f) {
    Log::warning("physics: step(" + std::to_string(dt) +
                 ") refused; pass the fixed step in seconds, above 0 and at most 0.25");
    return;
  }
  Impl& I = *impl_;
  I.lastDt = dt;
  I.beforeStep(dt);
  const btVector3 g = toBt(I.gravity);
  // Bodies in free flight integrate half their gravity before moving and
  // half after, which makes the path exact (p0 + v t + ½ g t²) rather than
  // ½ g dt t too low. Bodies in contact keep Bullet's usual order so a
  // resting body reads zero velocity.
  std::vector<uint32_t>& halfKick = I.halfKick;
  halfKick.clear();
  for (size_t i = 1; i < I.bodies.size(); ++i) {
    BodyRec& b = I.bodies[i];
    if (!b.alive || !b.isRigid() || !b.inWorld || b.type != BodyType::Dynamic) continue;
    btRigidBody& r = *b.rigid;
    if (b.moveTarget) {
      const btVector3 pos = r.getWorldTransform().getOrigin();
      btVector3 v = r.getLinearVelocity();
      v.setX((b.moveTarget->x - pos.x()) / dt);
      v.setZ((b.moveTarget->z - pos.z()) / dt);
      r.setLinearVelocity(v);
      r.activate(true);
      b.moveTarget.reset();
    }
    if (!r.isActive()) continue;
    if (b.linearDamping > 0) r.setLinearVelocity(r.getLinearVelocity() / (1.0f + dt * b.linearDamping));
    if (b.angularDamping > 0) r.setAngularVelocity(r.getAngularVelocity() / (1.0f + dt * b.angularDamping));
    if (!b.useGravity) {
      r.setGravity(btVector3(0, 0, 0));
    } else if (b.touching) {
      r.setGravity(g);
    } else {
      r.setGravity(g * 0.5f);
      halfKick.push_back(static_cast<uint32_t>(i));
    }
  }

  I.world->stepSimulation(dt, 0, dt);

  for (uint32_t i : halfKick) {
    btRigidBody& r = *I.bodies[i].rigid;
    if (r.isActive()) r.setLinearVelocity(r.getLinearVelocity() + g * (0.5f * dt));
  }
  // Bullet updated the bounds before it moved the bodies; refresh them so
  // queries between steps see where things are, and carry trigger volumes
  // along with their bodies. A sleeping body has not moved: its bounds and
  // its triggers' are where it left them.
  for (size_t i = 1; i < I.bodies.size(); ++i) {
    BodyRec& b = I.bodies[i];
    if (!b.alive || !b.isRigid() || !b.inWorld || !b.rigid->isActive()) continue;
    I.world->updateSingleAabb(b.rigid.get());
    I.syncFollowers(b);
  }
  I.scanContacts();
  I.afterStep(dt);
}

const std::vector<ContactEvent>& PhysicsWorld::contactEnters() const { return impl_->enters; }
const std::vector<ContactEvent>& PhysicsWorld::contactExits() const { return impl_->exits; }

}  // namespace engine::physics
