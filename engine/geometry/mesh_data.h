#pragma once
// Triangle meshes on the CPU: what primitives produce, what physics can
// read for colliders, and what the renderer uploads.
//
// Winding: triangles are clockwise seen from outside (left-handed), which
// with math.h's cross() means cross(b - a, c - a) points along the outward
// normal.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct Bounds {
  Vec3 min{};  ///< metres, object space
  Vec3 max{};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 extents() const { return (max - min) * 0.5f; }  ///< half size, metres
};

struct MeshData {
  std::vector<Vec3> positions;    ///< metres, object space
  std::vector<Vec3> normals;      ///< unit; empty means "compute smooth normals on upload"
  std::vector<Vec2> uvs;          ///< 0..1 per primitive; empty means all zero
  std::vector<uint32_t> indices;  ///< three per triangle, each < positions.size()
  std::vector<Color> colors;      ///< per vertex, linear; empty means white
  // Skinning: up to four joints a vertex (indices into the skin's joint list)
  // and their weights, which sum to 1. Both empty, or one each.
  std::vector<std::array<uint16_t, 4>> joints;
  std::vector<std::array<float, 4>> weights;

  size_t triangleCount() const { return indices.size() / 3; }
  Bounds bounds() const;  ///< zero box when there are no positions
  // Appends `other` (indices rebased). Both must be valid.
  void append(const MeshData& other);
};

// Empty string when the mesh can be drawn; otherwise what is wrong and how
// to fix it (index out of range, attribute count mismatch, ...).
std::string validateMesh(const MeshData& mesh);

// Area-weighted vertex normals; vertices that only touch degenerate
// triangles get +Y.
std::vector<Vec3> computeSmoothNormals(const MeshData& mesh);

}  // namespace engine
