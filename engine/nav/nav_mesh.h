#pragma once
// Navigation mesh: built once from a scene's static geometry (or loaded from
// its cache), then queried for nearest points, paths and floor heights.
//
// Coordinates are the engine's world space (metres, Y up, left-handed) and go
// into the navigation library unchanged: only walkability cares which way a
// triangle faces, and we decide that ourselves (see below).
//
// Why these defaults. The house has stairs with 0.2 m risers, 0.3 m treads and
// a width of 1.2 m, and GrandPa is 1.8 m tall with a 0.35 m radius. On the test
// house (tests/engine/nav/test_house.h) the stairs connect the floors with
// 0.1 m cells, 0.05 m cell height and 0.35 m climb. What broke them:
//  - cellSize 0.2 or 0.3 (the library's demo value): treads blur into a ramp
//    and the path upstairs comes back partial. Keep cellSize <= tread / 3.
//  - agentMaxClimb 0.15: every riser is a wall. Keep climb >= riser + cellHeight.
//  - Walls and drops are kept ceil(radius / cellSize) cells away on both sides,
//    so a stair needs width > 2 * that + a few cells (1.2 m leaves 0.4 m here).
//    One radius per mesh: wider agents clip corners.
// Other pitfalls hit on the way:
//  - The library only counts triangles wound counter-clockwise seen from above
//    as floor, and our box colliders do not promise a winding. We mark a
//    triangle as floor when |normal.y| is within the slope limit. Slab
//    undersides then count as floor too, but have no head room, so the height
//    filter drops them again.
//  - Polygons need a non-zero flag or every query filters them out (we set 1).
//  - A nearest-polygon search can "succeed" with no polygon; we check the ref.
//  - The end of a partial path kept the goal's height (a corner floating 3 m
//    above the ground floor under an unreachable landing); we clamp it onto the
//    last polygon reached.
//  - The mesh floats about one cellHeight above the real floor; compare heights
//    with a tolerance.
//  - Detour trusts tile data completely: a cache file whose polygon had no
//    boundary edge crashed the nearest-point search. The loader checks every
//    count and index before handing the tile over.
//
// Not thread-safe: queries share one search buffer. Build at scene load, off
// the hot path (tens of milliseconds for a house).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

namespace nav_detail {
struct NavMeshImpl;
}

// Defaults are tuned for a house with stairs (see the note above).
struct NavBuildSettings {
  float cellSize = 0.1f;        ///< metres, horizontal voxel size; <= stair tread / 3. Limit 0.01..2
  float cellHeight = 0.05f;     ///< metres, vertical voxel size. Limit 0.01..2
  float agentHeight = 1.8f;     ///< metres of head room an agent needs. Limit 0.01..100
  float agentRadius = 0.35f;    ///< metres kept clear of walls and drops. Limit 0..10
  float agentMaxClimb = 0.35f;  ///< metres, highest step walked up; >= riser + cellHeight. Limit 0..10
  float agentMaxSlope = 45.0f;  ///< degrees from horizontal that still count as floor. Limit 0..89
  float regionMinSize = 8.0f;   ///< cells along a side; smaller islands are dropped. Limit 0..1000
  float regionMergeSize =
      20.0f;                    ///< cells along a side; smaller regions merge into neighbours. Limit 0..10000
  float edgeMaxLength = 12.0f;  ///< metres, longest polygon edge along walls; 0 = no limit. Limit 0..1000
  float edgeMaxError = 1.3f;    ///< cells, how far simplified outlines may stray. Limit 0.1..5
  int maxVertsPerPoly = 6;      ///< vertices per polygon. Limit 3..6
  float detailSampleDistance =
      6.0f;  ///< in cell sizes (6 * cellSize); below 0.9 = no detail samples. Limit 0..100
  float detailSampleMaxError = 1.0f;  ///< in cell heights (1 * cellHeight). Limit 0..100

  // Empty when usable, else what is wrong and how to fix it.
  std::string validate() const;
};

class NavMesh {
 public:
  // Half size of the box searched when snapping a point onto the mesh
  // (metres): half a metre sideways, one metre up and down, so a point on the
  // ground floor never snaps to the floor above (3 m away).
  static constexpr Vec3 kSnapHalfExtents{0.5f, 1.0f, 0.5f};
  // sampleHeight accepts a surface at most this far above the probe (metres),
  // so a probe at the real floor still finds the mesh floating just above it.
  static constexpr float kSampleHeightAbove = 0.5f;

  // Builds from world-space triangles (3 indices each). Triangles with an index
  // out of range are skipped with a log line. Returns null and fills *error
  // (when given) if nothing walkable came out or the input/settings are bad.
  static std::unique_ptr<NavMesh> build(const std::vector<Vec3>& vertices,
                                        const std::vector<int>& triangleIndices,
                                        const NavBuildSettings& settings, std::string* error);

  // Fingerprint of the inputs of build(); store it with the cache so a changed
  // scene or a changed setting invalidates it.
  static uint64_t hashGeometry(const std::vector<Vec3>& vertices, const std::vector<int>& triangleIndices,
                               const NavBuildSettings& settings);

  // Cache file next to the scene. save writes a temporary file and renames it,
  // so a crash never leaves half a cache. load returns null (and logs why) if
  // the file is missing, from another build, damaged, or its hash differs from
  // expectedHash: the caller then rebuilds.
  bool saveToFile(const std::string& path, uint64_t geometryHash) const;
  static std::unique_ptr<NavMesh> loadFromFile(const std::string& path, uint64_t expectedHash);

  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  // Closest point on the mesh inside the box p +- halfExtents (metres).
  bool findNearest(Vec3 p, Vec3 halfExtents, Vec3* out) const;
  // Corners of the straight path (start and end included), both ends snapped
  // with kSnapHalfExtents. If the goal cannot be reached the path ends at the
  // closest reachable point, returns true and sets *partial.
  bool findPath(Vec3 from, Vec3 to, std::vector<Vec3>* corners, bool* partial = nullptr) const;
  // Height of the highest mesh surface under (p.x, p.z) that is at most
  // kSampleHeightAbove above p.y. False when there is no floor below.
  bool sampleHeight(Vec3 p, float* y) const;

  int polygonCount() const;
  const NavBuildSettings& settings() const;
  // Every triangle of the mesh surface, three vertices each (world space), for
  // the debug overlay. Built on each call.
  std::vector<Vec3> debugTriangles() const;

 private:
  friend class NavCrowd;
  explicit NavMesh(std::unique_ptr<nav_detail::NavMeshImpl> impl);
  std::unique_ptr<nav_detail::NavMeshImpl> impl_;
};

}  // namespace engine
