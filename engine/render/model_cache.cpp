/*
 * Loads model files on demand, uploads their meshes and textures through the renderer, and keeps
 * the result for each mesh name asked for. get first checks the name, then the resolved path or
 * the file-and-node key, so different names for one file share one upload. Failures are cached as
 * well, carrying their error text, which keeps a broken model from being reloaded and logged
 * again. The cache owns the GPU handles it creates; a node's model only borrows those of its file.
 */
#include "engine/render/model_cache.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/geometry/model.h"
#include "engine/render/material.h"
#include "engine/render/model_files.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

static_assert(kMaxSkinJoints == Renderer::kMaxJoints, "the loader refuses what the renderer cannot draw");

// Material colours are sRGB in the engine; glTF's factors are linear.
float toSrgb(float c) { return std::pow(mathf::clamp01(c), 1.0f / 2.2f); }

constexpr int kCheckerSide = 8;  // texels; nearest filtered, so the squares stay sharp

}  // namespace

// Uses renderer_, so the renderer must outlive the cache. Models returned by get hold dead handles
// afterwards.
ModelCache::~ModelCache() {
  for (MeshId id : meshes_) renderer_.destroyMesh(id);
  for (TextureId id : textures_) renderer_.destroyTexture(id);
  if (checker_) renderer_.destroyTexture(checker_);
}

// Made on first need and then shared by all materials whose texture is missing. The magenta and
// black squares make the gap easy to spot.
TextureId ModelCache::placeholderTexture() {
  if (checker_) return checker_;
  std::vector<uint8_t> rgba(kCheckerSide * kCheckerSide * 4);
  for (int y = 0; y < kCheckerSide; ++y)
    for (int x = 0; x < kCheckerSide; ++x) {
      const bool on = (x + y) % 2 == 0;
      uint8_t* p = &rgba[(static_cast<size_t>(y) * kCheckerSide + x) * 4];
      p[0] = on ? 255 : 0, p[1] = 0, p[2] = on ? 255 : 0, p[3] = 255;
    }
  TextureDesc desc;
  desc.smooth = false;
  checker_ = renderer_.createTexture(kCheckerSide, kCheckerSide, rgba.data(), desc);
  return checker_;
}

const LoadedModel& ModelCache::get(const std::string& meshName) {
  // byName_ stores addresses of entries in byPath_ and byNode_, so those two maps must not move
  // their elements as they grow.
  if (auto it = byName_.find(meshName); it != byName_.end()) return *it->second;
  const std::string node = modelNodeName(meshName);
  if (!node.empty()) {
    // Asks for the whole file through this same function, so several nodes of one file cost a
    // single load.
    const LoadedModel& file = get(meshName.substr(0, meshName.find('#')));
    // Built from the resolved file and not from the name as written, so two spellings of one path
    // share an entry.
    const std::string key = file.file + "#" + node;
    auto it = byNode_.find(key);
    if (it == byNode_.end()) {
      LoadedModel m = nodeOf(file, node);
      // If the file itself failed, the call above has already logged it, so only a problem with
      // the node is reported here.
      if (!m.ok() && file.ok())
        Log::error("MeshRenderer: model '" + meshName + "': " + m.error + "; drawn as a magenta box");
      it = byNode_.emplace(key, std::move(m)).first;
    }
    byName_[meshName] = &it->second;
    return it->second;
  }
  std::string why;
  const std::string path = modelFilePath(meshName, &why);
  auto it = byPath_.find(path);
  if (path.empty() || it == byPath_.end()) {
    LoadedModel m;
    if (path.empty()) {
      m.file = meshName;
      m.error = why;
    } else {
      m = load(path);
    }
    if (!m.ok())
      Log::error("MeshRenderer: model '" + meshName + "': " + m.error + "; drawn as a magenta box");
    // Names without a path would all collide on the empty key, so each gets its own, marked with
    // '?', and keeps its own error.
    it = byPath_.emplace(path.empty() ? "?" + meshName : path, std::move(m)).first;
  }
  byName_[meshName] = &it->second;
  return it->second;
}

