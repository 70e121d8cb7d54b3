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
//
// With adoptChildren set, such a child is the node's object instead: it keeps
// its own transform and components (a character's parts carry its hold points
// and what the clips key), the node's children are matched below it the same
// way, and a mesh node it adopts gets the node's MeshRenderer unless it has a
// renderer already. That is how a prefab authored as parts takes a skinned
// mesh whose joints are those parts.

#include <string>

#include "engine/core/component.h"

namespace engine {

class ModelInstance : public Component {
 public:
  std::string model;           // a .glb/.gltf file under the assets ("models/x.glb")
  bool adoptChildren = false;  // an existing child of a node's name becomes that node's object

  void Awake() override;
  // Makes the node objects now, shown or not; Awake then has nothing to do.
  // The scene loader calls it for a scene's own instances once the file has
  // loaded, so a hidden model first shown in play costs nothing then.
  void build();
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
