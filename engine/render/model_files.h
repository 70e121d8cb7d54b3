#pragma once
// Model files read once and shared: the loader's checks, the objects made of
// a model's node tree and the renderer's uploads all ask here, so a scene
// naming a prop many times reads it once. What reading said is kept for every
// file; the model itself only while someone holds it, and its node tree for
// good once asked for (prefabs make objects of it again and again), so no
// vertices or pixels stay in memory twice once uploaded. A file that
// changes on disk is read again. Safe from any thread (scenes may load off
// the main thread).

#include <memory>
#include <string>

namespace engine {

struct Model;

// The model at `path` (a resolved file path), or null with `why` set ("what
// is wrong, where") when it does not read or has a skin of more than
// kMaxSkinJoints joints.
std::shared_ptr<const Model> sharedModel(const std::string& path, std::string* why);
// The same model without its vertices, indices and texture pixels (every
// primitive's mesh and every texture's rgba empty; nodes, skins, materials and
// texture sizes as read), kept for good: what objects made of the node tree
// need, read at most once more while the file stays as it is.
std::shared_ptr<const Model> sharedModelTree(const std::string& path, std::string* why);
// What reading `path` said: empty when it reads.
std::string modelReadFault(const std::string& path);

// The most joints a skin may have to be drawn: the renderer's cap (its joint
// matrices are vertex uniforms).
inline constexpr int kMaxSkinJoints = 48;

// The index of the first node of the default scene's tree named `node`, or -1.
int findModelNode(const Model& model, const std::string& node);

}  // namespace engine
