// Ray casts, sphere casts and sphere overlaps.

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/physics/physics_world.h"
#include "engine/physics/world_impl.h"

namespace engine::physics {

using Impl = PhysicsWorld::Impl;

// Answers ray, sphere-sweep and sphere-overlap questions by running Bullet's tests and turning
// what they report into collider and body ids. Each query checks its arguments first. A collector
// then filters twice: objectMayPass judges whole objects before the narrow test, and
// colliderPasses judges the exact slot once a hit names it. Slots index impl.colliders, and 0 or
// below means no collider. Ray queries share impl.rayHits and overlap queries share
// impl.overlapFound as scratch, so a later query overwrites an earlier one's slots, and queries on
// one world must not run at the same time.
bool Impl::colliderPasses(int slot, uint32_t mask, bool includeTriggers) const {
  // Casts pass on whatever colliderSlotOf gave them, so the range is checked before the slot is
  // used as an index.
  if (slot <= 0 || slot >= static_cast<int>(colliders.size())) return false;
  const ColliderRec& c = colliders[slot];
  if (!c.alive || !c.attached) return false;
  if (c.desc.isTrigger && !includeTriggers) return false;
  // One mask bit per layer: with mask 6 (binary 110), layer 2 gives (6 >> 2) & 1 = 1 and passes,
  // layer 0 gives 0 and fails. The layer must stay below 32, the width of the mask.
  return (mask >> c.desc.layer) & 1u;
}

namespace {

constexpr float kMaxQueryDistance = 10000.0f;  // metres; beyond this single floats lose the hit

// Which collider of `obj` a hit belongs to: compound children report their
// index through the triangle slot of the shape info.
int hitSlot(const Impl& impl, const btCollisionObject* obj, const btCollisionWorld::LocalShapeInfo* info) {
  // A user index above 0 is already the collider's slot, and the triangle index is then a real
  // triangle of a mesh. Only for the other objects does it name a compound child, so it is read
  // just for those.
  int child = (obj->getUserIndex() <= 0 && info) ? info->m_triangleIndex : -1;
  return impl.colliderSlotOf(obj, child);
}

// Cheap early-out on objects that are one collider; compound bodies are
// judged child by child when they report hits.
bool objectMayPass(const Impl& impl, const btBroadphaseProxy* proxy, uint32_t mask, bool triggers) {
  auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (!obj) return false;
  if (obj->getUserIndex() > 0) return impl.colliderPasses(obj->getUserIndex(), mask, triggers);
  // A compound body carries no single collider slot, only its body slot in the second index. It is
  // let through here, and colliderPasses decides once the child is known.
  return obj->getUserIndex2() > 0;
}

// The slot must have passed colliderPasses: it and the collider's body index are used here without
// a check.
RaycastHit makeHit(const Impl& impl, int slot, Vec3 point, Vec3 normal, float distance) {
  const ColliderRec& c = impl.colliders[slot];
  RaycastHit h;
  h.collider = impl.colliderIdOf(static_cast<uint32_t>(slot));
  h.body = impl.bodyIdOf(c.body);
  h.colliderUser = c.desc.user;
  h.bodyUser = impl.bodies[c.body].user;
  h.point = point;
  h.normal = normal;
  h.distance = distance;
  return h;
}

using RawHit = Impl::RawHit;

bool contains(const std::vector<int>& slots, int slot) {
  return std::find(slots.begin(), slots.end(), slot) != slots.end();
}

// Serves both ray queries: with `all` false `hits` ends up with at most one entry, with `all` true
// it holds every accepted report in the order Bullet made them. The vector is borrowed and
// cleared, so its capacity is reused from query to query.
struct RayCollector : btCollisionWorld::RayResultCallback {
  RayCollector(const Impl& i, std::vector<RawHit>& h, uint32_t m, bool t, bool a)
      : impl(i), mask(m), triggers(t), all(a), hits(h) {
    hits.clear();
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return objectMayPass(impl, proxy, mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    int slot = hitSlot(impl, r.m_collisionObject, r.m_localShapeInfo);
    // Handing back the unchanged fraction keeps the ray at its present length, so a filtered
    // collider does not hide what lies behind it.
    if (!impl.colliderPasses(slot, mask, triggers)) return m_closestHitFraction;
    // A normal in the object's own space needs only the rotation; the object's position must not
    // be added to a direction.
    btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // The closest fraction is left at its starting value, so nearer hits do not cut the ray short
    // and farther colliders are still reported.
    if (all) {
      hits.push_back({slot, r.m_hitFraction, n});
      return m_closestHitFraction;
    }
    // The ray now ends at this hit, so Bullet passes on only nearer ones, and each replaces the
    // single entry.
    hits.assign(1, {slot, r.m_hitFraction, n});
    m_collisionObject = r.m_collisionObject;
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
  }
  const Impl& impl;
  uint32_t mask;
  bool triggers, all;
  std::vector<RawHit>& hits;
};

struct SweepCollector : btCollisionWorld::ConvexResultCallback {
  SweepCollector(const Impl& i, uint32_t m, bool t, const std::vector<int>& skip)
      : impl(i), mask(m), triggers(t), startsInside(skip) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return objectMayPass(impl, proxy, mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    int slot = hitSlot(impl, r.m_hitCollisionObject, r.m_localShapeInfo);
    if (!impl.colliderPasses(slot, mask, triggers) || contains(startsInside, slot))
      return m_closestHitFraction;
    // The first accepted hit is taken even at fraction 1, the very end of the sweep. After that a
    // hit must be strictly nearer: 0.4 replaces 0.6, a second 0.4 is dropped.
    if (r.m_hitFraction >= m_closestHitFraction && best.slot > 0) return m_closestHitFraction;
    btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    best = {slot, r.m_hitFraction, n};
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
  }
  const Impl& impl;
  uint32_t mask;
  bool triggers;
  // Refers to impl.overlapFound itself, so no overlap query may run while the sweep is using it.
  const std::vector<int>& startsInside;
  // Slot 0 stands for nothing hit, which sphereCast tests for afterwards.
  RawHit best{0, 1.0f, btVector3(0, 0, 0)};
};

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
  OverlapCollector(const Impl& i, std::vector<int>& f, const btCollisionObject* p, uint32_t m, bool t)
      : impl(i), probe(p), mask(m), triggers(t), found(f) {
    found.clear();
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return objectMayPass(impl, proxy, mask, triggers);
  }
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // The probe can arrive on either side of the pair, so the other object and its child index
    // must be taken from the same, opposite side.
    const bool probeFirst = w0->getCollisionObject() == probe;
    const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    int child = other->getUserIndex() <= 0 ? (probeFirst ? index1 : index0) : -1;
    int slot = impl.colliderSlotOf(other, child);
    // Overlaps are few; a scan beats a set and needs no allocation.
    if (impl.colliderPasses(slot, mask, triggers) && !contains(found, slot)) found.push_back(slot);
    return 0;
  }
  const Impl& impl;
  const btCollisionObject* probe;
  uint32_t mask;
  bool triggers;
  std::vector<int>& found;  // in discovery order
};

// Changes its arguments in place: on success the direction has unit length and the distance is at
// most kMaxQueryDistance. Callers must compute hit points from these values, since Bullet's
// fractions refer to the shortened ray. An infinite distance is accepted and becomes 10000; zero
// or a negative one gives no hit without a warning.
bool checkCast(Vec3 origin, Vec3& direction, float& maxDistance, const char* what) {
  if (!origin.isFinite() || !direction.isFinite() || std::isnan(maxDistance)) {
    Log::warning(std::string("physics: ") + what + " got a non-finite origin, direction or distance; no hit");
    return false;
  }
  direction = direction.normalized();
  if (direction == Vec3{}) {
    Log::warning(std::string("physics: ") + what + " got a zero direction; no hit");
    return false;
  }
  if (!(maxDistance > 0)) return false;
  maxDistance = std::min(maxDistance, kMaxQueryDistance);
  return true;
}

// Turns the normal against the cast. A ray going up (0, 1, 0) that meets a triangle with normal
// (0, 1, 0) from behind has a dot product of 1, so the result is (0, -1, 0).
Vec3 facing(btVector3 n, Vec3 direction) {
  Vec3 v = fromBt(n).normalized();
  return dot(v, direction) > 0 ? -v : v;
}

// The slots live in impl.overlapFound until the next overlap query.
const std::vector<int>& overlapSlots(Impl& impl, Vec3 centre, float radius, uint32_t mask, bool triggers) {
  btSphereShape sphere(radius);
  // The probe is a temporary object that is not added to the world; shape and probe need to live
  // only until contactTest returns.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(centre)));
  OverlapCollector cb(impl, impl.overlapFound, &probe, mask, triggers);
  impl.world->contactTest(&probe, cb);
  return impl.overlapFound;
}

bool checkSphereArgs(Vec3 centre, float radius, const char* what) {
  if (!centre.isFinite() || !std::isfinite(radius) || radius <= 0) {
    Log::warning(std::string("physics: ") + what + " needs a finite centre and a radius above 0; no hit");
    return false;
  }
  return true;
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                uint32_t layerMask, bool includeTriggers) const {
  if (!checkCast(origin, direction, maxDistance, "raycast")) return std::nullopt;
  const btVector3 from = toBt(origin), to = toBt(origin + direction * maxDistance);
  RayCollector cb(*impl_, impl_->rayHits, layerMask, includeTriggers, false);
  impl_->world->rayTest(from, to, cb);
  if (cb.hits.empty()) return std::nullopt;
  const RawHit& h = cb.hits.front();
  // The fraction is a share of the clamped distance: 0.2 of 50 metres is a hit at 10. This works
  // as a distance because the direction has unit length.
  return makeHit(*impl_, h.slot, origin + direction * (maxDistance * h.fraction), facing(h.normal, direction),
                 maxDistance * h.fraction);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                                 uint32_t layerMask, bool includeTriggers) const {
  std::vector<RaycastHit> out;
  if (!checkCast(origin, direction, maxDistance, "raycastAll")) return out;
  const btVector3 from = toBt(origin), to = toBt(origin + direction * maxDistance);
  RayCollector cb(*impl_, impl_->rayHits, layerMask, includeTriggers, true);
  impl_->world->rayTest(from, to, cb);
  // Nearest first, then keep the nearest hit of each collider (a mesh
  // reports every triangle the ray crosses).
  std::stable_sort(cb.hits.begin(), cb.hits.end(),
                   [](const RawHit& a, const RawHit& b) { return a.fraction < b.fraction; });
  // Keyed by collider slot, not by body: fractions 0.2 (slot 3), 0.3 (slot 7) and 0.5 (slot 3)
  // give two hits, while two colliders of one body are both kept.
  std::set<int> seen;
  for (const RawHit& h : cb.hits) {
    if (!seen.insert(h.slot).second) continue;
    out.push_back(makeHit(*impl_, h.slot, origin + direction * (maxDistance * h.fraction),
                          facing(h.normal, direction), maxDistance * h.fraction));
  }
  return out;
}

std::optional<RaycastHit> PhysicsWorld::sphereCast(Vec3 origin, float radius, Vec3 direction,
                                                   float maxDistance, uint32_t layerMask,
                                                   bool includeTriggers) const {
  if (!checkSphereArgs(origin, radius, "sphereCast")) return std::nullopt;
  if (!checkCast(origin, direction, maxDistance, "sphereCast")) return std::nullopt;
  // Colliders the sphere already overlaps are not hits (the mainstream rule);
  // Bullet would report them at distance 0.
  const std::vector<int>& skip = overlapSlots(*impl_, origin, radius, layerMask, includeTriggers);
  btSphereShape sphere(radius);
  const btTransform from(btQuaternion::getIdentity(), toBt(origin));
  const btTransform to(btQuaternion::getIdentity(), toBt(origin + direction * maxDistance));
  SweepCollector cb(*impl_, layerMask, includeTriggers, skip);
  impl_->world->convexSweepTest(&sphere, from, to, cb, 0.0f);
  if (cb.best.slot <= 0) return std::nullopt;
  const float distance = maxDistance * cb.best.fraction;
  const Vec3 normal = facing(cb.best.normal, direction);
  // Bullet's sweep hit points can be off; the touch point follows from the
  // centre at the hit and the surface normal.
  const Vec3 centre = origin + direction * distance;
  // A sphere of radius 0.5 cast down 10 metres from height 5 onto a floor at 0 hits at fraction
  // 0.45. The distance is 4.5, the centre stands at 0.5, and stepping back one radius along the
  // normal gives the touch point at 0.
  return makeHit(*impl_, cb.best.slot, centre - normal * radius, normal, distance);
}

std::vector<OverlapHit> PhysicsWorld::overlapSphere(Vec3 centre, float radius, uint32_t layerMask,
                                                    bool includeTriggers) const {
  std::vector<OverlapHit> out;
  if (!checkSphereArgs(centre, radius, "overlapSphere")) return out;
  // The loop reads the shared list directly, so nothing inside it may start another overlap query.
  for (int slot : overlapSlots(*impl_, centre, radius, layerMask, includeTriggers)) {
    const ColliderRec& c = impl_->colliders[slot];
    out.push_back({impl_->colliderIdOf(static_cast<uint32_t>(slot)), impl_->bodyIdOf(c.body), c.desc.user,
                   impl_->bodies[c.body].user});
  }
  return out;
}

bool PhysicsWorld::checkSphere(Vec3 centre, float radius, uint32_t layerMask, bool includeTriggers) const {
  if (!checkSphereArgs(centre, radius, "checkSphere")) return false;
  // Runs the same full overlap as overlapSphere, but builds no hit list.
  return !overlapSlots(*impl_, centre, radius, layerMask, includeTriggers).empty();
}

}  // namespace engine::physics
