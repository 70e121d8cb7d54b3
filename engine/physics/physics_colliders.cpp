// Colliders: shapes, attaching them to bodies, per-collider settings.

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include <cmath>

#include "engine/physics/physics_world.h"
#include "engine/physics/world_impl.h"

namespace engine::physics {
namespace {

// Turns collider descriptions into Bullet shapes and keeps them attached to their bodies as
// settings change. A solid collider on a rigid body becomes a child of that body's compound shape,
// while triggers and colliders on other bodies get a collision object of their own. So adding,
// removing, enabling and trigger changes run syncCollider first, for the collider's own object,
// and then rebuildRigidShape where the body's shape is affected. Bullet keeps raw pointers to the
// shapes, so a record has to let go of the world before its shape is freed.
constexpr float kMinSize = 0.001f;    // metres: smaller shapes are grown to this
constexpr float kHullMargin = 0.01f;  // metres: Bullet grows hulls by their margin

Vec3 absv(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// q and -q are the same rotation, so w is compared by magnitude. The origin test is on squared
// length, which makes 1e-12 a distance of one micrometre.
bool isIdentity(const btTransform& t) {
  const btQuaternion q = t.getRotation();
  return t.getOrigin().length2() < 1e-12f && std::fabs(std::fabs(q.w()) - 1.0f) < 1e-6f;
}

}  // namespace

// Rigid bodies are read from Bullet's live transform, other bodies from the stored pose, so the
// result follows a simulated body without a copy step.
btTransform PhysicsWorld::Impl::shapeWorld(const BodyRec& b, const ColliderRec& c) const {
  return (b.isRigid() ? b.rigid->getWorldTransform() : b.pose) * c.local;
}

// Fills c.shape and c.local from c.desc, correcting bad numbers in the description on the way. It
// returns false only for unusable mesh data, which lets addCollider give up before it has claimed
// a slot.
bool PhysicsWorld::Impl::buildShape(ColliderRec& c, bool forRigidBody) {
  ColliderDesc& d = c.desc;
  ShapeDesc& s = d.shape;
  Vec3 sc = d.scale;
  if (!sc.isFinite()) {
    Log::warning("physics: collider scale is not finite; using 1");
    sc = Vec3::one();
  }
  Vec3 as = absv(sc);
  // A zero scale axis would collapse the shape, so sizes use at least 1e-4. The sign survives only
  // in sc, which moves the centre and mirrors mesh vertices.
  for (int i = 0; i < 3; ++i) as[i] = std::max(as[i], 1e-4f);
  if (!d.localPosition.isFinite()) d.localPosition = {};
  if (!s.center.isFinite()) s.center = {};
  Quat rot = d.localRotation.normalized();
  // The centre is scaled and then rotated before it is added, but localPosition is taken as it is,
  // in body space.
  c.local = btTransform(toBt(rot), toBt(d.localPosition + rot * scale(s.center, sc)));

  // Examples: -0.5 gives 0.5, 0 gives 0.001, and NaN or infinity also gives 0.001.
  auto size = [](float v) { return std::isfinite(v) ? std::max(std::fabs(v), kMinSize) : kMinSize; };
  switch (s.type) {
    case ShapeType::Box: {
      Vec3 he = scale(absv(s.halfExtents), as);
      c.shape = std::make_unique<btBoxShape>(btVector3(size(he.x), size(he.y), size(he.z)));
      break;
    }
    case ShapeType::Sphere:
      // A sphere cannot be stretched, so the largest axis wins: radius 0.5 at scale (1, 2, 3)
      // becomes 1.5.
      c.shape = std::make_unique<btSphereShape>(size(s.radius * std::max({as.x, as.y, as.z})));
      break;
    // Length scales along the axis and radius by the larger of the other two. Radius 0.5 and
    // height 2 on Y at scale (1, 3, 1) give r = 0.5 and a straight part of 6 - 1 = 5. A height
    // below two radii leaves a straight part of 0, which is a sphere.
    case ShapeType::Capsule: {
      int axis = static_cast<int>(s.axis);
      if (axis < 0 || axis > 2) axis = 1;
      float across = std::max(as[(axis + 1) % 3], as[(axis + 2) % 3]);
      float r = size(s.radius * across);
      // Bullet's height is the straight part only; ours runs cap to cap.
      float straight = std::max(0.0f, size(s.height * as[axis]) - 2.0f * r);
      if (axis == 0) {
        c.shape = std::make_unique<btCapsuleShapeX>(r, straight);
      } else if (axis == 2) {
        c.shape = std::make_unique<btCapsuleShapeZ>(r, straight);
      } else {
        c.shape = std::make_unique<btCapsuleShape>(r, straight);
      }
      break;
    }
    case ShapeType::Mesh: {
      const size_t n = s.vertices.size();
      if (n < 3 || s.indices.size() < 3 || s.indices.size() % 3 != 0) {
        Log::warning(
            "physics: mesh collider needs at least 3 vertices and a triangle list (indices a "
            "multiple of 3); collider not created");
        return false;
      }
      // All indices are checked before anything is built, because the triangle loop below uses
      // them to subscript the vertices directly.
      for (uint32_t i : s.indices) {
        if (i >= n) {
          Log::warning("physics: mesh collider index " + std::to_string(i) + " is past its " +
                       std::to_string(n) + " vertices; collider not created, fix the mesh data");
          return false;
        }
      }
      for (const Vec3& v : s.vertices) {
        if (!v.isFinite()) {
          Log::warning("physics: mesh collider has a non-finite vertex; collider not created");
          return false;
        }
      }
      if (forRigidBody) {
        // Bullet cannot simulate a concave mesh: moving bodies get its hull.
        auto hull = std::make_unique<btConvexHullShape>();
        // The false argument puts off the bounds update, which is then done once after the last
        // point and not per point.
        for (const Vec3& v : s.vertices) hull->addPoint(toBt(scale(v, sc)), false);
        hull->recalcLocalAabb();
        hull->setMargin(kHullMargin);
        c.shape = std::move(hull);
      } else {
        c.mesh = std::make_unique<btTriangleMesh>();
        for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
          c.mesh->addTriangle(toBt(scale(s.vertices[s.indices[i]], sc)),
                              toBt(scale(s.vertices[s.indices[i + 1]], sc)),
                              toBt(scale(s.vertices[s.indices[i + 2]], sc)));
        }
        // The shape refers to c.mesh and does not copy it, so the triangle mesh must live as long
        // as the shape. The same holds for the edge info, which the next calls attach to it.
        auto bvh = std::make_unique<btBvhTriangleMeshShape>(c.mesh.get(), true, true);
        c.edgeInfo = std::make_unique<btTriangleInfoMap>();
        btGenerateInternalEdgeInfo(bvh.get(), c.edgeInfo.get());
        c.shape = std::move(bvh);
      }
      // Bullet now has its own copy of the points, so the source arrays are released. The
      // description can therefore not be used to build this mesh a second time.
      s.vertices.clear();
      s.vertices.shrink_to_fit();
      s.indices.clear();
      s.indices.shrink_to_fit();
      break;
    }
  }
  return true;
}

// Throws away the cached collision state of the pairs this collider takes part in, so the next
// step decides on them afresh. A child of a compound has no proxy of its own, so the whole body's
// pairs are cleaned, including those of its sibling colliders.
void PhysicsWorld::Impl::cleanPairsOf(const ColliderRec& c) {
  btCollisionObject* obj = c.object && c.object->getBroadphaseHandle() ? c.object.get() : nullptr;
  const BodyRec& b = bodies[c.body];
  if (!obj && b.isRigid() && b.inWorld && c.childIndex >= 0) obj = b.rigid.get();
  if (!obj) return;
  broadphase->getOverlappingPairCache()->cleanProxyFromPairs(obj->getBroadphaseHandle(), dispatcher.get());
  dropHeldContacts(obj);
  if (b.type == BodyType::Dynamic && b.inWorld) {
    // A sleeping body would not react to the changed pairs until something else woke it.
    b.rigid->activate(true);
    if (b.deepGroup != 0) deepCheck = true;
  }
}

// Takes the collider's own object out of the world, then puts it back if it is still wanted, with
// its flags, layer and pose read anew. Calling it again after any change is therefore enough for
// colliders that have their own object.
void PhysicsWorld::Impl::syncCollider(uint32_t slot) {
  ColliderRec& c = colliders[slot];
  BodyRec& b = bodies[c.body];
  if (c.object && c.object->getBroadphaseHandle()) {
    // The bounds are taken before removal, from the pose the object had in the world. They are
    // widened by the contact threshold because a resting body may be slightly apart from its
    // support.
    btVector3 mn, mx;
    c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), mn, mx);
    world->removeCollisionObject(c.object.get());
    dropHeldContacts(c.object.get());
    // A support taken away: what slept on it falls.
    const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    if (!c.desc.isTrigger) wakeSleepersAround(mn - margin, mx + margin);
  }
  const bool wanted = c.alive && c.desc.enabled && b.enabled;
  // Pairs are forgotten only on the change from attached to detached; a plain refresh keeps them.
  if (c.attached && !wanted) forgetPairsOf(colliderIdOf(slot));
  c.attached = wanted;
  // Solid colliders of rigid bodies stop here: their shape enters the world through
  // rebuildRigidShape.
  const bool own = !b.isRigid() || c.desc.isTrigger;
  if (!wanted || !own) return;
  if (!c.object) c.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *c.object;
  o.setCollisionShape(c.shape.get());
  // The two indices lead from a Bullet object back to the collider slot and the body slot.
  o.setUserIndex(static_cast<int>(slot));
  o.setUserIndex2(static_cast<int>(c.body));
  // Triggers of rigid bodies ride along as kinematic volumes, so they meet
  // static colliders too.
  int flags = b.isRigid() ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (c.desc.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (c.edgeInfo) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  o.setCollisionFlags(flags);
  // Bullet skips a pair when both objects are inactive. Triggers on rigid bodies stay active so
  // that they are tested against sleeping objects, while fixed colliders count as asleep and let
  // bodies resting on them sleep.
  o.forceActivationState(b.isRigid() ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  o.setWorldTransform(shapeWorld(b, c));
  world->addCollisionObject(&o, groupOf(c.desc.layer), maskOf(c.desc.layer));
  // A sleeping body would be skipped against this inactive object, so bodies around the new volume
  // are woken.
  if (!b.isRigid()) {
    btVector3 mn, mx;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), mn, mx);
    wakeAround(mn, mx);
  }
}

