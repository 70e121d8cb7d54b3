// NavMesh queries and the Detour objects behind them. Building lives in
// nav_mesh_build.cpp, the cache in nav_mesh_file.cpp.

#include "engine/nav/nav_mesh.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourStatus.h>

#include "engine/core/log.h"
#include "engine/nav/nav_mesh_impl.h"

namespace engine {

namespace nav_detail {

// The mesh holds a single tile, so slot 0 is the whole navigation mesh. A slot without a header is
// empty and gives null, so callers test one pointer. The cast to const picks the overload of
// getTile that is open to outside callers.
const dtMeshTile* NavMeshImpl::tile() const {
  if (!mesh || mesh->getMaxTiles() < 1) return nullptr;
  const dtMeshTile* t = static_cast<const dtNavMesh*>(mesh.get())->getTile(0);
  return t && t->header ? t : nullptr;
}

// The message is logged in every case; error may be null when the caller needs no text.
void reportError(std::string* error, const std::string& message) {
  Log::warning("nav: " + message);
  if (error) *error = message;
}

// Takes over data on every path, so build and loadFromFile do not free it after this call, even
// when it returns null. The blob must come from Detour's allocator, because it is released with
// dtFree.
std::unique_ptr<NavMeshImpl> makeImpl(unsigned char* data, int dataSize, const NavBuildSettings& settings,
                                      std::string* error) {
  auto impl = std::make_unique<NavMeshImpl>();
  impl->settings = settings;
  impl->mesh.reset(dtAllocNavMesh());
  if (!impl->mesh) {
    dtFree(data);
    reportError(error, "out of memory allocating the navigation mesh");
    return nullptr;
  }
  // On success the mesh owns the blob (DT_TILE_FREE_DATA); on failure it
  // never took it, so it is ours to free.
  if (dtStatusFailed(impl->mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);
    reportError(error, "the navigation library rejected the mesh data (wrong version or too many polygons)");
    return nullptr;
  }
  impl->query.reset(dtAllocNavMeshQuery());
  // The mesh owns the blob by now, so this failure path must not free data: that would release it
  // twice.
  if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh.get(), kQueryMaxNodes))) {
    reportError(error, "could not set up navigation queries (out of memory)");
    return nullptr;
  }
  // A polygon passes the filter when it shares a bit with the include flags and none with the
  // exclude flags. build() writes the same kWalkFlag into the polygons, so the two must change
  // together.
  impl->filter.setIncludeFlags(kWalkFlag);
  impl->filter.setExcludeFlags(0);
  return impl;
}

}  // namespace nav_detail

using nav_detail::DtVec;
using nav_detail::fromDt;

namespace {

bool inRange(float v, float lo, float hi) { return v >= lo && v <= hi; }  // false for NaN

}  // namespace

// Reports the first setting that fails, in the order below. Both build() and loadFromFile() rely
// on it, so a cache whose settings fall outside a limit is rejected; narrowing a limit can
// therefore invalidate existing files.
std::string NavBuildSettings::validate() const {
  if (!inRange(cellSize, 0.01f, 2.0f)) return "cellSize must be 0.01..2 m (0.1 keeps stairs walkable)";
  if (!inRange(cellHeight, 0.01f, 2.0f)) return "cellHeight must be 0.01..2 m (0.05 is the default)";
  if (!inRange(agentHeight, 0.01f, 100.0f)) return "agentHeight must be 0.01..100 m";
  if (!inRange(agentRadius, 0.0f, 10.0f)) return "agentRadius must be 0..10 m";
  if (!inRange(agentMaxClimb, 0.0f, 10.0f)) return "agentMaxClimb must be 0..10 m";
  if (!inRange(agentMaxSlope, 0.0f, 89.0f)) return "agentMaxSlope must be 0..89 degrees";
  if (!inRange(regionMinSize, 0.0f, 1000.0f)) return "regionMinSize must be 0..1000 cells";
  if (!inRange(regionMergeSize, 0.0f, 10000.0f)) return "regionMergeSize must be 0..10000 cells";
  if (!inRange(edgeMaxLength, 0.0f, 1000.0f)) return "edgeMaxLength must be 0..1000 m";
  if (!inRange(edgeMaxError, 0.1f, 5.0f)) return "edgeMaxError must be 0.1..5 cells";
  if (maxVertsPerPoly < 3 || maxVertsPerPoly > DT_VERTS_PER_POLYGON) return "maxVertsPerPoly must be 3..6";
  if (!inRange(detailSampleDistance, 0.0f, 100.0f)) return "detailSampleDistance must be 0..100 cells";
  if (!inRange(detailSampleMaxError, 0.0f, 100.0f)) return "detailSampleMaxError must be 0..100 cells";
  return {};
}

