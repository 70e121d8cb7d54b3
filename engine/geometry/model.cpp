/*
 * Converts a parsed glTF document into the engine's Model and answers questions about the finished
 * tree. readModel drives the work: it parses the file, reads materials and images, then meshes,
 * skins and nodes, and last checks vertex joints against the skins they are used with. Lists keep
 * the file's order, so indices between nodes, meshes, skins and materials carry over unchanged.
 * The read helpers report a path inside the document, to which readModel adds the file name.
 * nodesInTreeOrder supplies the parent-first order that nodeWorldMatrices depends on.
 */
#include "engine/geometry/model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

#include "engine/geometry/model_access.h"
#include "engine/geometry/model_gltf.h"

namespace engine {
namespace {
namespace fs = std::filesystem;
using gltf_detail::AccessorReader;

// The engine is left-handed, glTF right-handed: mirror X.
Vec3 mirror(Vec3 v) { return {-v.x, v.y, v.z}; }
// Mirroring X keeps the turn about X and reverses turns about Y and Z. A quarter turn about Y, (0,
// 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707).
Quat mirror(Quat q) { return {q.x, -q.y, -q.z, q.w}; }
// Mirrors on both sides of the matrix, so it takes mirrored points to mirrored points. An entry in
// row 0 or column 0 changes sign once, while (0, 0) lies in both and changes twice, which leaves
// it alone. The X translation at (0, 3) is negated.
Mat4 mirror(const Mat4& m) {
  Mat4 out = m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if ((r == 0) != (c == 0)) out.at(r, c) = -m.at(r, c);
  return out;
}

// Translation, rotation and scale of a matrix without shear.
void decompose(const std::vector<double>& m, Vec3* t, Quat* q, Vec3* s) {
  // glTF stores matrices column by column, so row 0 of column 3, the X translation, is element 12.
  auto at = [&](int r, int c) { return static_cast<float>(m[static_cast<size_t>(c * 4 + r)]); };
  *t = {at(0, 3), at(1, 3), at(2, 3)};
  Vec3 cols[3];
  for (int c = 0; c < 3; ++c) cols[c] = {at(0, c), at(1, c), at(2, c)};
  *s = {cols[0].magnitude(), cols[1].magnitude(), cols[2].magnitude()};
  // A mirrored matrix has a negative determinant: fold the sign into X.
  if (dot(cross(cols[0], cols[1]), cols[2]) < 0) s->x = -s->x;
  // Dividing by the signed scale leaves a proper rotation, which a quaternion can hold. For
  // diag(-2, 3, 4) the lengths are 2, 3 and 4, the determinant is negative, s becomes (-2, 3, 4)
  // and r is the identity.
  float r[3][3];
  for (int c = 0; c < 3; ++c) {
    float len = c == 0 ? s->x : c == 1 ? s->y : s->z;
    for (int row = 0; row < 3; ++row) {
      float v = row == 0 ? cols[c].x : row == 1 ? cols[c].y : cols[c].z;
      // A column scaled to zero has no direction left, so it takes the identity's column instead
      // of dividing by zero.
      r[row][c] = len != 0 ? v / len : (row == c ? 1.0f : 0.0f);
    }
  }
  // The four branches give the same rotation; the choice keeps the square root, and so the
  // divisor, away from zero. For the identity the trace is 3, k is 0.25 and w is 0.25 / 0.25 = 1.
  const float trace = r[0][0] + r[1][1] + r[2][2];
  if (trace > 0) {
    float k = 0.5f / std::sqrt(trace + 1.0f);
    *q = {(r[2][1] - r[1][2]) * k, (r[0][2] - r[2][0]) * k, (r[1][0] - r[0][1]) * k, 0.25f / k};
  } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
    // Half turns land in these branches. A half turn about X is diag(1, -1, -1) with trace -1, so
    // k is 2 * sqrt(4) = 4 and x is 1.
    float k = 2.0f * std::sqrt(1.0f + r[0][0] - r[1][1] - r[2][2]);
    *q = {0.25f * k, (r[0][1] + r[1][0]) / k, (r[0][2] + r[2][0]) / k, (r[2][1] - r[1][2]) / k};
  } else if (r[1][1] > r[2][2]) {
    float k = 2.0f * std::sqrt(1.0f + r[1][1] - r[0][0] - r[2][2]);
    *q = {(r[0][1] + r[1][0]) / k, 0.25f * k, (r[1][2] + r[2][1]) / k, (r[0][2] - r[2][0]) / k};
  } else {
    float k = 2.0f * std::sqrt(1.0f + r[2][2] - r[0][0] - r[1][1]);
    *q = {(r[0][2] + r[2][0]) / k, (r[1][2] + r[2][1]) / k, 0.25f * k, (r[1][0] - r[0][1]) / k};
  }
  *q = q->normalized();
}

// On failure out may be left half filled; readModel passes a local primitive and drops it.
bool readPrimitive(const tinygltf::Model& in, const tinygltf::Primitive& p, const std::string& where,
                   ModelPrimitive* out, std::string* error) {
  // A mode of -1 means none was set, and glTF's default is a triangle list.
  if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) {
    *error = where + ": only triangle lists are drawn (mode " + std::to_string(p.mode) + ")";
    return false;
  }
  AccessorReader read(in, error);
  auto attr = [&](const char* name) {
    auto it = p.attributes.find(name);
    return it == p.attributes.end() ? -1 : it->second;
  };
  MeshData& m = out->mesh;
  const int position = attr("POSITION");
  if (position < 0) {
    *error = where + ": no POSITION attribute";
    return false;
  }
  // One scratch buffer serves the float attributes in turn. sameCount looks at whatever was read
  // last, so it has to run straight after its own read and before the rows are used.
  std::vector<std::array<float, 4>> rows;
  if (!read.floats(position, 3, 3, where + "/POSITION", &rows)) return false;
  for (const auto& r : rows) m.positions.push_back(mirror(Vec3{r[0], r[1], r[2]}));
  const size_t n = m.positions.size();
  auto sameCount = [&](const std::string& what) {
    if (rows.size() == n) return true;
    *error = where + "/" + what + ": " + std::to_string(rows.size()) + " values for " + std::to_string(n) +
             " positions";
    return false;
  };
  if (int a = attr("NORMAL"); a >= 0) {
    if (!read.floats(a, 3, 3, where + "/NORMAL", &rows) || !sameCount("NORMAL")) return false;
    // Normals are mirrored like the positions, then brought to unit length in case the file's
    // values are not.
    for (const auto& r : rows) m.normals.push_back(mirror(Vec3{r[0], r[1], r[2]}).normalized());
  }
  if (int a = attr("TEXCOORD_0"); a >= 0) {
    if (!read.floats(a, 2, 2, where + "/TEXCOORD_0", &rows) || !sameCount("TEXCOORD_0")) return false;
    for (const auto& r : rows) m.uvs.push_back({r[0], r[1]});
  }
  if (int a = attr("COLOR_0"); a >= 0) {
    if (!read.floats(a, 3, 4, where + "/COLOR_0", &rows) || !sameCount("COLOR_0")) return false;
    // The reader leaves a missing fourth component at 0, which would make three-component colours
    // fully transparent, so alpha is set to 1 for them. The accessor lookup is in range because
    // read.floats has already accepted the index.
    const bool rgba = in.accessors[static_cast<size_t>(a)].type == TINYGLTF_TYPE_VEC4;
    for (const auto& r : rows) m.colors.push_back({r[0], r[1], r[2], rgba ? r[3] : 1.0f});
  }
  const int joints = attr("JOINTS_0"), weights = attr("WEIGHTS_0");
  if ((joints < 0) != (weights < 0)) {
    *error = where + ": JOINTS_0 and WEIGHTS_0 come together";
    return false;
  }
  if (joints >= 0) {
    std::vector<std::array<uint32_t, 4>> ids;
    if (!read.uints(joints, 4, where + "/JOINTS_0", &ids)) return false;
    if (!read.floats(weights, 4, 4, where + "/WEIGHTS_0", &rows) || !sameCount("WEIGHTS_0")) return false;
    if (ids.size() != n) {
      *error = where + "/JOINTS_0: " + std::to_string(ids.size()) + " values for " + std::to_string(n) +
               " positions";
      return false;
    }
    for (size_t i = 0; i < n; ++i) {
      std::array<uint16_t, 4> j{};
      for (int k = 0; k < 4; ++k) {
        // The reader can return 32-bit values, but a mesh stores 16 bits a joint: 65536 would wrap
        // to joint 0 if it were not refused.
        if (ids[i][k] > 0xFFFF) {
          *error = where + "/JOINTS_0: joint " + std::to_string(ids[i][k]) + " out of range";
          return false;
        }
        j[k] = static_cast<uint16_t>(ids[i][k]);
      }
      std::array<float, 4> w = rows[i];
      float sum = w[0] + w[1] + w[2] + w[3];
      if (!(sum > 1e-6f)) w = {1, 0, 0, 0}, sum = 1;  // an unweighted vertex follows its first joint
      // Makes the weights sum to 1: {2, 1, 1, 0} becomes {0.5, 0.25, 0.25, 0}. The fallback above
      // sets sum to 1 so that this division leaves it unchanged.
      for (float& x : w) x /= sum;
      m.joints.push_back(j);
      m.weights.push_back(w);
    }
  }
  if (p.indices >= 0) {
    std::vector<std::array<uint32_t, 4>> idx;
    if (!read.uints(p.indices, 1, where + "/indices", &idx)) return false;
    for (const auto& r : idx) m.indices.push_back(r[0]);
  } else {
    // Without an index list, glTF takes the vertices in order, three to a triangle.
    for (size_t i = 0; i < n; ++i) m.indices.push_back(static_cast<uint32_t>(i));
  }
  if (m.indices.size() % 3 != 0) {
    *error = where + ": " + std::to_string(m.indices.size()) + " indices is not a whole number of triangles";
    return false;
  }
  // validateMesh tests the range too, but the message here names the place in the file.
  for (uint32_t i : m.indices) {
    if (i >= n) {
      *error = where + "/indices: index " + std::to_string(i) + " out of range (" + std::to_string(n) +
               " vertices)";
      return false;
    }
  }
  // Mirroring turned the triangles inside out: turn them back.
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) std::swap(m.indices[t + 1], m.indices[t + 2]);
  // Catches what the checks above let through: an empty index list, for example, passes the
  // multiple-of-3 test but cannot be drawn.
  if (std::string why = validateMesh(m); !why.empty()) {
    *error = where + ": " + why;
    return false;
  }
  // Only the upper end is tested, because a negative index means the default material.
  if (p.material >= static_cast<int>(in.materials.size())) {
    *error = where + "/material: " + std::to_string(p.material) + " out of range (" +
             std::to_string(in.materials.size()) + " materials)";
    return false;
  }
  out->material = p.material;
  return true;
}

