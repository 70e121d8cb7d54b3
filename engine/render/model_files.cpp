#include "engine/render/model_files.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "engine/geometry/model.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct Entry {
  uintmax_t size = 0;
  fs::file_time_type time;
  std::string error;                  ///< what reading said; empty when it reads
  std::weak_ptr<const Model> model;   ///< while someone holds it
  std::shared_ptr<const Model> tree;  ///< for good, once asked for: no vertices or pixels
};

std::shared_ptr<const Model> treeOf(const Model& model) {
  auto tree = std::make_shared<Model>();
  tree->nodes = model.nodes;
  tree->roots = model.roots;
  tree->materials = model.materials;
  tree->skins = model.skins;
  tree->warnings = model.warnings;
  tree->meshes.reserve(model.meshes.size());
  for (const ModelMesh& m : model.meshes) {
    ModelMesh& copy = tree->meshes.emplace_back();
    copy.name = m.name;
    for (const ModelPrimitive& p : m.primitives) copy.primitives.push_back({MeshData{}, p.material});
  }
  for (const ModelTexture& t : model.textures) tree->textures.push_back({t.name, t.width, t.height, {}});
  return tree;
}

std::string skinFault(const Model& model, const std::string& path) {
  for (const ModelSkin& skin : model.skins)
    if (skin.joints.size() > static_cast<size_t>(kMaxSkinJoints))
      return path + ": the skin '" + skin.name + "' has " + std::to_string(skin.joints.size()) +
             " joints; at most " + std::to_string(kMaxSkinJoints) + " can be drawn";
  return "";
}

std::mutex mutex;
std::map<std::string, Entry, std::less<>> entries;

// The model at `path` as the file is now (read when new, changed, or let go
// while wanted), or null with `why` set. Under the lock.
std::shared_ptr<const Model> lookUp(const std::string& path, bool wantModel, std::string* why) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  const auto time = ec ? fs::file_time_type{} : fs::last_write_time(path, ec);
  if (ec) {
    Model none;
    std::string error;
    readModel(path, &none, &error);  // the reader's own words for a missing file
    if (why) *why = error.empty() ? path + ": cannot be read" : error;
    return nullptr;
  }
  auto it = entries.find(path);
  const bool stale = it == entries.end() || it->second.size != size || it->second.time != time;
  std::shared_ptr<const Model> model = stale ? nullptr : it->second.model.lock();
  if (stale || (wantModel && !model && it->second.error.empty())) {
    auto read = std::make_shared<Model>();
    std::string error;
    if (!readModel(path, read.get(), &error)) read.reset();
    // A skin the renderer cannot draw refuses the file everywhere alike.
    if (read && !(error = skinFault(*read, path)).empty()) read.reset();
    std::shared_ptr<const Model> tree = stale ? nullptr : it->second.tree;
    Entry& e = entries[path];
    e = Entry{size, time, std::move(error), read, std::move(tree)};
    model = read;
    it = entries.find(path);
  }
  if (!it->second.error.empty() && why) *why = it->second.error;
  return model;
}

}  // namespace

std::shared_ptr<const Model> sharedModel(const std::string& path, std::string* why) {
  std::lock_guard lock(mutex);
  return lookUp(path, true, why);
}

std::shared_ptr<const Model> sharedModelTree(const std::string& path, std::string* why) {
  std::lock_guard lock(mutex);
  // Asked without wanting the model: a fresh entry's tree needs no reading
  // (a new or changed file is read, and that read is used).
  std::shared_ptr<const Model> model = lookUp(path, false, why);
  if (auto it = entries.find(path); it != entries.end() && it->second.tree) return it->second.tree;
  if (!model) model = lookUp(path, true, why);
  if (!model) return nullptr;
  return entries[path].tree = treeOf(*model);
}

std::string modelReadFault(const std::string& path) {
  std::lock_guard lock(mutex);
  std::string why;
  lookUp(path, false, &why);
  return why;
}

int findModelNode(const Model& model, const std::string& node) {
  for (const NodeVisit& v : nodesInTreeOrder(model))
    if (model.nodes[static_cast<size_t>(v.node)].name == node) return v.node;
  return -1;
}

}  // namespace engine
