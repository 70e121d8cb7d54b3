/*
 * Turns a model file's node tree into child GameObjects. build() checks the file, fetches its
 * shared tree without vertices, then walks down from each root while makeNode makes or adopts an
 * object per node and gives mesh nodes a MeshRenderer naming "file#Node". The tree is checked as a
 * whole before the first object is made, so a refused file adds nothing rather than half a tree.
 */
#include "engine/render/model_instance.h"

#include <set>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/geometry/model.h"
#include "engine/render/components.h"
#include "engine/render/model_files.h"

namespace engine {
namespace {

// What keeps a tree from becoming objects addressed by path; empty when none.
std::string treeFault(const Model& model) {
  std::set<std::string> names;
  auto siblings = [&](const std::vector<int>& list, const std::string& under) -> std::string {
    std::set<std::string> here;
    for (int n : list) {
      // Indices outside the node list are passed over here, as makeNode passes over them. The set
      // is fresh for each list, so one name may recur under different parents.
      if (n < 0 || static_cast<size_t>(n) >= model.nodes.size()) continue;
      const std::string& name = model.nodes[n].name;
      if (name.find('/') != std::string::npos) return "the node name '" + name + "' holds a '/'";
      if (!here.insert(name).second) return "two nodes named '" + name + "' under " + under;
    }
    return "";
  };
  if (std::string why = siblings(model.roots, "the scene"); !why.empty()) return why;
  for (const NodeVisit& v : nodesInTreeOrder(model)) {
    const ModelNode& node = model.nodes[v.node];
    // A mesh is picked by its node's name: that name must be unique in the file.
    if (node.mesh >= 0 && !names.insert(node.name).second)
      return "two nodes with a mesh are named '" + node.name + "'";
    if (std::string why = siblings(node.children, "'" + node.name + "'"); !why.empty()) return why;
  }
  return "";
}

// `why` must not be null: the tree checks below write through it directly.
std::shared_ptr<const Model> readTree(const std::string& file, std::string* why) {
  const std::string path = modelFilePath(file, why);
  if (path.empty()) return nullptr;
  auto model = sharedModelTree(path, why);  // prefabs make it again at run time
  if (!model) return nullptr;
  if (model->roots.empty()) {
    *why = path + ": the default scene has no nodes";
    return nullptr;
  }
  if (std::string fault = treeFault(*model); !fault.empty()) {
    *why = path + ": " + fault;
    return nullptr;
  }
  return model;
}

void makeNode(const Model& model, int n, const std::string& file, Transform* parent, bool adopt, int layer,
              std::vector<bool>& made) {
  if (made[n]) return;  // a node listed under two parents is made once
  // Marked before the children are visited, so a node reached again from below itself ends the
  // recursion.
  made[n] = true;
  const ModelNode& node = model.nodes[n];
  // The name is a single path step, since treeFault has refused names holding a '/'. An adopted
  // object skips the block below and so keeps its transform and layer.
  Transform* t = adopt ? parent->Find(node.name) : nullptr;
  if (!t) {
    GameObject* go = World::get().createObject(node.name, parent);
    go->layer = layer;
    t = go->transform();
    t->localPosition = node.position;
    t->localRotation = node.rotation;
    t->localScale = node.scale;
  }
  if (node.mesh >= 0 && !t->gameObject()->GetComponent<MeshRenderer>())
    t->gameObject()->AddComponent<MeshRenderer>()->mesh = file + "#" + node.name;
  for (int c : node.children)
    if (c >= 0 && static_cast<size_t>(c) < model.nodes.size())
      makeNode(model, c, file, t, adopt, layer, made);
}

}  // namespace

std::string checkModelInstanceFile(const std::string& model, std::string*) {
  // "models/x.glb#Arm" is refused here: an instance takes the whole file.
  if (!isModelFileName(model) || !modelNodeName(model).empty())
    return "'" + model + "' is not a .glb or .gltf file under the assets";
  std::string why;
  return readTree(model, &why) ? "" : why;
}

void ModelInstance::Awake() { build(); }

void ModelInstance::build() {
  if (built_) return;
  // Set before anything can fail, so a refused model is reported once and not tried again by
  // Awake.
  built_ = true;
  const std::string who = "ModelInstance on '" + gameObject()->name + "'";
  std::string why = checkModelInstanceFile(model, nullptr);
  // The check has already had the tree read; this second call gets the kept one, so an unchanged
  // file is not read again.
  const auto tree = why.empty() ? readTree(model, &why) : nullptr;
  if (!tree) {
    Log::error(who + ": model '" + model + "': " + why + "; no children made");
    return;
  }
  std::vector<bool> made(tree->nodes.size(), false);
  for (int root : tree->roots) {
    if (root < 0 || static_cast<size_t>(root) >= tree->nodes.size()) continue;
    const std::string& name = tree->nodes[root].name;
    // Skipping a root skips everything below it too.
    if (!adoptChildren && transform()->Find(name)) {
      Log::error(who + ": the model '" + model + "' has a node '" + name +
                 "' and the object already has a child of that name; that node is skipped");
      continue;
    }
    makeNode(*tree, root, model, transform(), adoptChildren, gameObject()->layer, made);
  }
}

}  // namespace engine