// A texture or image index out of range fails the load, while an image without usable pixels only
// adds a warning.
bool readMaterials(const tinygltf::Model& in, Model* out, std::string* error) {
  for (size_t i = 0; i < in.materials.size(); ++i) {
    const tinygltf::Material& src = in.materials[i];
    const std::string where = "materials/" + std::to_string(i);
    ModelMaterial m;
    m.name = src.name;
    const auto& pbr = src.pbrMetallicRoughness;
    // A factor with the wrong number of values is passed over, and the material keeps its default.
    if (pbr.baseColorFactor.size() == 4)
      m.baseColor = {static_cast<float>(pbr.baseColorFactor[0]), static_cast<float>(pbr.baseColorFactor[1]),
                     static_cast<float>(pbr.baseColorFactor[2]), static_cast<float>(pbr.baseColorFactor[3])};
    if (src.emissiveFactor.size() == 3)
      m.emissive = {static_cast<float>(src.emissiveFactor[0]), static_cast<float>(src.emissiveFactor[1]),
                    static_cast<float>(src.emissiveFactor[2])};
    m.doubleSided = src.doubleSided;
    if (const int t = pbr.baseColorTexture.index; t >= 0) {
      if (t >= static_cast<int>(in.textures.size())) {
        *error =
            where + "/pbrMetallicRoughness/baseColorTexture: texture " + std::to_string(t) + " out of range";
        return false;
      }
      // A glTF material names a texture, which in turn names an image. Model::textures holds one
      // entry per image, so the image index is stored: if texture 2 has source 0, baseColorTexture
      // is 0.
      const int image = in.textures[static_cast<size_t>(t)].source;
      if (image < 0 || image >= static_cast<int>(in.images.size())) {
        *error =
            "textures/" + std::to_string(t) + "/source: image " + std::to_string(image) + " out of range";
        return false;
      }
      m.baseColorTexture = image;
    }
    out->materials.push_back(std::move(m));
  }
  for (size_t i = 0; i < in.images.size(); ++i) {
    const tinygltf::Image& src = in.images[i];
    ModelTexture t;
    t.name = src.name.empty() ? src.uri : src.name;
    // Negative sizes are clamped first, since they would turn into huge unsigned numbers. A 2 x 3
    // image must have exactly 24 bytes.
    const size_t want =
        static_cast<size_t>(std::max(src.width, 0)) * static_cast<size_t>(std::max(src.height, 0)) * 4;
    if (src.width > 0 && src.height > 0 && src.component == 4 && src.image.size() == want) {
      t.width = src.width;
      t.height = src.height;
      t.rgba = src.image;
    } else {
      out->warnings.push_back("images/" + std::to_string(i) + " ('" + t.name +
                              "') could not be read; it is drawn as a placeholder");
    }
    // Added even when unreadable, with empty pixels, so that later images keep the indices
    // materials use.
    out->textures.push_back(std::move(t));
  }
  return true;
}

