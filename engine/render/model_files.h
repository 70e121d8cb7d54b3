#pragma once
// Model files read once and shared: the loader's checks, the objects made of
// a model's node tree and the renderer's uploads all ask here, so a scene
// naming a prop many times reads it once. What reading said is kept for every
// file; the model itself only while someone holds it, or for good when asked
// to be kept (trees that prefabs make objects of again and again), so the
// props' vertices do not stay in memory twice once uploaded. A file that
// changes on disk is read again. Safe from any thread (scenes may load off
// the main thread).

#include <memory>
#include <string>

namespace engine {

struct Model;

// The model at `path` (a resolved file path), or null with `why` set ("what
// is wrong, where") when it does not read or has a skin of more than
// kMaxSkinJoints joints. `keep`: stay in memory after the last holder.
std::shared_ptr<const Model> sharedModel(const std::string& path, std::string* why, bool keep = false);
// What reading `path` said: empty when it reads.
std::string modelReadFault(const std::string& path);

// The most joints a skin may have to be drawn: the renderer's cap (its joint
// matrices are vertex uniforms).
inline constexpr int kMaxSkinJoints = 48;

// The index of the first node of the default scene's tree named `node`, or -1.
int findModelNode(const Model& model, const std::string& node);

}  // namespace engine
