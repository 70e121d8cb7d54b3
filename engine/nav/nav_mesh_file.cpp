// The navigation cache: a small header of our own in front of the Detour tile.
//
// Layout (native byte order): FileHeader, then dataSize bytes of tile. The
// tile is checked with a checksum and then structurally (every count and
// index against the sizes it must fit), because Detour trusts its input and a
// damaged file must never crash the game.

#include <DetourAlloc.h>
#include <DetourCommon.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "engine/core/log.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_impl.h"

namespace engine {

namespace {

constexpr uint32_t kFileMagic = 0x4D4E484E;  // "NHNM"
// Bump when the header, the settings record or the Detour tile format changes.
constexpr uint32_t kFileVersion = 1;
// A house tile is well under a megabyte; anything huge is not ours.
constexpr uint64_t kMaxTileBytes = 256ull << 20;

// The settings travel with the mesh so a loaded mesh answers settings().
struct SettingsRecord {
  float cellSize, cellHeight, agentHeight, agentRadius, agentMaxClimb, agentMaxSlope;
  float regionMinSize, regionMergeSize, edgeMaxLength, edgeMaxError;
  int32_t maxVertsPerPoly;
  float detailSampleDistance, detailSampleMaxError;
};

struct FileHeader {
  uint32_t magic;
  uint32_t version;
  uint64_t geometryHash;
  uint64_t dataChecksum;
  uint32_t dataSize;
  uint32_t dtVersion;
  SettingsRecord settings;
};

SettingsRecord toRecord(const NavBuildSettings& s) {
  return {s.cellSize,        s.cellHeight,           s.agentHeight,         s.agentRadius,   s.agentMaxClimb,
          s.agentMaxSlope,   s.regionMinSize,        s.regionMergeSize,     s.edgeMaxLength, s.edgeMaxError,
          s.maxVertsPerPoly, s.detailSampleDistance, s.detailSampleMaxError};
}

NavBuildSettings fromRecord(const SettingsRecord& r) {
  NavBuildSettings s;
  s.cellSize = r.cellSize;
  s.cellHeight = r.cellHeight;
  s.agentHeight = r.agentHeight;
  s.agentRadius = r.agentRadius;
  s.agentMaxClimb = r.agentMaxClimb;
  s.agentMaxSlope = r.agentMaxSlope;
  s.regionMinSize = r.regionMinSize;
  s.regionMergeSize = r.regionMergeSize;
  s.edgeMaxLength = r.edgeMaxLength;
  s.edgeMaxError = r.edgeMaxError;
  s.maxVertsPerPoly = r.maxVertsPerPoly;
  s.detailSampleDistance = r.detailSampleDistance;
  s.detailSampleMaxError = r.detailSampleMaxError;
  return s;
}

// FNV-1a, 64 bit: stable across runs and machines of the same byte order.
struct Fnv {
  uint64_t h = 14695981039346656037ull;
  void bytes(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <typename T>
  void value(const T& v) {
    bytes(&v, sizeof v);
  }
};

// Covers the tile only, so the format stays easy to check by hand: FNV-1a 64
// of the bytes after the header. The settings record is range-checked instead.
uint64_t checksum(const unsigned char* data, size_t n) {
  Fnv f;
  f.bytes(data, n);
  return f.h;
}

bool finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
// Within a kilometre-scale world: squared distances of larger values overflow,
// and Detour's closest-edge search then finds no edge and dereferences null.
bool sane3(const float* v) {
  return finite3(v) && std::fabs(v[0]) <= 1e6f && std::fabs(v[1]) <= 1e6f && std::fabs(v[2]) <= 1e6f;
}

// Everything Detour's addTile and the queries index with, checked against
// the sizes they index into. Returns empty when the tile is sound.
std::string checkTile(const unsigned char* data, size_t size) {
  if (size < sizeof(dtMeshHeader)) return "tile shorter than its header";
  dtMeshHeader h;
  std::memcpy(&h, data, sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION)
    return "not a Detour tile of this version";
  constexpr int kMaxCount = 1 << 24;
  for (int c : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                h.detailTriCount, h.bvNodeCount, h.offMeshConCount})
    if (c < 0 || c > kMaxCount) return "count out of range";
  if (h.polyCount < 1 || h.vertCount < 3 || h.maxLinkCount < 1) return "empty tile";
  if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount) return "unexpected off-mesh links";
  if (h.detailMeshCount != h.polyCount) return "detail mesh count differs from polygon count";
  if (h.x != 0 || h.y != 0 || h.layer != 0) return "not a single-tile mesh";
  if (!finite3(h.bmin) || !finite3(h.bmax) || !std::isfinite(h.bvQuantFactor) ||
      !std::isfinite(h.walkableHeight) || !std::isfinite(h.walkableRadius) || !std::isfinite(h.walkableClimb))
    return "non-finite bounds";
  // Queries quantise with bvQuantFactor (1 / cellSize) into 16 bits.
  if (!(h.bvQuantFactor > 0.0f && h.bvQuantFactor <= 1000.0f)) return "bad bounding volume scale";
  for (int k = 0; k < 3; ++k)
    if (!(h.bmin[k] <= h.bmax[k]) || std::fabs(h.bmin[k]) > 1e6f || std::fabs(h.bmax[k]) > 1e6f)
      return "bad bounds";

