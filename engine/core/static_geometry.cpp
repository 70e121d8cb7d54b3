#include "engine/core/static_geometry.h"

#include "engine/core/log.h"

namespace engine {

int StaticGeometry::addShape(const Mat4& toWorld, const std::vector<Vec3>& local,
                             const std::vector<int>* triangles, const std::string& who) {
  const int base = static_cast<int>(vertices.size());
  const int n = static_cast<int>(local.size());
  // Every vertex goes in, used or not: the soup (and the hash the navigation
  // cache is keyed by) depends only on the shape, not on which triangles were bad.
  for (const Vec3& v : local) vertices.push_back(toWorld.transformPoint(v));
  int added = 0, skipped = 0;
  const size_t count = triangles ? triangles->size() / 3 * 3 : local.size() / 3 * 3;
  for (size_t t = 0; t < count; t += 3) {
    int tri[3];
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
      tri[k] = triangles ? (*triangles)[t + k] : static_cast<int>(t) + k;
      ok = ok && tri[k] >= 0 && tri[k] < n && vertices[base + tri[k]].isFinite();
    }
    if (!ok) {
      ++skipped;
      continue;
    }
    for (int k : tri) indices.push_back(base + k);
    ++added;
  }
  if (skipped > 0)
    Log::warning("static geometry: " + who + ": skipped " + std::to_string(skipped) +
                 " triangles with an index out of range or a bad vertex; fix the collider's indices");
  if (added > 0) ++shapeCount;
  return added;
}

}  // namespace engine