bool readSkins(const tinygltf::Model& in, Model* out, std::string* error) {
  AccessorReader read(in, error);
  for (size_t i = 0; i < in.skins.size(); ++i) {
    const tinygltf::Skin& src = in.skins[i];
    const std::string where = "skins/" + std::to_string(i);
    ModelSkin s;
    s.name = src.name;
    // The order of joints must be kept, because vertices and inverse bind matrices refer to joints
    // by their place in this list.
    for (int j : src.joints) {
      if (j < 0 || j >= static_cast<int>(in.nodes.size())) {
        *error = where + "/joints: node " + std::to_string(j) + " out of range";
        return false;
      }
      s.joints.push_back(j);
    }
    if (src.inverseBindMatrices >= 0) {
      std::vector<std::array<float, 16>> mats;
      if (!read.matrices(src.inverseBindMatrices, where + "/inverseBindMatrices", &mats)) return false;
      // Spare matrices are allowed and ignored; too few would leave a joint without one.
      if (mats.size() < s.joints.size()) {
        *error = where + "/inverseBindMatrices: " + std::to_string(mats.size()) + " matrices for " +
                 std::to_string(s.joints.size()) + " joints";
        return false;
      }
      for (size_t j = 0; j < s.joints.size(); ++j) {
        Mat4 m;
        // Copied as it stands, which relies on Mat4::m using the same column-by-column layout as
        // glTF.
        std::memcpy(m.m, mats[j].data(), sizeof m.m);
        s.inverseBinds.push_back(mirror(m));
      }
    } else {
      s.inverseBinds.assign(s.joints.size(), Mat4{});
    }
    out->skins.push_back(std::move(s));
  }
  return true;
}

