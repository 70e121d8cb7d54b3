// The static colliders as the scene's static geometry (System::staticGeometry),
// for the navigation mesh. See physics_system.h for what counts.

#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/geometry/primitives.h"
#include "engine/physics/components.h"
#include "engine/physics/physics_system.h"

namespace engine {
namespace {

void publishBox(const BoxCollider& box, StaticGeometry* out) {
  const Vec3 h = box.size.get() * 0.5f;
  std::vector<Vec3> corners;
  corners.reserve(8);
  for (int i = 0; i < 8; ++i)
    corners.push_back(box.center.get() +
                      Vec3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
  // Quads as corner bit patterns (bit 0 x, bit 1 y, bit 2 z). Winding does
  // not matter: the navigation decides floors by the normal's slope.
  static const std::vector<int> kTriangles = [] {
    static const int kQuads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    std::vector<int> t;
    for (const auto& q : kQuads) t.insert(t.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    return t;
  }();
  out->addShape(box.transform()->localToWorldMatrix(), corners, &kTriangles, box.gameObject()->path());
}

// A mesh name that is not a primitive is logged once per name in `warned`.
void publishMesh(const MeshCollider& mesh, StaticGeometry* out, std::set<std::string>* warned) {
  const Mat4 toWorld = mesh.transform()->localToWorldMatrix();
  const std::string who = mesh.gameObject()->path();
  if (!mesh.vertices.empty()) {
    out->addShape(toWorld, mesh.vertices, mesh.indices.empty() ? nullptr : &mesh.indices, who);
    return;
  }
  MeshData data;
  if (!primitives::byName(mesh.mesh, &data)) {
    if (warned->insert(mesh.mesh).second)
      Log::warning("static geometry: MeshCollider mesh '" + mesh.mesh + "' (on " + who +
                   ") is not a primitive; it is left out of the static geometry and the navigation "
                   "mesh. Give the collider vertices or use a BoxCollider");
    return;
  }
  const std::vector<int> indices(data.indices.begin(), data.indices.end());
  out->addShape(toWorld, data.positions, &indices, who);
}

}  // namespace

void PhysicsSystem::staticGeometry(StaticGeometry* out) const {
  std::set<std::string> warned;  // one line per mesh name, not one per object
  // The World's objects in creation order, not this system's maps (keyed by
  // component id): the same scene file gives the same soup on every load.
  for (const auto& owned : World::get().objects()) {
    const GameObject* go = owned.get();
    if (!go || go->destroyQueued() || go->isTemplate() || !go->activeInHierarchy()) continue;
    bool checkedBody = false, moving = false;
    for (const auto& c : go->components()) {
      auto* collider = dynamic_cast<const Collider*>(c.get());
      if (!collider || !collider->enabled() || collider->isTrigger) continue;
      if (!checkedBody) {
        checkedBody = true;
        moving = go->GetComponentInParent<Rigidbody>() != nullptr;
      }
      if (moving) break;
      if (auto* box = dynamic_cast<const BoxCollider*>(collider))
        publishBox(*box, out);
      else if (auto* mesh = dynamic_cast<const MeshCollider*>(collider))
        publishMesh(*mesh, out, &warned);
    }
  }
}

}  // namespace engine