NavMesh::NavMesh(std::unique_ptr<nav_detail::NavMeshImpl> impl) : impl_(std::move(impl)) {}
// Defined here because the header only forward-declares NavMeshImpl, and unique_ptr needs the
// complete type to delete it.
NavMesh::~NavMesh() = default;

const NavBuildSettings& NavMesh::settings() const { return impl_->settings; }

int NavMesh::polygonCount() const {
  const dtMeshTile* tile = impl_->tile();
  return tile ? tile->header->polyCount : 0;
}

// Leaves *out untouched when it returns false.
bool NavMesh::findNearest(Vec3 p, Vec3 halfExtents, Vec3* out) const {
  if (!out || !p.isFinite() || !halfExtents.isFinite() || halfExtents.x < 0 || halfExtents.y < 0 ||
      halfExtents.z < 0) {
    Log::warning("nav: findNearest needs a finite point, non-negative half extents and an output");
    return false;
  }
  dtPolyRef ref = 0;
  float nearest[3];
  dtStatus status =
      impl_->query->findNearestPoly(DtVec(p), DtVec(halfExtents), &impl_->filter, &ref, nearest);
  // SUCCESS with ref 0 means "nothing in the box".
  if (dtStatusFailed(status) || ref == 0) return false;
  *out = fromDt(nearest);
  return true;
}

// Works in three stages: snap both ends to polygons, search for a corridor of polygons between
// them, then pull a straight line through that corridor. On failure corners is empty and *partial
// is false.
bool NavMesh::findPath(Vec3 from, Vec3 to, std::vector<Vec3>* corners, bool* partial) const {
  if (partial) *partial = false;
  if (!corners) return false;
  corners->clear();
  if (!from.isFinite() || !to.isFinite()) {
    Log::warning("nav: findPath got a non-finite point");
    return false;
  }
  const dtNavMeshQuery& q = *impl_->query;
  DtVec ext(kSnapHalfExtents);
  dtPolyRef startRef = 0, endRef = 0;
  float start[3], end[3];
  if (dtStatusFailed(q.findNearestPoly(DtVec(from), ext, &impl_->filter, &startRef, start)) || !startRef)
    return false;
  if (dtStatusFailed(q.findNearestPoly(DtVec(to), ext, &impl_->filter, &endRef, end)) || !endRef)
    return false;

  std::vector<dtPolyRef> path(nav_detail::kMaxPathPolys);
  int pathCount = 0;
  dtStatus status = q.findPath(startRef, endRef, start, end, &impl_->filter, path.data(), &pathCount,
                               nav_detail::kMaxPathPolys);
  if (dtStatusFailed(status) || pathCount == 0) return false;
  // The second test also catches a corridor cut short by the buffer: its last polygon is then not
  // the goal's.
  bool isPartial = dtStatusDetail(status, DT_PARTIAL_RESULT) || path[pathCount - 1] != endRef;

  if (isPartial) {
    // End on the last polygon reached. Detour would clamp only sideways and
    // keep the goal's height: a goal upstairs gave a corner floating 3 m
    // above the ground floor.
    float clamped[3];
    if (dtStatusSucceed(q.closestPointOnPoly(path[pathCount - 1], end, clamped, nullptr)))
      dtVcopy(end, clamped);
  }
  // Room for the start, the end and a corner at each crossing between polygons; a corner takes
  // three floats.
  const int maxCorners = nav_detail::kMaxPathPolys + 2;
  std::vector<float> pts(maxCorners * 3);
  int count = 0;
  status = q.findStraightPath(start, end, path.data(), pathCount, pts.data(), nullptr, nullptr, &count,
                              maxCorners);
  if (dtStatusFailed(status) || count == 0) return false;
  corners->reserve(count);
  for (int i = 0; i < count; ++i) corners->push_back(fromDt(&pts[i * 3]));
  if (partial) *partial = isPartial;
  return true;
}

