// Colliders: their shapes, and the calls that reach their native collider.

#include <algorithm>
#include <set>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/geometry/primitives.h"
#include "engine/physics/components.h"
#include "engine/physics/physics_system.h"

namespace engine {

namespace {
// Each collider call and query below reaches the native world through this accessor, so the
// components keep no pointer to it.
PhysicsSystem& sys() { return PhysicsSystem::instance(); }

}  // namespace

// Copies the settings only. nativeId is not carried over, so destroying the copy does not remove
// the source's native collider.
Collider::Collider(const Collider& o) : Component(o), isTrigger(o.isTrigger), center(o.center) {}

// Covers a collider destroyed while still registered; a nativeId of 0 means there is nothing to
// remove.
Collider::~Collider() {
  if (nativeId != 0) sys().removeCollider(this);
}

void Collider::OnEnable() { sys().addCollider(this); }
void Collider::OnDisable() { sys().removeCollider(this); }

// The field is set before the sync, which is handed only the collider. Assigning isTrigger
// directly skips the sync.
void Collider::setTrigger(bool trigger) {
  isTrigger = trigger;
  sys().syncCollider(this);
}

Rigidbody* Collider::attachedRigidbody() const { return sys().attachedBody(this); }

Collider::Bounds Collider::bounds() const {
  physics::ColliderId id = sys().colliderOf(this);
  if (id.valid()) {
    physics::Bounds b = sys().world().getBounds(id);
    return {b.min, b.max};
  }
  // Not in the world: an empty box where the object stands.
  Vec3 p = transform() ? transform()->position() : Vec3{};
  return {p, p};
}

// Clamps p to the axis-aligned bounds, not to the real shape. For a sphere of radius 1 at the
// origin, (2, 2, 2) gives (1, 1, 1), a corner of the box that lies outside the sphere. A point
// inside the box comes back unchanged.
Vec3 Collider::ClosestPoint(Vec3 p) const {
  Bounds b = bounds();
  return vmax(b.min, vmin(b.max, p));
}

bool BoxCollider::describe(physics::ShapeDesc& out) const {
  out.type = physics::ShapeType::Box;
  // size holds full edge lengths and the shape wants halves: an edge of 2 becomes 1.
  out.halfExtents = size.get() * 0.5f;
  out.center = center;
  return true;
}

bool SphereCollider::describe(physics::ShapeDesc& out) const {
  out.type = physics::ShapeType::Sphere;
  out.radius = radius;
  out.center = center;
  return true;
}

bool CapsuleCollider::describe(physics::ShapeDesc& out) const {
  out.type = physics::ShapeType::Capsule;
  out.radius = radius;
  out.height = height;
  // 0 is X and 2 is Z; every other value, out-of-range ones included, falls back to Y.
  out.axis = direction == 0 ? physics::Axis::X : direction == 2 ? physics::Axis::Z : physics::Axis::Y;
  out.center = center;
  return true;
}

// The collider's own vertices win over the mesh name, which is looked up only when there are none.
// On false, out may already be partly filled, so callers must not use it.
bool MeshCollider::describe(physics::ShapeDesc& out) const {
  out.type = physics::ShapeType::Mesh;
  out.center = center;
  const std::string who = gameObject() ? gameObject()->path() : std::string("?");
  if (!vertices.empty()) {
    out.vertices = vertices;
    out.indices.clear();
    const size_t n = vertices.size();
    if (indices.empty()) {
      // A plain triangle list.
      for (size_t i = 0; i + 2 < n; i += 3)
        out.indices.insert(out.indices.end(), {uint32_t(i), uint32_t(i + 1), uint32_t(i + 2)});
    } else {
      size_t skipped = 0;
      // One or two indices left at the end form no triangle and are dropped without being counted:
      // 7 indices give triangles at 0 and 3, and index 6 is ignored.
      for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        bool ok = true;
        // The sign test must come before the cast, since a negative index would turn into a huge
        // size_t.
        for (size_t k = 0; k < 3; ++k)
          ok = ok && indices[t + k] >= 0 && static_cast<size_t>(indices[t + k]) < n;
        if (!ok) {
          ++skipped;
          continue;
        }
        for (size_t k = 0; k < 3; ++k) out.indices.push_back(static_cast<uint32_t>(indices[t + k]));
      }
      if (skipped > 0)
        Log::warning("MeshCollider on '" + who + "': " + std::to_string(skipped) +
                     " triangles point past its vertices and were left out; fix its indices");
    }
    // Reached with fewer than three vertices and no indices, or when no index triple was usable.
    if (out.indices.empty()) {
      Log::warning("MeshCollider on '" + who +
                   "' has vertices but no whole triangle; it takes no part in physics");
      return false;
    }
    return true;
  }
  MeshData data;
  if (!primitives::byName(mesh, &data)) {
    static std::set<std::string> warned;  // once per name, not once per object
    if (warned.insert(mesh).second)
      Log::warning("MeshCollider mesh '" + mesh + "' (on " + who +
                   ") is not a primitive (cube, plane, quad, sphere, capsule, cylinder, cone); give the "
                   "collider vertices or use a BoxCollider");
    return false;
  }
  out.vertices = std::move(data.positions);
  out.indices = std::move(data.indices);
  return true;
}