// Gathers the body's live, enabled, solid colliders into a new shape. The body is out of the world
// during the swap, since Bullet's cached bounds and contacts belong to the old shape.
void PhysicsWorld::Impl::rebuildRigidShape(uint32_t bodySlot) {
  BodyRec& b = bodies[bodySlot];
  if (!b.isRigid()) return;
  removeRigidFromWorld(b);
  b.children.clear();
  for (uint32_t s : b.colliders) {
    ColliderRec& c = colliders[s];
    // Colliders that drop out must end with -1, because cleanPairsOf, removeCollider and
    // setColliderLayer take a value of 0 or more to mean part of the body's shape.
    c.childIndex = -1;
    if (c.alive && c.desc.enabled && !c.desc.isTrigger) b.children.push_back(s);
  }
  auto compound = std::make_unique<btCompoundShape>();
  for (size_t i = 0; i < b.children.size(); ++i) {
    ColliderRec& c = colliders[b.children[i]];
    // childIndex equals the position in both b.children and the compound, so the two must be
    // filled in the same order.
    c.childIndex = static_cast<int>(i);
    compound->addChildShape(c.local, c.shape.get());
  }
  // One centred collider is used directly: exact inertia, no compound cost.
  if (b.children.size() == 1 && isIdentity(colliders[b.children[0]].local)) {
    b.rigid->setCollisionShape(colliders[b.children[0]].shape.get());
    b.rigid->setUserIndex(static_cast<int>(b.children[0]));
  } else {
    b.rigid->setCollisionShape(compound.get());
    // With a compound, one slot number cannot name the collider, and -1 says so.
    b.rigid->setUserIndex(-1);
  }
  b.compound = std::move(compound);  // the old one goes only now that nothing points at it
  applyMassProps(b);
  autoCcd(b);
  fitRollingFriction(b);
  if (b.enabled) addRigidToWorld(b);
}

