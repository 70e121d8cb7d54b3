/*
 * Measures, joins, checks and shades triangle meshes stored as parallel arrays, where entry i of a
 * filled attribute array belongs to positions[i]. An attribute array is either empty or as long as
 * positions: append keeps that true when it joins two valid meshes, and validateMesh refuses a
 * mesh that breaks it.
 */
#include "engine/geometry/mesh_data.h"

namespace engine {

Bounds MeshData::bounds() const {
  if (positions.empty()) return {};
  // Starts from a real vertex, not from zero, so a mesh lying away from the origin does not get a
  // box stretched to reach it.
  Bounds b{positions[0], positions[0]};
  for (const Vec3& p : positions) {
    b.min = vmin(b.min, p);
    b.max = vmax(b.max, p);
  }
  return b;
}

void MeshData::append(const MeshData& other) {
  // Taken before positions grows: with 4 vertices here, index 2 of the other mesh becomes 6.
  auto base = static_cast<uint32_t>(positions.size());
  // Keep attribute arrays aligned even when one side left them empty.
  auto fill = [&](auto& mine, const auto& theirs, auto zero) {
    if (mine.empty() && theirs.empty()) return;
    // Pads this mesh's side up to its old vertex count; it changes nothing when the array is
    // already full.
    mine.resize(positions.size(), zero);
    if (theirs.empty()) {
      mine.resize(positions.size() + other.positions.size(), zero);
    } else {
      mine.insert(mine.end(), theirs.begin(), theirs.end());
    }
  };
  // These calls must come before positions is extended, because fill reads positions.size() as the
  // old vertex count.
  fill(normals, other.normals, Vec3::up());
  fill(uvs, other.uvs, Vec2{});
  fill(colors, other.colors, Color{1, 1, 1, 1});
  fill(joints, other.joints, std::array<uint16_t, 4>{});
  // Padding puts the full weight on the first joint, so the four weights still sum to 1.
  fill(weights, other.weights, std::array<float, 4>{1, 0, 0, 0});
  positions.insert(positions.end(), other.positions.begin(), other.positions.end());
  for (uint32_t i : other.indices) indices.push_back(i + base);
}

std::string validateMesh(const MeshData& mesh) {
  if (mesh.positions.empty()) return "mesh has no positions";
  if (mesh.indices.empty() || mesh.indices.size() % 3 != 0)
    return "mesh index count " + std::to_string(mesh.indices.size()) + " is not a positive multiple of 3";
  if (!mesh.normals.empty() && mesh.normals.size() != mesh.positions.size())
    return "mesh has " + std::to_string(mesh.normals.size()) + " normals for " +
           std::to_string(mesh.positions.size()) + " positions (give one each, or none)";
  if (!mesh.uvs.empty() && mesh.uvs.size() != mesh.positions.size())
    return "mesh has " + std::to_string(mesh.uvs.size()) + " uvs for " +
           std::to_string(mesh.positions.size()) + " positions (give one each, or none)";
  if (!mesh.colors.empty() && mesh.colors.size() != mesh.positions.size())
    return "mesh has " + std::to_string(mesh.colors.size()) + " colours for " +
           std::to_string(mesh.positions.size()) + " positions (give one each, or none)";
  if (mesh.joints.size() != mesh.weights.size() ||
      (!mesh.joints.empty() && mesh.joints.size() != mesh.positions.size()))
    return "mesh has " + std::to_string(mesh.joints.size()) + " joint sets and " +
           std::to_string(mesh.weights.size()) + " weight sets for " + std::to_string(mesh.positions.size()) +
           " positions (give one each, or none)";
  for (size_t i = 0; i < mesh.indices.size(); ++i) {
    if (mesh.indices[i] >= mesh.positions.size())
      return "mesh index " + std::to_string(i) + " = " + std::to_string(mesh.indices[i]) +
             " is out of range (" + std::to_string(mesh.positions.size()) + " positions)";
  }
  for (const Vec3& p : mesh.positions) {
    if (!p.isFinite()) return "mesh has a non-finite position";
  }
  return {};
}

std::vector<Vec3> computeSmoothNormals(const MeshData& mesh) {
  std::vector<Vec3> n(mesh.positions.size(), Vec3{});
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
    if (a >= n.size() || b >= n.size() || c >= n.size()) continue;
    // The cross product is twice the triangle's area long, so adding it unnormalized lets large
    // triangles count for more.
    Vec3 f = cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
    n[a] += f;
    n[b] += f;
    n[c] += f;
  }
  for (Vec3& v : n) {
    v = v.normalized();
    // A usable normal now has squared length near 1, so 0.5 separates it from a sum that cancelled
    // out or was never added to.
    if (v.sqrMagnitude() < 0.5f) v = Vec3::up();
  }
  return n;
}

}  // namespace engine
