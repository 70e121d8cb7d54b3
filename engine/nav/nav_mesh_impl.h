#pragma once
// Private to engine/nav: the Detour objects behind NavMesh. Never include this
// from outside the module.

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <string>

#include "engine/nav/nav_mesh.h"

namespace engine::nav_detail {

// Every polygon carries this flag; the default query filter needs one set.
constexpr unsigned short kWalkFlag = 1;
// Search nodes of the shared query (paths through a house use a few hundred).
constexpr int kQueryMaxNodes = 2048;
// Longest polygon corridor a path query returns.
constexpr int kMaxPathPolys = 512;

struct NavMeshDeleter {
  void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct NavQueryDeleter {
  void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

struct NavMeshImpl {
  NavBuildSettings settings;
  std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh;
  std::unique_ptr<dtNavMeshQuery, NavQueryDeleter> query;
  dtQueryFilter filter;

  // The single tile, or null.
  const dtMeshTile* tile() const;
};

// Logs a warning naming the fix and copies it to *error when given.
void reportError(std::string* error, const std::string& message);

// Takes a single-tile blob from dtCreateNavMeshData (or a checked cache file),
// allocated with dtAlloc. Owns it from here on, success or not.
std::unique_ptr<NavMeshImpl> makeImpl(unsigned char* data, int dataSize, const NavBuildSettings& settings,
                                      std::string* error);

// Detour takes float[3]; Vec3 is not guaranteed to be laid out as one.
struct DtVec {
  float v[3];
  explicit DtVec(Vec3 p) : v{p.x, p.y, p.z} {}
  operator const float*() const { return v; }
};
inline Vec3 fromDt(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace engine::nav_detail
