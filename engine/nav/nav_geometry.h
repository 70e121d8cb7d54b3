#pragma once
// The static geometry the navigation mesh is built from: every enabled,
// solid BoxCollider and MeshCollider on an active object with no Rigidbody on
// it or above it, as world-space triangles.
//
// Choices:
//  - Kinematic bodies count as moving (doors, lifts): they are left out like
//    dynamic ones, so the mesh never walls off a doorway that opens.
//  - Every static box counts, thin furniture too: a table becomes an
//    obstacle to walk around, and its top an island too high to climb onto.
//  - Sphere and capsule colliders are left out: nothing static in a house is
//    round enough to matter, and they would only add triangles.
//  - A MeshCollider's own vertices win; without them its mesh name is read
//    as a primitive ("cube", "plane", "quad", "sphere", "capsule",
//    "cylinder", "cone"). Other names (mesh files) are skipped with a log line.
// Objects are walked in creation order, so a scene gives the same triangles
// (and the same cache hash) on every load.

#include <set>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class BoxCollider;
class MeshCollider;

struct NavGeometry {
  std::vector<Vec3> vertices;  // world space, metres
  std::vector<int> indices;    // three per triangle, each < vertices.size()
  int colliderCount = 0;       // colliders that gave triangles
  bool empty() const { return indices.empty(); }
};

// Walks the live objects of the World.
NavGeometry gatherStaticGeometry();

// One collider's triangles, appended (used by gatherStaticGeometry; tests).
void appendBox(const BoxCollider& box, NavGeometry* out);
// False (and nothing appended) when the mesh has no triangles the navigation
// can read. A mesh name it cannot read is logged once per name in `warned`.
bool appendMesh(const MeshCollider& mesh, NavGeometry* out, std::set<std::string>* warned = nullptr);

}  // namespace engine