// Works in steps: it copies the nodes, records each one's parent, rejects cycles, then picks the
// roots. Parents wait until the nodes are all copied, because a node may name a child that comes
// later in the file.
bool readNodes(const tinygltf::Model& in, Model* out, std::string* error) {
  const int count = static_cast<int>(in.nodes.size());
  for (int i = 0; i < count; ++i) {
    const tinygltf::Node& src = in.nodes[static_cast<size_t>(i)];
    const std::string where = "nodes/" + std::to_string(i);
    ModelNode n;
    n.name = src.name.empty() ? "node" + std::to_string(i) : src.name;
    // A full matrix takes precedence over separate translation, rotation and scale.
    if (src.matrix.size() == 16) {
      decompose(src.matrix, &n.position, &n.rotation, &n.scale);
    } else {
      if (src.translation.size() == 3)
        n.position = {static_cast<float>(src.translation[0]), static_cast<float>(src.translation[1]),
                      static_cast<float>(src.translation[2])};
      if (src.rotation.size() == 4)
        n.rotation = Quat{static_cast<float>(src.rotation[0]), static_cast<float>(src.rotation[1]),
                          static_cast<float>(src.rotation[2]), static_cast<float>(src.rotation[3])}
                         .normalized();
      if (src.scale.size() == 3)
        n.scale = {static_cast<float>(src.scale[0]), static_cast<float>(src.scale[1]),
                   static_cast<float>(src.scale[2])};
    }
    // Scale needs no mirroring: two sign changes on a diagonal entry cancel out.
    n.position = mirror(n.position);
    n.rotation = mirror(n.rotation);
    if (!n.position.isFinite() || !n.scale.isFinite()) {
      *error = where + ": a transform value is not finite";
      return false;
    }
    // A negative mesh or skin means the node has none, so only the upper end is tested.
    if (src.mesh >= static_cast<int>(in.meshes.size()) || src.skin >= static_cast<int>(in.skins.size())) {
      *error = where + ": mesh " + std::to_string(src.mesh) + " or skin " + std::to_string(src.skin) +
               " out of range";
      return false;
    }
    n.mesh = src.mesh;
    n.skin = src.skin;
    for (int c : src.children) {
      if (c < 0 || c >= count || c == i) {
        *error = where + "/children: node " + std::to_string(c) + " out of range";
        return false;
      }
      n.children.push_back(c);
    }
    out->nodes.push_back(std::move(n));
  }
  // Every node has at most one parent, and the tree has no cycle.
  std::vector<int> parent(static_cast<size_t>(count), -1);
  for (int i = 0; i < count; ++i)
    for (int c : out->nodes[static_cast<size_t>(i)].children) {
      // A child listed twice under the same parent is refused here as well.
      if (parent[static_cast<size_t>(c)] != -1) {
        *error = "nodes/" + std::to_string(c) + ": has two parents";
        return false;
      }
      parent[static_cast<size_t>(c)] = i;
    }
  for (int i = 0; i < count; ++i) {
    int steps = 0;
    // Without a cycle a node has at most count - 1 ancestors, so more than count steps proves a
    // loop. Two nodes that are each other's child give 0, 1, 0, 1 and stop at step 3.
    for (int p = parent[static_cast<size_t>(i)]; p != -1; p = parent[static_cast<size_t>(p)])
      if (++steps > count) {
        *error = "nodes/" + std::to_string(i) + ": its parents form a cycle";
        return false;
      }
  }
  // Falls back to scene 0 when no default is named. If the chosen scene does not exist, the nodes
  // without a parent become the roots.
  const int scene = in.defaultScene >= 0 ? in.defaultScene : 0;
  if (scene < static_cast<int>(in.scenes.size())) {
    for (int r : in.scenes[static_cast<size_t>(scene)].nodes) {
      // A scene entry that has a parent is refused, since the walk would reach it both as a root
      // and as a child.
      if (r < 0 || r >= count || parent[static_cast<size_t>(r)] != -1) {
        *error = "scenes/" + std::to_string(scene) + "/nodes: node " + std::to_string(r) + " is not a root";
        return false;
      }
      out->roots.push_back(r);
    }
  } else {
    for (int i = 0; i < count; ++i)
      if (parent[static_cast<size_t>(i)] == -1) out->roots.push_back(i);
  }
  return true;
}
}  // namespace

