#pragma once
// Clip and controller files as shared assets: each file is read once per
// path, and every Animator (and every scene field) naming it shares the
// result. Paths are under the asset root (engine::data::assetRoot()), as
// scene files write them ("anim/baby/crawl_walk.json"); an absolute path is
// taken as it is (tests).
//
// Where a controller's clips come from: a state names a clip ("clip":
// "crawl_walk"); the clip file is `<controller's folder>/<clip name>.json`
// ("anim/baby/crawl_walk.json" for "anim/baby/baby.controller.json"). The
// controller file may map a name elsewhere with an optional top-level
// "clips" object of clip name -> path under assets/:
//   {"clips": {"throw": "anim/shared/throw.json"}, "states": [...], ...}
// A clip file that is missing or broken is logged once (naming the
// controller, the clip and the file) and its states play nothing; it never
// stops the controller from loading. A missing file is logged as the
// controller loads; a clip file that is there is parsed in the frames after
// the scene loads (AnimationSystem, one clip a frame from the second frame
// on) or when a state first plays it, whichever comes first, so a scene
// starts without parsing clips, and a fault inside it is logged then. The clip inside the file should carry
// the name the controller uses; a file whose clip is named otherwise is
// filed under the controller's name, with a warning.

#include <memory>
#include <string>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"

namespace engine {

struct ControllerAsset {
  std::string path;  // as asked for, under assets/
  std::shared_ptr<const AnimatorController> controller;
  std::shared_ptr<const ClipLibrary> clips;  // every clip its states name that could be found
};

// The file a path under assets/ names.
std::string animAssetFile(const std::string& path);

// nullptr (and `error` filled, naming the file) when the file cannot be read
// or parsed. Successes are cached; failures are not (a fixed file loads later).
std::shared_ptr<const AnimationClip> loadClipAsset(const std::string& path, std::string* error);
std::shared_ptr<const ControllerAsset> loadControllerAsset(const std::string& path, std::string* error);
// The same from the controller file's text, as if read from `path` (its clips
// are still looked up beside it); neither cached nor looked up in the cache.
// For fuzzing and tests.
std::shared_ptr<const ControllerAsset> controllerAssetFromText(const std::string& text,
                                                               const std::string& path, std::string* error);

// Forgets every cached file (tests; a hot reload). Holders keep their copies.
void clearAnimAssetCache();

}  // namespace engine