// --- PhysicsWorld: colliders -------------------------------------------------

ColliderId PhysicsWorld::addCollider(BodyId bodyId, const ColliderDesc& desc) {
  Impl& I = *impl_;
  BodyRec* b = I.body(bodyId, "addCollider");
  if (!b) return {};
  ColliderRec rec;
  rec.desc = desc;
  if (rec.desc.layer < 0 || rec.desc.layer >= kPhysicsLayerCount) {
    Log::warning("physics: addCollider layer " + std::to_string(rec.desc.layer) +
                 " out of range 0..31; using layer 0");
    rec.desc.layer = 0;
  }
  // Building comes before a slot is taken, so a failure leaves no trace.
  if (!I.buildShape(rec, b->isRigid())) return {};

  uint32_t slot;
  if (!I.freeColliders.empty()) {
    slot = I.freeColliders.back();
    I.freeColliders.pop_back();
  } else {
    slot = static_cast<uint32_t>(I.colliders.size());
    I.colliders.emplace_back();
  }
  // The count goes up on each reuse of a slot, so ids handed out for its former collider differ
  // from the new one.
  rec.generation = I.colliders[slot].generation + 1;
  rec.alive = true;
  rec.body = bodyId.index;
  // Moving the record does not move the heap shape behind it, so pointers to the shape stay valid.
  I.colliders[slot] = std::move(rec);
  b = &I.bodies[bodyId.index];
  b->colliders.push_back(slot);
  I.syncCollider(slot);
  if (b->isRigid() && !I.colliders[slot].desc.isTrigger) I.rebuildRigidShape(bodyId.index);
  return I.colliderIdOf(slot);
}