// Counts each mesh once, however many nodes draw it.
size_t Model::triangleCount() const {
  size_t n = 0;
  for (const ModelMesh& m : meshes)
    for (const ModelPrimitive& p : m.primitives) n += p.mesh.triangleCount();
  return n;
}

std::vector<NodeVisit> nodesInTreeOrder(const Model& model) {
  const int count = static_cast<int>(model.nodes.size());
  std::vector<NodeVisit> order;
  order.reserve(model.nodes.size());
  std::vector<bool> seen(model.nodes.size(), false);
  std::vector<NodeVisit> stack;
  // The stack hands back the last entry first, so roots and children are pushed in reverse. Roots
  // {0, 3} with children {1, 2} under node 0 come out as 0, 1, 2, 3. Keeping the stack in a vector
  // also spares deep trees from deep recursion.
  for (auto r = model.roots.rbegin(); r != model.roots.rend(); ++r) stack.push_back({*r, -1});
  while (!stack.empty()) {
    const NodeVisit v = stack.back();
    stack.pop_back();
    // A node is marked when taken off the stack, so the first visit decides its parent, and a
    // cycle in a hand-made model still ends.
    if (v.node < 0 || v.node >= count || seen[static_cast<size_t>(v.node)]) continue;
    seen[static_cast<size_t>(v.node)] = true;
    order.push_back(v);
    const std::vector<int>& children = model.nodes[static_cast<size_t>(v.node)].children;
    for (auto c = children.rbegin(); c != children.rend(); ++c) stack.push_back({*c, v.node});
  }
  return order;
}

