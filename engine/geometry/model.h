#pragma once
// A model read from a glTF 2.0 file (.gltf with its buffers and images, or
// one .glb): its node tree with transforms, meshes of one or more
// primitives with a material each, the materials' colours and textures, and
// skins. Everything is already in the engine's frame: glTF is right-handed,
// so X is mirrored (positions, normals, node poses, inverse binds) and the
// triangles' winding turned to the engine's; UVs and colours pass unchanged.
// CPU only: the renderer uploads it, the scene loader makes objects of it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/geometry/mesh_data.h"

namespace engine {

struct ModelTexture {
  std::string name;
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  ///< width * height * 4; empty when the image could not be read
  bool missing() const { return rgba.empty(); }
};

struct ModelMaterial {
  std::string name;
  Color baseColor{1, 1, 1, 1};  ///< linear factor, times the texture
  int baseColorTexture = -1;    ///< index into Model::textures, or -1
  Vec3 emissive{};              ///< linear
  bool doubleSided = false;
};

struct ModelPrimitive {
  MeshData mesh;
  int material = -1;  ///< index into Model::materials, or -1 for the default
};

struct ModelMesh {
  std::string name;
  std::vector<ModelPrimitive> primitives;
};

struct ModelSkin {
  std::string name;
  std::vector<int> joints;         ///< node indices; a vertex's joint i is joints[i]
  std::vector<Mat4> inverseBinds;  ///< one per joint (identity when the file gives none)
};

struct ModelNode {
  std::string name;
  Vec3 position{};
  Quat rotation{};
  Vec3 scale{1, 1, 1};
  int mesh = -1;  ///< index into Model::meshes
  int skin = -1;  ///< index into Model::skins
  std::vector<int> children;
};

struct Model {
  std::vector<ModelNode> nodes;
  std::vector<int> roots;  ///< the nodes of the file's default scene
  std::vector<ModelMesh> meshes;
  std::vector<ModelMaterial> materials;
  std::vector<ModelTexture> textures;
  std::vector<ModelSkin> skins;
  // What was wrong but could be drawn around: a texture that is missing or
  // unreadable (drawn as a placeholder), an unknown extension. One line each.
  std::vector<std::string> warnings;

  size_t triangleCount() const;
};

// The nodes of the default scene, parents before their children, the roots
// and each node's children in file order: the one walk of a model's tree.
// Indices out of range and a node met twice are skipped (readModel refuses
// both, but a Model can be made by hand).
struct NodeVisit {
  int node = -1;
  int parent = -1;  // -1 for a root
};
std::vector<NodeVisit> nodesInTreeOrder(const Model& model);

// Where each node is in the model's space (its parents' transforms applied),
// in node order.
std::vector<Mat4> nodeWorldMatrices(const Model& model);

// A skinned primitive's vertex positions once its joints have moved:
// jointMatrices[i] takes the mesh's bind pose to joint i's pose in the mesh's
// space (the joint node's matrix times its inverse bind matrix). Vertices
// without joints are returned as they are. The renderer does the same on
// the GPU; this is for tests, bounds and physics.
std::vector<Vec3> skinPositions(const MeshData& mesh, const std::vector<Mat4>& jointMatrices);

// Reads `file`. False with `error` ("what is wrong, where") when the file is
// missing, is not glTF 2.0, or holds something out of range (an accessor,
// a buffer view, an index, a node cycle); nothing partial is returned then.
// External buffers and images must lie in the model's folder or below it.
bool readModel(const std::filesystem::path& file, Model* out, std::string* error);

}  // namespace engine
