/*
 * Collects the triangles of the scene's solid, non-moving colliders into one world-space vertex
 * and index list. gatherStaticGeometry filters the world's objects and hands box and mesh
 * colliders to appendBox or appendMesh. Both prepare local triangles and pass them to one helper,
 * which transforms, checks and appends them. All of them add to the same NavGeometry, so new
 * indices are offset by the vertices already in it.
 */
#include "engine/nav/nav_geometry.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/geometry/primitives.h"
#include "engine/physics/components.h"

namespace engine {
namespace {

// Adds local-space triangles through the collider's world matrix. Indices
// out of range or not finite vertices skip their triangle with a log line.
int appendTriangles(const Mat4& toWorld, const std::vector<Vec3>& local, const std::vector<int>* indices,
                    const std::string& who, NavGeometry* out) {
  // Offset for this collider's indices: with 8 vertices already stored, local index 2 becomes 10.
  // Every vertex is stored, even those of skipped triangles, so the offset holds.
  const int base = static_cast<int>(out->vertices.size());
  const int n = static_cast<int>(local.size());
  for (const Vec3& v : local) out->vertices.push_back(toWorld.transformPoint(v));
  int added = 0, skipped = 0;
  // Dividing and multiplying by 3 drops an incomplete last triangle: 8 indices count as 6.
  const size_t count = indices ? indices->size() / 3 * 3 : local.size() / 3 * 3;
  for (size_t t = 0; t < count; t += 3) {
    int tri[3];
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
      tri[k] = indices ? (*indices)[t + k] : static_cast<int>(t) + k;
      // The range tests come first, so a bad index never reads the vertex list. The transformed
      // vertex is tested, so a bad matrix is caught too.
      ok = ok && tri[k] >= 0 && tri[k] < n && out->vertices[base + tri[k]].isFinite();
    }
    if (!ok) {
      ++skipped;
      continue;
    }
    for (int k : tri) out->indices.push_back(base + k);
    ++added;
  }
  if (skipped > 0)
    Log::warning("nav: " + who + ": skipped " + std::to_string(skipped) +
                 " triangles with an index out of range or a bad vertex; fix the collider's indices");
  return added;
}

}  // namespace

void appendBox(const BoxCollider& box, NavGeometry* out) {
  const Vec3 h = box.size * 0.5f;
  std::vector<Vec3> corners;
  corners.reserve(8);
  // Each bit of i picks a side: i = 5 has bits 0 and 2 set, which gives +x, -y, +z.
  for (int i = 0; i < 8; ++i)
    corners.push_back(box.center + Vec3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
  // Quads as corner bit patterns (bit 0 x, bit 1 y, bit 2 z). Winding does
  // not matter: the mesh builder decides floors by the normal's slope.
  static const std::vector<int> kTriangles = [] {
    static const int kQuads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    std::vector<int> t;
    // Splits each quad along its first diagonal: {0, 4, 6, 2} becomes 0, 4, 6 and 0, 6, 2.
    for (const auto& q : kQuads) t.insert(t.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    return t;
  }();
  const Mat4 toWorld = box.transform()->localToWorldMatrix();
  if (appendTriangles(toWorld, corners, &kTriangles, box.gameObject()->path(), out) > 0) ++out->colliderCount;
}

bool appendMesh(const MeshCollider& mesh, NavGeometry* out, std::set<std::string>* warned) {
  const Mat4 toWorld = mesh.transform()->localToWorldMatrix();
  const std::string who = mesh.gameObject()->path();
  int added = 0;
  // The collider's own vertices win over a named primitive. Without indices, each three vertices
  // in a row form a triangle.
  if (!mesh.vertices.empty()) {
    added = appendTriangles(toWorld, mesh.vertices, mesh.indices.empty() ? nullptr : &mesh.indices, who, out);
  } else {
    MeshData data;
    if (!primitives::byName(mesh.mesh, &data)) {
      // insert reports true only for a name not seen before. Without a set, every call logs.
      if (!warned || warned->insert(mesh.mesh).second)
        Log::warning("nav: MeshCollider mesh '" + mesh.mesh + "' (on " + who +
                     ") is not a primitive the navigation can read; it is left out of the mesh. "
                     "Give the collider vertices or use a BoxCollider");
      return false;
    }
    std::vector<int> indices(data.indices.begin(), data.indices.end());
    added = appendTriangles(toWorld, data.positions, &indices, who, out);
  }
  if (added > 0) ++out->colliderCount;
  return added > 0;
}

NavGeometry gatherStaticGeometry() {
  NavGeometry g;
  std::set<std::string> warned;  // one line per mesh name, not one per object
  for (const auto& owned : World::get().objects()) {
    const GameObject* go = owned.get();
    if (!go || go->destroyQueued() || go->isTemplate() || !go->activeInHierarchy()) continue;
    bool checkedBody = false, moving = false;
    for (const auto& c : go->components()) {
      auto* collider = dynamic_cast<const Collider*>(c.get());
      if (!collider || !collider->enabled() || collider->isTrigger) continue;
      // The parent lookup runs at most once per object, and only after a solid collider turns up.
      if (!checkedBody) {
        checkedBody = true;
        moving = go->GetComponentInParent<Rigidbody>() != nullptr;
      }
      // A Rigidbody found by the lookup rules out the whole object, not just this collider.
      if (moving) break;
      // Colliders of other types match neither cast and add nothing.
      if (auto* box = dynamic_cast<const BoxCollider*>(collider))
        appendBox(*box, &g);
      else if (auto* mesh = dynamic_cast<const MeshCollider*>(collider))
        appendMesh(*mesh, &g, &warned);
    }
  }
  return g;
}

}  // namespace engine
