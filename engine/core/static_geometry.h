#pragma once
// The scene's static collision geometry as one world-space triangle soup.
// The module that owns the colliders (physics) publishes it through
// System::staticGeometry, and World::staticGeometry gathers it, so the
// navigation builds its mesh from the shape of the level without knowing
// who made it.
//
// What crosses over is only triangles: the publisher decides what counts as
// static (physics: see physics_system.h). The order of the triangles is part
// of the contract: a publisher must give the same scene the same soup on
// every load, because the navigation cache is keyed by a hash of it.

#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct StaticGeometry {
  std::vector<Vec3> vertices;  // world space, metres
  std::vector<int> indices;    // three per triangle, each < vertices.size()
  int shapeCount = 0;          // shapes (colliders) that gave at least one triangle

  bool empty() const { return indices.empty(); }

  // Appends one shape: every vertex of `local` through `toWorld`, then the
  // triangles of `triangles` (indices into `local`, three a triangle; null
  // reads `local` three vertices a triangle). A triangle with an index out of
  // range or a vertex that is not finite is skipped, and one log line names
  // `who` and the count. The shape counts in shapeCount when a triangle was
  // kept. Returns the triangles kept.
  int addShape(const Mat4& toWorld, const std::vector<Vec3>& local, const std::vector<int>* triangles,
               const std::string& who);
};

}  // namespace engine