// The collider decides when there is one; the transform is the fallback, and an empty hit gives
// null.
GameObject* RaycastHit::gameObject() const {
  if (collider) return collider->gameObject();
  return transform ? transform->gameObject() : nullptr;
}

// ---- Physics ---------------------------------------------------------------------

namespace {

// Maps the native hit's user value back to its component. When no collider answers to it, out is
// left untouched.
bool toHit(const physics::RaycastHit& h, RaycastHit* out) {
  Collider* c = sys().colliderByUser(h.colliderUser);
  if (!c) return false;
  out->collider = c;
  out->rigidbody = sys().attachedBody(c);
  out->transform = c->transform();
  out->point = h.point;
  out->normal = h.normal;
  out->distance = h.distance;
  return true;
}

}  // namespace

// hit may be null and is written only on success, so a miss keeps the caller's old contents.
bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit* hit, float maxDistance, LayerMask mask,
                      bool queryTriggers) {
  auto h = sys().world().raycast(origin, direction, maxDistance, mask.value, queryTriggers);
  RaycastHit out;
  if (!h || !toHit(*h, &out)) return false;
  if (hit) *hit = out;
  return true;
}

// Hits that map to no collider are dropped; the rest keep the order the world returned.
std::vector<RaycastHit> Physics::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                                            bool queryTriggers) {
  std::vector<RaycastHit> out;
  for (const physics::RaycastHit& h :
       sys().world().raycastAll(origin, direction, maxDistance, mask.value, queryTriggers)) {
    RaycastHit r;
    if (toHit(h, &r)) out.push_back(r);
  }
  return out;
}

bool Physics::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit* hit, float maxDistance,
                         LayerMask mask, bool queryTriggers) {
  auto h = sys().world().sphereCast(origin, radius, direction, maxDistance, mask.value, queryTriggers);
  RaycastHit out;
  if (!h || !toHit(*h, &out)) return false;
  if (hit) *hit = out;
  return true;
}

std::vector<Collider*> Physics::OverlapSphere(Vec3 centre, float radius, LayerMask mask, bool queryTriggers) {
  std::vector<Collider*> out;
  for (const physics::OverlapHit& h : sys().world().overlapSphere(centre, radius, mask.value, queryTriggers))
    if (Collider* c = sys().colliderByUser(h.colliderUser)) out.push_back(c);
  return out;
}

// Answers straight from the world without looking up components, unlike OverlapSphere.
bool Physics::CheckSphere(Vec3 centre, float radius, LayerMask mask, bool queryTriggers) {
  return sys().world().checkSphere(centre, radius, mask.value, queryTriggers);
}

void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) { sys().ignorePair(a, b, ignore); }

// The world stores whether layers collide, the opposite sense, hence the negation.
void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  sys().world().setLayerCollision(layerA, layerB, !ignore);
}

Vec3 Physics::gravity() { return sys().world().gravity(); }

}  // namespace engine