std::vector<Mat4> nodeWorldMatrices(const Model& model) {
  std::vector<Mat4> world(model.nodes.size());
  for (const NodeVisit& v : nodesInTreeOrder(model)) {
    const ModelNode& n = model.nodes[static_cast<size_t>(v.node)];
    const Mat4 local = Mat4::trs(n.position, n.rotation, n.scale);
    // The parent's matrix is already final here because the walk yields parents first. Nodes the
    // walk does not reach keep the default matrix.
    world[static_cast<size_t>(v.node)] = v.parent < 0 ? local : world[static_cast<size_t>(v.parent)] * local;
  }
  return world;
}

// Blends the vertex as moved by each of its joints: with weights 0.5 and 0.5 and joints that shift
// it by 0 and 2 along X, it moves by 1. The weights array must be as long as joints, which
// validateMesh checks.
std::vector<Vec3> skinPositions(const MeshData& mesh, const std::vector<Mat4>& jointMatrices) {
  if (mesh.joints.size() != mesh.positions.size()) return mesh.positions;
  std::vector<Vec3> out(mesh.positions.size());
  for (size_t v = 0; v < mesh.positions.size(); ++v) {
    Vec3 sum{};
    for (int k = 0; k < 4; ++k) {
      const float w = mesh.weights[v][static_cast<size_t>(k)];
      const uint16_t j = mesh.joints[v][static_cast<size_t>(k)];
      // A joint without a matrix adds nothing, and the other weights are not scaled up to make
      // good its share.
      if (w == 0 || j >= jointMatrices.size()) continue;
      sum += jointMatrices[j].transformPoint(mesh.positions[v]) * w;
    }
    out[v] = sum;
  }
  return out;
}

bool readModel(const fs::path& file, Model* out, std::string* error) {
  std::string ignored;
  // Lets the rest of the function write a message without asking whether the caller wanted one.
  std::string& why = error ? *error : ignored;
  why.clear();
  tinygltf::Model in;
  std::vector<std::string> warnings;
  if (!gltf_detail::parseFile(file, &in, &warnings, &why)) return false;
  // Built locally and moved to *out only at the very end, so a failed read leaves the caller's
  // model untouched.
  Model model;
  model.warnings = std::move(warnings);
  auto fail = [&](const std::string& what) {
    why = file.string() + ": " + what;
    return false;
  };
  std::string what;
  if (!readMaterials(in, &model, &what)) return fail(what);
  for (size_t i = 0; i < in.meshes.size(); ++i) {
    ModelMesh mesh;
    mesh.name = in.meshes[i].name;
    for (size_t p = 0; p < in.meshes[i].primitives.size(); ++p) {
      ModelPrimitive prim;
      const std::string where = "meshes/" + std::to_string(i) + "/primitives/" + std::to_string(p);
      if (!readPrimitive(in, in.meshes[i].primitives[p], where, &prim, &what)) return fail(what);
      mesh.primitives.push_back(std::move(prim));
    }
    if (mesh.primitives.empty()) return fail("meshes/" + std::to_string(i) + ": no primitives");
    model.meshes.push_back(std::move(mesh));
  }
  if (!readSkins(in, &model, &what) || !readNodes(in, &model, &what)) return fail(what);
  // A vertex joint indexes a skin's list, and only a node pairs a mesh with a skin, so this has to
  // wait until all three are read. readNodes has already checked n.skin and n.mesh. Joints of
  // weight 0 are checked too.
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    const ModelNode& n = model.nodes[i];
    if (n.skin < 0 || n.mesh < 0) continue;
    const size_t joints = model.skins[static_cast<size_t>(n.skin)].joints.size();
    for (const ModelPrimitive& p : model.meshes[static_cast<size_t>(n.mesh)].primitives)
      for (const auto& j : p.mesh.joints)
        for (uint16_t id : j)
          if (id >= joints)
            return fail("nodes/" + std::to_string(i) + ": a vertex names joint " + std::to_string(id) +
                        " of a skin with " + std::to_string(joints));
  }
  for (std::string& w : model.warnings) w = file.string() + ": " + w;
  *out = std::move(model);
  return true;
}

}  // namespace engine