  auto align = [](uint64_t n) { return (n + 3) & ~uint64_t{3}; };
  const uint64_t headerSize = align(sizeof(dtMeshHeader));
  const uint64_t vertsSize = align(sizeof(float) * 3 * uint64_t(h.vertCount));
  const uint64_t polysSize = align(sizeof(dtPoly) * uint64_t(h.polyCount));
  const uint64_t linksSize = align(sizeof(dtLink) * uint64_t(h.maxLinkCount));
  const uint64_t detailMeshesSize = align(sizeof(dtPolyDetail) * uint64_t(h.detailMeshCount));
  const uint64_t detailVertsSize = align(sizeof(float) * 3 * uint64_t(h.detailVertCount));
  const uint64_t detailTrisSize = align(4 * uint64_t(h.detailTriCount));
  const uint64_t bvSize = align(sizeof(dtBVNode) * uint64_t(h.bvNodeCount));
  const uint64_t total = headerSize + vertsSize + polysSize + linksSize + detailMeshesSize + detailVertsSize +
                         detailTrisSize + bvSize;
  if (total != size) return "tile size does not match its counts";

  // Copy out each array (the blob has no alignment promise beyond 4 bytes).
  const unsigned char* p = data + headerSize;
  auto take = [&p](uint64_t n) {
    const unsigned char* at = p;
    p += n;
    return at;
  };
  // An empty array has no storage to copy into (null data()): skip it.
  auto copyOut = [](void* to, const unsigned char* from, size_t bytes) {
    if (bytes) std::memcpy(to, from, bytes);
  };
  std::vector<float> verts(size_t(h.vertCount) * 3);
  copyOut(verts.data(), take(vertsSize), verts.size() * sizeof(float));
  std::vector<dtPoly> polys(h.polyCount);
  copyOut(polys.data(), take(polysSize), polys.size() * sizeof(dtPoly));
  take(linksSize);  // rebuilt by addTile
  std::vector<dtPolyDetail> details(h.detailMeshCount);
  copyOut(details.data(), take(detailMeshesSize), details.size() * sizeof(dtPolyDetail));
  std::vector<float> detailVerts(size_t(h.detailVertCount) * 3);
  copyOut(detailVerts.data(), take(detailVertsSize), detailVerts.size() * sizeof(float));
  const unsigned char* detailTris = take(detailTrisSize);
  std::vector<dtBVNode> bv(h.bvNodeCount);
  copyOut(bv.data(), take(bvSize), bv.size() * sizeof(dtBVNode));

  for (size_t i = 0; i < verts.size(); i += 3)
    if (!sane3(&verts[i])) return "vertex out of range";
  for (size_t i = 0; i < detailVerts.size(); i += 3)
    if (!sane3(&detailVerts[i])) return "detail vertex out of range";
  for (int i = 0; i < h.polyCount; ++i) {
    const dtPoly& poly = polys[i];
    if (poly.getType() != DT_POLYTYPE_GROUND) return "unexpected polygon type";
    if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON)
      return "polygon corner count out of range";
    for (int j = 0; j < poly.vertCount; ++j) {
      if (poly.verts[j] >= h.vertCount) return "polygon vertex index out of range";
      unsigned short nei = poly.neis[j];
      if (nei != 0 && !(nei & DT_EXT_LINK) && nei - 1 >= h.polyCount) return "polygon neighbour out of range";
    }
    const dtPolyDetail& pd = details[i];
    if (uint64_t(pd.vertBase) + pd.vertCount > uint64_t(h.detailVertCount) ||
        uint64_t(pd.triBase) + pd.triCount > uint64_t(h.detailTriCount))
      return "detail mesh range out of bounds";
    // Closest-point queries walk the boundary edges of these triangles and
    // dereference the best one found, so at least one must be flagged.
    bool boundary = false;
    for (int t = 0; t < pd.triCount; ++t) {
      const unsigned char* tri = &detailTris[(size_t(pd.triBase) + t) * 4];
      for (int k = 0; k < 3; ++k) {
        if (tri[k] >= poly.vertCount + pd.vertCount) return "detail triangle index out of range";
        boundary |= (dtGetDetailTriEdgeFlags(tri[3], k) & DT_DETAIL_EDGE_BOUNDARY) != 0;
      }
    }
    if (!boundary) return "polygon has no detail boundary";
  }
  for (int i = 0; i < h.bvNodeCount; ++i) {
    // Leaves name a polygon; inner nodes skip ahead over their subtree.
    if (bv[i].i >= 0 ? bv[i].i >= h.polyCount : int64_t(i) - int64_t(bv[i].i) > h.bvNodeCount)
      return "bounding volume tree out of range";
  }
  return {};
}

}  // namespace

