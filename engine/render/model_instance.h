#pragma once
// A model's node tree as child objects, so that scripts and the Animator move
// its parts by name: each node of the file's default scene becomes a child
// GameObject named after the node, with the node's position, rotation and
// scale as its local transform, and a node with a mesh gets a MeshRenderer
// drawing that node's mesh alone ("models/x.glb#Node"). The children are made
// once, when the object first wakes; a copy of a woken object (Instantiate of
// a live object) carries its children already and makes none. A node whose
// name an existing child of the object already has is reported and skipped:
// two children of one name would make every path to them ambiguous.

#include <string>

#include "engine/core/component.h"

namespace engine {

class ModelInstance : public Component {
 public:
  std::string model;  // a .glb/.gltf file under the assets ("models/x.glb")

  void Awake() override;
  // True once the children were made (or making them was tried and refused).
  bool built() const { return built_; }

 private:
  bool built_ = false;
};

// The loader's check of ModelInstance.model: empty when the file reads and
// its tree can become objects (no two siblings of one name, no two mesh
// nodes of one name, no '/' in a name; the reader names a nameless node
// "node<index>"); else what is wrong.
std::string checkModelInstanceFile(const std::string& model, std::string* at);

}  // namespace engine