void PhysicsWorld::removeCollider(ColliderId id) {
  Impl& I = *impl_;
  ColliderRec* c = I.collider(id, "removeCollider");
  if (!c) return;
  const bool wasChild = c->childIndex >= 0;
  c->alive = false;
  // With alive already false, this detaches the collider's own object and forgets its pairs.
  I.syncCollider(id.index);
  BodyRec& b = I.bodies[c->body];
  std::erase(b.colliders, id.index);
  // The rebuild must come before the record is reset below, as the body's old shape still points
  // at this collider's shape. The slot has already left b.colliders, so it is not gathered again.
  if (wasChild) I.rebuildRigidShape(c->body);
  for (auto it = I.ignoredPairs.begin(); it != I.ignoredPairs.end();) {
    it = (it->a == id || it->b == id) ? I.ignoredPairs.erase(it) : std::next(it);
  }
  // The generation survives the reset; starting over would let an old id match a later collider.
  uint32_t generation = c->generation;
  *c = ColliderRec{};
  c->generation = generation;
  I.freeColliders.push_back(id.index);
}

bool PhysicsWorld::isAlive(ColliderId id) const { return impl_->collider(id, nullptr) != nullptr; }

BodyId PhysicsWorld::colliderBody(ColliderId id) const {
  const ColliderRec* c = impl_->collider(id, "colliderBody");
  return c ? impl_->bodyIdOf(c->body) : BodyId{};
}

uint64_t PhysicsWorld::colliderUser(ColliderId id) const {
  const ColliderRec* c = impl_->collider(id, "colliderUser");
  return c ? c->desc.user : 0;
}