// Collects the polygons whose bounds touch a thin vertical column, asks each for its height at (x,
// z) and keeps the highest one within reach. *y is written only on success.
bool NavMesh::sampleHeight(Vec3 p, float* y) const {
  if (!y || !p.isFinite()) return false;
  const dtMeshTile* tile = impl_->tile();
  if (!tile) return false;
  // A thin column from just above the probe down past the bottom of the mesh.
  float top = p.y + kSampleHeightAbove;
  float bottom = tile->header->bmin[1] - 1.0f;
  // The probe is so far below the mesh that the column would have negative height. With the lowest
  // bound at 0, bottom is -1, and a probe at -2 gives top -1.5.
  if (top < bottom) return false;
  // With p.y = 0 and the lowest bound at 0, the column runs from -1 to 0.5: centre -0.25, half
  // height 0.75.
  Vec3 center{p.x, (top + bottom) * 0.5f, p.z};
  Vec3 half{0.01f, (top - bottom) * 0.5f, 0.01f};
  constexpr int kMaxPolys = 64;
  dtPolyRef polys[kMaxPolys];
  int n = 0;
  if (dtStatusFailed(
          impl_->query->queryPolygons(DtVec(center), DtVec(half), &impl_->filter, polys, &n, kMaxPolys)))
    return false;
  bool found = false;
  float best = 0;
  DtVec probe(p);
  for (int i = 0; i < n; ++i) {
    float h = 0;
    // Fails when (x, z) lies outside this polygon: its bounds only overlapped.
    if (dtStatusFailed(impl_->query->getPolyHeight(polys[i], probe, &h))) continue;
    // A sloping polygon's bounds may reach into the column while its surface at this spot lies
    // above top.
    if (h > top) continue;
    // The found flag lets the first hit win whatever its sign, so floors below y = 0 work although
    // best starts at 0.
    if (!found || h > best) best = h, found = true;
  }
  if (found) *y = best;
  return found;
}

std::vector<Vec3> NavMesh::debugTriangles() const {
  std::vector<Vec3> out;
  const dtMeshTile* tile = impl_->tile();
  if (!tile) return out;
  for (int i = 0; i < tile->header->polyCount; ++i) {
    const dtPoly& poly = tile->polys[i];
    if (poly.getType() != DT_POLYTYPE_GROUND) continue;
    const dtPolyDetail& pd = tile->detailMeshes[i];
    for (int j = 0; j < pd.triCount; ++j) {
      // Each detail triangle takes four bytes: three corner indices, then edge flags, which are
      // not needed here.
      const unsigned char* t = &tile->detailTris[(pd.triBase + j) * 4];
      // For a polygon with 5 corners and vertBase 10, index 3 is its own corner 3, and index 6 is
      // detail vertex 10 + 6 - 5 = 11.
      for (int k = 0; k < 3; ++k) {
        // Low indices name the polygon's own corners, the rest detail samples.
        const float* v = t[k] < poly.vertCount
                             ? &tile->verts[poly.verts[t[k]] * 3]
                             : &tile->detailVerts[(pd.vertBase + t[k] - poly.vertCount) * 3];
        out.push_back(fromDt(v));
      }
    }
  }
  return out;
}

}  // namespace engine
