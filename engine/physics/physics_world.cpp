// World set-up and stepping (the contact scan is physics_scan.cpp).

#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include <algorithm>
#include <cmath>
#include <memory>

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

// The collision configuration is mostly Bullet's pools, which it fills when
// made (every element touched), so each one costs its full size resident.
// A scene load makes the new world before the old one goes; sharing one
// configuration keeps that to a single set of pools. Manifolds and
// algorithms go back to the pool their world took them from, so two worlds
// may share one as long as they step on the same thread (Bullet's pools are
// not locked): one per thread, alive while any of its worlds is.
std::shared_ptr<btDefaultCollisionConfiguration> sharedCollisionConfig() {
  thread_local std::weak_ptr<btDefaultCollisionConfiguration> shared;
  if (auto live = shared.lock()) return live;
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = kManifoldPool;
  info.m_defaultMaxCollisionAlgorithmPoolSize = kAlgorithmPool;
  auto made = std::make_shared<btDefaultCollisionConfiguration>(info);
  shared = made;
  return made;
}

}  // namespace

std::string describe(BodyId id) {
  return "body " + std::to_string(id.index) + "#" + std::to_string(id.generation);
}
std::string describe(ColliderId id) {
  return "collider " + std::to_string(id.index) + "#" + std::to_string(id.generation);
}

PhysicsWorld::Impl::Impl() {
  config = sharedCollisionConfig();
  dispatcher = std::make_unique<WorldDispatcher>(config.get(), this);
  dispatcher->setNearCallback(nearCallback);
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
  prepareContactBuffers();
  // Deep sleep's scratch, so that a group waking in play does not allocate.
  wakeScratch.reserve(64);
  wakeFrom.reserve(64);
  wakeOrder.reserve(64);
  memberScratch.reserve(64);
  wakingContacts.reserve(32);
  deepGroups.prepare(32, 8);
  heldContacts.reserve(32);
  overlapFound.reserve(64);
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

BodyRec* PhysicsWorld::Impl::stale(BodyId id, const char* what) {
  if (what) {
    Log::warning(std::string("physics: ") + what + " got a stale or empty " + describe(id) +
                 "; the body was destroyed or never created, drop the handle");
  }
  return nullptr;
}
ColliderRec* PhysicsWorld::Impl::stale(ColliderId id, const char* what) {
  if (what) {
    Log::warning(std::string("physics: ") + what + " got a stale or empty " + describe(id) +
                 "; the collider was removed or never created, drop the handle");
  }
  return nullptr;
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
  impl_->deepCheck = true;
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
  // Only bodies in the world can move (Bullet's list of them; statics are
  // never walked). Each is handled on its own, so their order is free.
  const auto& moving = I.world->getNonStaticRigidBodies();
  for (int k = 0; k < moving.size(); ++k) {
    const int i = moving[k]->getUserIndex2();
    BodyRec& b = I.bodies[i];
    if (b.type != BodyType::Dynamic) continue;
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
  // Held contacts not met in this narrowphase have no pair any more.
  I.wakingContacts.clear();

  for (uint32_t i : halfKick) {
    btRigidBody& r = *I.bodies[i].rigid;
    if (r.isActive()) r.setLinearVelocity(r.getLinearVelocity() + g * (0.5f * dt));
  }
  // Bullet updated the bounds before it moved the bodies; refresh them so
  // queries between steps see where things are, and carry trigger volumes
  // along with their bodies. A sleeping body has not moved: its bounds and
  // its triggers' are where it left them. The broadphase tree's shape
  // depends on the order of its updates, so they go by slot as always.
  std::vector<uint32_t>& moved = I.movedSlots;
  moved.clear();
  for (int k = 0; k < moving.size(); ++k)
    if (moving[k]->isActive()) moved.push_back(static_cast<uint32_t>(moving[k]->getUserIndex2()));
  if (!std::is_sorted(moved.begin(), moved.end())) std::sort(moved.begin(), moved.end());
  for (uint32_t i : moved) {
    BodyRec& b = I.bodies[i];
    I.world->updateSingleAabb(b.rigid.get());
    I.syncFollowers(b);
  }
  I.scanContacts();
  I.afterStep(dt);
}

}  // namespace engine::physics
