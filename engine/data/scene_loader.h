#pragma once
// Scene and prefab files (JSON).
//
// A scene file: {"name": "Game", "objects": [ OBJECT, ... ]}
// A prefab file: OBJECT (its root).
// OBJECT: {"name", "tag", "layer" (name or 0..31), "active",
//          "transform": {"position": [x,y,z], "rotation": [x,y,z] Euler degrees, "scale": [x,y,z] or s},
//          "components": [{"type": "Rigidbody", "enabled": true, FIELD: VALUE, ...}],
//          "children": [ OBJECT, ... ],
//          "prefab": "prefabs/vase.json"   (an instance: the prefab's tree, then this object's
//                                            keys override: name, tag, layer, active, transform;
//                                            components of a type the prefab root has override its
//                                            fields, others are added; "overrides": [{"path":
//                                            "Child/Grandchild", OBJECT keys...}] reach inside,
//                                            adding components or children there)}
// References: "@A/B/C" (from the file's roots), "@A/B:Type" (a component of that
// registered type), "@." (the object holding the field), "@./Child" (below it),
// "prefab:prefabs/piece.json" (a template for Instantiate), null (none).
// Handler bindings: "@Canvas/Menu:MainMenu.onClickPlay" or
// {"target": "@Canvas/Menu:MainMenu", "handler": "onClickPlay", "arg": 2}.
// Every fault names the file and the JSON pointer of the fault; a scene that
// fails is refused as a whole and the current scene stays.

#include <string>
#include <vector>

#include "engine/core/scene_manager.h"

namespace engine {
class GameObject;
struct JsonLimits;  // engine/core/json_file.h
}  // namespace engine

namespace engine::data {

struct LoadError {
  std::string file;
  std::string pointer;
  std::string message;
  std::string text() const { return file + ": " + (pointer.empty() ? "" : pointer + ": ") + message; }
};

// Where asset paths are resolved (defaults to "<source dir>/assets" or "./assets").
void setAssetRoot(std::string root);
const std::string& assetRoot();

// Builds a scene file's objects as templates of a new bundle. On failure nothing is left behind.
// The file is read with the limits every file from outside gets (JsonLimits{}).
SceneManager::Prepared prepareSceneFile(const std::string& path, std::vector<LoadError>* errors);
// Same, from JSON text (tests, fuzzing); `file` names it in messages.
SceneManager::Prepared prepareSceneText(const std::string& text, const std::string& file,
                                        std::vector<LoadError>* errors);

// The same two with other size limits on the scene's own text, for a scene
// the running program wrote itself (a benchmark's or a tool's generated
// world), never one a player or a download could hand in: those keep the
// defaults. The prefabs such a scene names are still read as outside files.
SceneManager::Prepared prepareGeneratedSceneFile(const std::string& path, const JsonLimits& limits,
                                                 std::vector<LoadError>* errors);
SceneManager::Prepared prepareGeneratedSceneText(const std::string& text, const std::string& file,
                                                 const JsonLimits& limits, std::vector<LoadError>* errors);
// Loads a prefab file as a template (for code and tests).
GameObject* loadPrefab(const std::string& path, std::vector<LoadError>* errors);

// Installs prepareSceneFile as the SceneManager's preparer.
void installSceneLoader();

// Checks every scene and prefab under the asset root; returns the faults.
std::vector<LoadError> validateAssets();

// Codecs of the core value types (bool, int, float, string, vectors, colours,
// quaternions, layer masks, curves, handler bindings, arrays). Called by installSceneLoader.
void registerCoreCodecs();

}  // namespace engine::data
