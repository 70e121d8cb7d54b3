#pragma once
// Model files as the render system draws them: each file read once, its
// primitives uploaded once and shared by every MeshRenderer naming it.
//
// A model is a list of parts, one a primitive, in slot order: the nodes
// depth first from the file's roots, each node's mesh primitives in file
// order. The node transforms are baked into each part's matrix, and skins
// are drawn in their bind pose. "file#Node" is the parts of that node alone,
// in the node's own space (its object carries the node's transform); a
// skinned one is drawn moved by the objects of its joints (see ModelInstance).

#include <map>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/geometry/mesh_data.h"
#include "engine/render/components.h"
#include "engine/render/handles.h"

namespace engine {

class Renderer;
struct Model;

struct ModelPart {
  MeshId mesh;
  Mat4 local;            ///< the part in the model's space
  int node = -1;         ///< the node it hangs on
  int skin = -1;         ///< index into LoadedModel::skins when the node has a skin
  MaterialRef material;  ///< the file's material (white when it names none)
};

struct LoadedModel {
  std::string file;   ///< the resolved path
  std::string error;  ///< empty when the model can be drawn
  std::vector<ModelPart> parts;
  std::vector<std::string> nodeNames;  ///< by node index
  // Each node's path from the model's root objects ("Root/Arm"), by node
  // index: where ModelInstance puts its object. Empty for unreachable nodes.
  std::vector<std::string> nodePaths;
  struct Skin {
    std::vector<int> joints;  ///< node indices
    std::vector<Mat4> inverseBinds;
  };
  std::vector<Skin> skins;
  bool ok() const { return error.empty(); }
};

class ModelCache {
 public:
  explicit ModelCache(Renderer& renderer) : renderer_(renderer) {}
  ~ModelCache();
  ModelCache(const ModelCache&) = delete;
  ModelCache& operator=(const ModelCache&) = delete;

  // The model a MeshRenderer's `mesh` names (see isModelFileName). A file
  // that does not read logs its error once and gives a model with the error
  // set and no parts.
  const LoadedModel& get(const std::string& meshName);
  // Files read so far, drawable or not.
  size_t size() const { return byPath_.size(); }
  // Magenta and black squares: what a missing texture is drawn with.
  TextureId placeholderTexture();

 private:
  LoadedModel load(const std::string& path);
  LoadedModel nodeOf(const LoadedModel& file, const std::string& node) const;
  void upload(const Model& model, LoadedModel* out);

  Renderer& renderer_;
  std::map<std::string, LoadedModel, std::less<>> byPath_;
  std::map<std::string, LoadedModel, std::less<>> byNode_;  ///< "path#Node": parts shared with the file's
  std::map<std::string, const LoadedModel*, std::less<>> byName_;
  std::vector<MeshId> meshes_;
  std::vector<TextureId> textures_;
  TextureId checker_;
};

}  // namespace engine