void PhysicsWorld::setColliderEnabled(ColliderId id, bool enabled) {
  Impl& I = *impl_;
  ColliderRec* c = I.collider(id, "setColliderEnabled");
  if (!c || c->desc.enabled == enabled) return;
  c->desc.enabled = enabled;
  I.syncCollider(id.index);
  // Triggers are not children of the body's shape, so syncCollider alone is enough for them.
  if (I.bodies[c->body].isRigid() && !c->desc.isTrigger) I.rebuildRigidShape(c->body);
}

// Reports the collider's own flag; a disabled body does not change the answer.
bool PhysicsWorld::isColliderEnabled(ColliderId id) const {
  const ColliderRec* c = impl_->collider(id, "isColliderEnabled");
  return c && c->desc.enabled;
}

void PhysicsWorld::setTrigger(ColliderId id, bool trigger) {
  Impl& I = *impl_;
  ColliderRec* c = I.collider(id, "setTrigger");
  if (!c || c->desc.isTrigger == trigger) return;
  c->desc.isTrigger = trigger;
  // A collider that turns into a trigger (or back) starts its contacts anew.
  I.forgetPairsOf(id);
  // Turning into a trigger, the collider gains its own object here and leaves the body's shape in
  // the rebuild; turning solid, it goes the other way.
  I.syncCollider(id.index);
  if (I.bodies[c->body].isRigid()) I.rebuildRigidShape(c->body);
}

bool PhysicsWorld::isTrigger(ColliderId id) const {
  const ColliderRec* c = impl_->collider(id, "isTrigger");
  return c && c->desc.isTrigger;
}

void PhysicsWorld::setColliderLayer(ColliderId id, int layer) {
  Impl& I = *impl_;
  ColliderRec* c = I.collider(id, "setColliderLayer");
  if (!c) return;
  if (layer < 0 || layer >= kPhysicsLayerCount) {
    Log::warning("physics: setColliderLayer " + std::to_string(layer) + " out of range 0..31; ignored");
    return;
  }
  c->desc.layer = layer;
  // A collider with its own proxy takes the layer directly. A child shares the body's proxy, so
  // the layer is worked out for the whole body. A detached collider just stores it for the next
  // syncCollider.
  if (c->object && c->object->getBroadphaseHandle()) {
    I.refreshProxy(c->object.get(), layer);
  } else if (c->childIndex >= 0) {
    BodyRec& b = I.bodies[c->body];
    if (b.inWorld) I.refreshProxy(b.rigid.get(), I.bodyLayer(b));
  }
}

// An unknown id gives 0, which is also a valid layer.
int PhysicsWorld::colliderLayer(ColliderId id) const {
  const ColliderRec* c = impl_->collider(id, "colliderLayer");
  return c ? c->desc.layer : 0;
}

Bounds PhysicsWorld::getBounds(ColliderId id) const {
  const Impl& I = *impl_;
  const ColliderRec* c = I.collider(id, "getBounds");
  if (!c) return {};
  btVector3 mn, mx;
  // Computed from the shape and the current pose, so it also works for a disabled collider that is
  // in no world.
  c->shape->getAabb(I.shapeWorld(I.bodies[c->body], *c), mn, mx);
  return {fromBt(mn), fromBt(mx)};
}

void PhysicsWorld::ignoreCollision(ColliderId a, ColliderId b, bool ignore) {
  Impl& I = *impl_;
  ColliderRec* ca = I.collider(a, "ignoreCollision");
  ColliderRec* cb = I.collider(b, "ignoreCollision");
  if (!ca || !cb || a == b) return;
  // Ordering the ids makes (a, b) and (b, a) the same entry, so either order can undo the other.
  PairKey key = a < b ? PairKey{a, b} : PairKey{b, a};
  if (ignore) {
    I.ignoredPairs.insert(key);
  } else {
    I.ignoredPairs.erase(key);
  }
  // Existing broadphase pairs were judged before; make them be judged again.
  I.cleanPairsOf(*ca);
  I.cleanPairsOf(*cb);
}

}  // namespace engine::physics
