#pragma once
// Model files read once and shared: the loader's checks, the objects made of
// a model's node tree and the renderer's uploads all ask here, so a scene
// naming a prop many times reads it once. A file that changes on disk is read
// again. Safe from any thread (scenes may load off the main thread).

#include <memory>
#include <string>

namespace engine {

struct Model;

// The model at `path` (a resolved file path), or null with `why` set ("what
// is wrong, where") when it does not read.
std::shared_ptr<const Model> sharedModel(const std::string& path, std::string* why);

// The most joints a skin may have to be drawn: the renderer's cap (its joint
// matrices are vertex uniforms).
inline constexpr int kMaxSkinJoints = 48;
// Empty when every skin of the model can be drawn; else what is wrong, naming `path`.
std::string skinFault(const Model& model, const std::string& path);

// The index of the first node of the default scene's tree named `node`, or -1.
int findModelNode(const Model& model, const std::string& node);

}  // namespace engine