// Picks out the parts attached directly to one node, leaving out those of its children. Mesh
// handles and materials are the file's own, so nothing new is uploaded and a material change shows
// in both.
LoadedModel ModelCache::nodeOf(const LoadedModel& file, const std::string& node) const {
  LoadedModel out;
  out.file = file.file + "#" + node;
  out.error = file.error;
  if (!file.ok()) return out;
  out.nodeNames = file.nodeNames;
  out.nodePaths = file.nodePaths;
  out.skins = file.skins;
  int index = -1;
  // Stops at the first match, so the lowest index wins when names repeat. With no match, index
  // stays -1, which no part has as its node, and the error below is set.
  for (size_t i = 0; i < file.nodeNames.size() && index < 0; ++i)
    if (file.nodeNames[i] == node) index = static_cast<int>(i);
  for (const ModelPart& p : file.parts)
    if (p.node == index) {
      out.parts.push_back(p);
      // Drops the node's placement in the file, so the piece is drawn at the object's own origin.
      out.parts.back().local = Mat4::identity();
    }
  if (out.parts.empty())
    out.error = file.file + ": no node '" + node + "' with a mesh under the default scene";
  return out;
}

LoadedModel ModelCache::load(const std::string& path) {
  LoadedModel out;
  out.file = path;
  const auto shared = sharedModel(path, &out.error);
  if (!shared) return out;
  const Model& model = *shared;
  for (const std::string& w : model.warnings) Log::warning("model: " + w);
  for (const ModelNode& n : model.nodes) out.nodeNames.push_back(n.name);
  for (const ModelSkin& s : model.skins) out.skins.push_back({s.joints, s.inverseBinds});
  upload(model, &out);
  // Checked only while there is no error, so that a failure inside upload keeps its more exact
  // message.
  if (out.ok() && out.parts.empty()) out.error = path + ": no mesh under the default scene's nodes";
  return out;
}

void ModelCache::upload(const Model& model, LoadedModel* out) {
  std::vector<TextureId> textures(model.textures.size());
  for (size_t i = 0; i < model.textures.size(); ++i) {
    const ModelTexture& t = model.textures[i];
    // A missing texture keeps its slot with an empty handle, because materials refer to textures
    // by index.
    textures[i] = t.missing() ? TextureId{} : renderer_.createTexture(t.width, t.height, t.rgba.data());
    if (textures[i]) textures_.push_back(textures[i]);
  }
  std::vector<MaterialRef> materials;
  for (const ModelMaterial& mm : model.materials) {
    auto m = std::make_shared<Material>();
    // Only the colour channels are converted; alpha is an opacity and stays linear.
    m->color = {toSrgb(mm.baseColor.r), toSrgb(mm.baseColor.g), toSrgb(mm.baseColor.b), mm.baseColor.a};
    // A negative or out-of-range index means no texture at all. A valid index whose texture is
    // missing or failed to upload gets the checker instead.
    if (mm.baseColorTexture >= 0 && static_cast<size_t>(mm.baseColorTexture) < textures.size())
      m->mainTexture = textures[mm.baseColorTexture] ? textures[mm.baseColorTexture] : placeholderTexture();
    m->emissive = mm.emissive;
    m->doubleSided = mm.doubleSided;
    materials.push_back(std::move(m));
  }
  // One default material, shared by the primitives of this model that name none or an invalid one.
  const MaterialRef plain = std::make_shared<Material>();
  const std::vector<Mat4> world = nodeWorldMatrices(model);
  out->nodePaths.assign(model.nodes.size(), "");
  for (const NodeVisit& v : nodesInTreeOrder(model)) {
    const int n = v.node;
    const ModelNode& node = model.nodes[n];
    // Reads the parent's finished path, so parents must be visited before their children. A node
    // "hand" under "arm" becomes "arm/hand"; nodes outside the visit keep an empty path.
    out->nodePaths[n] = v.parent < 0 ? node.name : out->nodePaths[v.parent] + "/" + node.name;
    if (node.mesh >= 0 && static_cast<size_t>(node.mesh) < model.meshes.size())
      for (const ModelPrimitive& p : model.meshes[node.mesh].primitives) {
        ModelPart part;
        part.mesh = renderer_.createMesh(p.mesh);
        // Stops at the first failed upload. Parts made earlier stay in out beside the error, and
        // their meshes are already listed in meshes_ for the destructor to free.
        if (!part.mesh) {
          out->error = "a primitive of mesh '" + model.meshes[node.mesh].name + "' could not be uploaded";
          return;
        }
        meshes_.push_back(part.mesh);
        part.local = world[n];
        part.node = n;
        part.skin = node.skin >= 0 && static_cast<size_t>(node.skin) < model.skins.size() ? node.skin : -1;
        const bool known = p.material >= 0 && static_cast<size_t>(p.material) < materials.size();
        part.material = known ? materials[p.material] : plain;
        out->parts.push_back(std::move(part));
      }
  }
}

}  // namespace engine