uint64_t NavMesh::hashGeometry(const std::vector<Vec3>& vertices, const std::vector<int>& triangleIndices,
                               const NavBuildSettings& settings) {
  Fnv f;
  f.value(kFileVersion);
  f.value(uint64_t(vertices.size()));
  for (const Vec3& v : vertices) {
    f.value(v.x);
    f.value(v.y);
    f.value(v.z);
  }
  f.value(uint64_t(triangleIndices.size()));
  for (int i : triangleIndices) f.value(int32_t(i));
  SettingsRecord r = toRecord(settings);
  f.value(r);
  return f.h;
}

bool NavMesh::saveToFile(const std::string& path, uint64_t geometryHash) const {
  const dtMeshTile* tile = impl_->tile();
  if (!tile || !tile->data || tile->dataSize <= 0) {
    Log::warning("nav: nothing to save for " + path);
    return false;
  }
  FileHeader h;
  std::memset(&h, 0, sizeof h);  // padding too, so equal meshes give equal files
  h.magic = kFileMagic;
  h.version = kFileVersion;
  h.geometryHash = geometryHash;
  h.dataSize = static_cast<uint32_t>(tile->dataSize);
  h.dataChecksum = checksum(tile->data, h.dataSize);
  h.dtVersion = DT_NAVMESH_VERSION;
  h.settings = toRecord(impl_->settings);

  // A name of its own per process: parallel runs may save the same cache at once.
  const std::string tmp = path + ".tmp." + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    out.write(reinterpret_cast<const char*>(tile->data), h.dataSize);
    out.close();
    if (!out) {
      Log::warning("nav: could not write the navigation cache " + tmp + "; is the folder writable?");
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    Log::warning("nav: could not move " + tmp + " to " + path + ": " + ec.message());
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

std::unique_ptr<NavMesh> NavMesh::loadFromFile(const std::string& path, uint64_t expectedHash) {
  auto reject = [&path](const std::string& why) {
    Log::info("nav: not using cache " + path + " (" + why + "); it will be rebuilt");
    return nullptr;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return reject("cannot open it");
  FileHeader h{};
  if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return reject("shorter than its header");
  if (h.magic != kFileMagic) return reject("not a navigation cache");
  if (h.version != kFileVersion || h.dtVersion != uint32_t(DT_NAVMESH_VERSION))
    return reject("written by another version");
  if (h.geometryHash != expectedHash) return reject("the scene geometry or build settings changed");
  if (h.dataSize == 0 || h.dataSize > kMaxTileBytes) return reject("bad tile size");
  NavBuildSettings settings = fromRecord(h.settings);
  if (!settings.validate().empty()) return reject("bad settings record");

  std::vector<unsigned char> blob(h.dataSize);
  if (!in.read(reinterpret_cast<char*>(blob.data()), h.dataSize)) return reject("truncated");
  if (in.peek() != std::ifstream::traits_type::eof()) return reject("trailing bytes");
  if (checksum(blob.data(), blob.size()) != h.dataChecksum) return reject("checksum mismatch, file damaged");
  if (std::string why = checkTile(blob.data(), blob.size()); !why.empty()) return reject(why);

  // Detour frees the tile with dtFree, so hand it memory from dtAlloc.
  auto* data = static_cast<unsigned char*>(dtAlloc(blob.size(), DT_ALLOC_PERM));
  if (!data) return reject("out of memory");
  std::memcpy(data, blob.data(), blob.size());
  std::string error;
  auto impl = nav_detail::makeImpl(data, static_cast<int>(blob.size()), settings, &error);
  if (!impl) return reject(error);
  return std::unique_ptr<NavMesh>(new NavMesh(std::move(impl)));
}

}  // namespace engine
