// NavMesh::build: triangles -> voxels -> regions -> polygons -> Detour tile.
// One tile covers the whole scene; a house is small enough.

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <cstdarg>

#include "engine/core/log.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_impl.h"

namespace engine {

namespace {

// Forwards the library's own warnings and errors to our log.
class BuildContext : public rcContext {
 public:
  // The base class switches on logging and timers together; only the logging is used.
  BuildContext() : rcContext(true) { enableTimer(false); }

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_PROGRESS) return;
    // Clamping len keeps a negative value from turning into a huge size_t.
    std::string line = "nav build: " + std::string(msg, static_cast<size_t>(std::max(len, 0)));
    if (category == RC_LOG_ERROR)
      Log::error(line);
    else
      Log::warning(line);
  }
};

// Recast objects must go back through the library's own free functions. With these deleters in
// unique_ptr, each early return in build() releases whatever the earlier stages allocated.
struct HeightfieldDel {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDel {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDel {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDel {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDel {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// The grid is width * depth cells; past this the build takes seconds and
// hundreds of megabytes, which means wrong units or a stray vertex.
constexpr long long kMaxGridCells = 4096LL * 4096LL;

// Floor test independent of winding: the slope of the plane, not which side
// is up. Degenerate slivers are never floor.
unsigned char areaOf(const Vec3& a, const Vec3& b, const Vec3& c, float cosMaxSlope) {
  // The cross product is perpendicular to the triangle, so |n.y| / len is the cosine of its slope.
  // At a 45 degree limit (about 0.707) a level floor gives 1 and passes, while a stair riser gives
  // 0 and does not.
  Vec3 n = cross(b - a, c - a);
  float len = n.magnitude();
  // Written as a negated comparison so that a NaN length is also rejected.
  if (!(len > 1e-12f)) return RC_NULL_AREA;
  return std::fabs(n.y) / len >= cosMaxSlope ? RC_WALKABLE_AREA : RC_NULL_AREA;
}

}  // namespace

using nav_detail::reportError;

// Runs the stages in a fixed order, each fed by the result of the one before. A stage that fails
// reports its reason and returns null, so no half-built mesh gets out.
std::unique_ptr<NavMesh> NavMesh::build(const std::vector<Vec3>& vertices,
                                        const std::vector<int>& triangleIndices, const NavBuildSettings& s,
                                        std::string* error) {
  if (std::string why = s.validate(); !why.empty()) {
    reportError(error, "bad NavBuildSettings: " + why);
    return nullptr;
  }
  if (vertices.empty() || triangleIndices.size() < 3) {
    reportError(error, "no geometry to build from: pass the static colliders' triangles");
    return nullptr;
  }
  // Vertex counts are passed on as int with three floats per vertex, so three times the count must
  // fit in an int.
  if (vertices.size() > 0x7fffffffu / 3) {
    reportError(error, "too many vertices for one navigation mesh");
    return nullptr;
  }
  for (const Vec3& v : vertices) {
    // Checked before anything is computed, because the grid is sized from the bounds of these
    // points.
    if (!v.isFinite()) {
      reportError(error, "a vertex is NaN or infinite: check the collider transforms");
      return nullptr;
    }
  }
  if (triangleIndices.size() % 3 != 0)
    Log::warning("nav: triangle index count is not a multiple of 3; ignoring the last " +
                 std::to_string(triangleIndices.size() % 3));

  // Keep only triangles whose indices are in range.
  const int nverts = static_cast<int>(vertices.size());
  std::vector<int> tris;
  tris.reserve(triangleIndices.size());
  size_t skipped = 0;
  // The t + 2 bound drops an incomplete last triangle of one or two indices.
  for (size_t t = 0; t + 2 < triangleIndices.size(); t += 3) {
    const int* idx = &triangleIndices[t];
    if (idx[0] < 0 || idx[0] >= nverts || idx[1] < 0 || idx[1] >= nverts || idx[2] < 0 || idx[2] >= nverts) {
      ++skipped;
      continue;
    }
    tris.insert(tris.end(), idx, idx + 3);
  }
  if (skipped)
    Log::warning("nav: skipped " + std::to_string(skipped) +
                 " triangle(s) with a vertex index out of range; fix the mesh generator");
  const int ntris = static_cast<int>(tris.size() / 3);
  if (ntris == 0) {
    reportError(error, "no valid triangles (every index was out of range)");
    return nullptr;
  }

  // All vertices are copied, including those of skipped triangles, so the kept indices stay valid
  // without remapping.
  std::vector<float> verts(vertices.size() * 3);
  for (size_t i = 0; i < vertices.size(); ++i) {
    verts[i * 3 + 0] = vertices[i].x;
    verts[i * 3 + 1] = vertices[i].y;
    verts[i * 3 + 2] = vertices[i].z;
  }

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // The library counts these in voxels; round so the agent always fits.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  // Climb rounds down so the agent never steps higher than asked: 0.33 m at 0.05 m cells is 6.6,
  // so 6. Height and radius round up: a 0.35 m radius at 0.1 m cells is 3.5, so 4 cells or 0.4 m.
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  // 12 m at 0.1 m cells gives 120. A result of 0 means no limit, which is also what a length
  // shorter than one cell becomes.
  cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
  cfg.maxSimplificationError = s.edgeMaxError;
  // The setting is a side length but the library wants an area: 8 becomes 64 cells, and the merge
  // size 20 becomes 400.
  cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
  cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
  cfg.maxVertsPerPoly = s.maxVertsPerPoly;
  // Here the library expects world units: 6 cells of 0.1 m give a sample every 0.6 m, and 0
  // switches sampling off.
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : s.cellSize * s.detailSampleDistance;
  cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
  rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // cfg.height is the grid's depth along z, not a vertical size. The product is taken in long long
  // because it could overflow an int. At 0.1 m cells the limit equals a square of about 410 m.
  if (static_cast<long long>(cfg.width) * cfg.height > kMaxGridCells || cfg.width <= 0 || cfg.height <= 0) {
    reportError(error, "scene is " + std::to_string(cfg.width) + "x" + std::to_string(cfg.height) +
                           " cells: check for stray vertices or raise cellSize");
    return nullptr;
  }

  BuildContext ctx;
  std::unique_ptr<rcHeightfield, HeightfieldDel> solid(rcAllocHeightfield());
  if (!solid ||
      !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    reportError(error, "out of memory creating the voxel grid");
    return nullptr;
  }

  // The setting is in degrees; areaOf compares cosines, so the limit is converted once for all
  // triangles.
  const float cosMaxSlope = std::cos(s.agentMaxSlope * kDeg2Rad);
  // One entry per triangle, in the order of tris, because the rasteriser pairs them by position.
  std::vector<unsigned char> areas(ntris);
  for (int t = 0; t < ntris; ++t)
    areas[t] =
        areaOf(vertices[tris[t * 3]], vertices[tris[t * 3 + 1]], vertices[tris[t * 3 + 2]], cosMaxSlope);
  if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *solid,
                            cfg.walkableClimb)) {
    reportError(error, "could not voxelise the geometry (out of memory)");
    return nullptr;
  }

  // Step-up onto low clutter, no walking along ledges, no crawling under tables.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  // Runs after the clutter filter, so spans which that one made walkable are tested for drops as
  // well.
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, CompactDel> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
    reportError(error, "could not compact the voxel grid (out of memory)");
    return nullptr;
  }
  // The compact grid replaces the voxel grid from here on; freeing it now lowers peak memory for
  // the later stages.
  solid.reset();
  // The order matters: erosion first removes cells too near walls and drops, so regions cover only
  // places where the agent's centre may stand, and the region split reads the distance field. The
  // 0 is the border size, as there are no neighbouring tiles.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
      !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    reportError(error, "could not partition the walkable area into regions");
    return nullptr;
  }

  std::unique_ptr<rcContourSet, ContourDel> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
    reportError(error, "could not trace region outlines");
    return nullptr;
  }
  // The library does not treat an empty result as an error, so it has to be tested separately.
  if (cset->nconts == 0) {
    reportError(error,
                "nothing walkable: no upward floor within agentMaxSlope with agentHeight of head room, "
                "or every floor is narrower than 2 * agentRadius");
    return nullptr;
  }
  std::unique_ptr<rcPolyMesh, PolyMeshDel> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
    reportError(error, "could not build polygons (too many vertices for one tile? raise cellSize)");
    return nullptr;
  }
  std::unique_ptr<rcPolyMeshDetail, DetailDel> dmesh(rcAllocPolyMeshDetail());
  // Samples surface heights from the compact grid, so chf must stay alive up to this point.
  if (!dmesh ||
      !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
    reportError(error, "could not build the detail mesh");
    return nullptr;
  }
  if (pmesh->npolys == 0) {
    reportError(error, "nothing walkable after polygon building");
    return nullptr;
  }

  // Flag 0 would make every query filter the polygons out.
  for (int i = 0; i < pmesh->npolys; ++i)
    pmesh->flags[i] = pmesh->areas[i] != RC_NULL_AREA ? nav_detail::kWalkFlag : 0;

  // The struct only borrows the arrays of pmesh and dmesh, so both must outlive the packing call.
  // Tile coordinates and off-mesh links stay zero, which checkTile in the cache loader insists on.
  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  // These three are in metres, unlike the voxel counts of the same names in cfg.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  // The bounding volume tree lets box searches, such as the nearest-point lookup, skip most
  // polygons.
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
    reportError(error, "could not pack the mesh (over 65535 vertices? raise cellSize)");
    return nullptr;
  }
  // makeImpl now owns data, whether it succeeds or not, so nothing is freed here.
  auto impl = nav_detail::makeImpl(data, dataSize, s, error);
  if (!impl) return nullptr;
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<NavMesh>(new NavMesh(std::move(impl)));
}

}  // namespace engine
