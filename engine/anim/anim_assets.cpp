/*
 * Builds shared clip and controller assets from files and keeps the successes in one process-wide
 * cache keyed by normalised file path. A controller's text is parsed first, then each clip it
 * needs is either loaded at once or registered in its ClipLibrary as a deferred loader. Both
 * routes end in loadClipAsset, so controllers that name the same clip file share one parse. The
 * cache takes no lock, so callers must not enter from two threads at once.
 */
#include "engine/anim/anim_assets.h"

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/anim/anim_json.h"
#include "engine/core/json_file.h"
#include "engine/core/log.h"
#include "engine/data/scene_loader.h"

namespace engine {
namespace {
namespace fs = std::filesystem;
using json = nlohmann::json;

struct Cache {
  std::unordered_map<std::string, std::shared_ptr<const AnimationClip>> clips;  // by file
  std::unordered_map<std::string, std::shared_ptr<const ControllerAsset>> controllers;
};
// Allocated once and not deleted, so it stays usable while other static objects are destroyed at
// exit.
Cache& cache() {
  static auto* c = new Cache();
  return *c;
}

std::string quote(const std::string& s) { return "'" + s + "'"; }

// The "clips" map of a controller file, taken out so the controller parser
// (which refuses unknown keys) sees only its own form.
bool takeClipMap(json& j, const std::string& path, std::map<std::string, std::string>* out,
                 std::string* error) {
  // A root that is not an object passes through here untouched and is left for parseController to
  // judge.
  if (!j.is_object() || !j.contains("clips")) return true;
  const json& m = j["clips"];
  if (!m.is_object()) {
    *error = path + ": /clips: expected an object of clip name -> clip file under assets/";
    return false;
  }
  for (auto& [name, file] : m.items()) {
    if (!file.is_string() || file.get<std::string>().empty()) {
      *error = path + ": /clips/" + name + ": expected the path of a clip file under assets/";
      return false;
    }
    (*out)[name] = file.get<std::string>();
  }
  j.erase("clips");
  return true;
}
// The clip `name` of the controller `file`, read from `clipPath`; nullptr
// once the fault is logged.
std::shared_ptr<const AnimationClip> controllerClip(const std::string& file, const std::string& name,
                                                    const std::string& clipPath) {
  std::string clipError;
  // Goes through the cache, so a deferred load that runs after another controller loaded the same
  // file costs no second parse.
  auto clip = loadClipAsset(clipPath, &clipError);
  if (!clip) {
    Log::error(file + ": clip " + quote(name) + " could not be loaded (" + clipError +
               "); its states play nothing. Add " + clipPath + " or map the clip in \"clips\"");
    return nullptr;
  }
  if (clip->name != name) {
    Log::warning(file + ": the clip file " + clipPath + " names its clip " + quote(clip->name) +
                 ", the controller calls it " + quote(name) + "; filed under " + quote(name) +
                 ". Rename one of them");
    // The cached clip is shared with other holders, so the rename is done on a copy. The cache
    // keeps the name written in the file.
    auto renamed = std::make_shared<AnimationClip>(*clip);
    renamed->name = name;
    clip = std::move(renamed);
  }
  return clip;
}
}  // namespace

// The result doubles as the cache key: normalising makes "anim/x/../a.json" and "anim/a.json" one
// entry. It works on the text of the path alone, so the file need not exist.
std::string animAssetFile(const std::string& path) {
  fs::path p(path);
  if (p.is_absolute()) return p.lexically_normal().string();
  return (fs::path(data::assetRoot()) / p).lexically_normal().string();
}

std::shared_ptr<const AnimationClip> loadClipAsset(const std::string& path, std::string* error) {
  std::string file = animAssetFile(path);
  // A hit returns without touching the disk, so an edited file is not seen until
  // clearAnimAssetCache runs.
  if (auto it = cache().clips.find(file); it != cache().clips.end()) return it->second;
  AnimationClip clip;
  std::string why;
  if (!loadClipFile(file, &clip, &why)) {
    if (error) *error = why;
    return nullptr;
  }
  auto shared = std::make_shared<const AnimationClip>(std::move(clip));
  cache().clips.emplace(file, shared);
  return shared;
}

std::shared_ptr<const ControllerAsset> loadControllerAsset(const std::string& path, std::string* error) {
  std::string file = animAssetFile(path);
  if (auto it = cache().controllers.find(file); it != cache().controllers.end()) return it->second;
  std::string text, why;
  if (!readTextFile(file, &text, &why)) {
    if (error) *error = file + ": cannot read the controller file (" + why + ")";
    return nullptr;
  }
  // Passes `path`, not `file`, because the asset records the path as asked for and the clip folder
  // is derived from it. A later request that normalises to the same file gets this asset, with the
  // first caller's spelling in it.
  auto asset = controllerAssetFromText(text, path, error);
  if (asset) cache().controllers.emplace(file, asset);
  return asset;
}

std::shared_ptr<const ControllerAsset> controllerAssetFromText(const std::string& text,
                                                               const std::string& path, std::string* error) {
  std::string file = animAssetFile(path);
  std::string why;
  // Returns a null pointer constant, which converts to the empty shared_ptr, so each fault can be
  // reported and returned in one statement.
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return nullptr;
  };

  json j;
  JsonFault fault;
  if (!parseJson(text, &j, &fault)) return fail(file + ": " + fault.text());
  std::map<std::string, std::string> clipFiles;
  if (!takeClipMap(j, file, &clipFiles, &why)) return fail(why);
  AnimatorController controller;
  if (!parseController(j, &controller, &why)) return fail(file + ": " + why);

  auto library = std::make_shared<ClipLibrary>();
  fs::path folder = fs::path(path).parent_path();
  // Starts from the explicit map so that its entries win over the default beside the controller.
  // Mapped clips are kept even if no state names them, and a clip used by several states gets one
  // entry.
  std::map<std::string, std::string> wanted = clipFiles;  // name -> path under assets/
  for (const AnimatorState& s : controller.states)
    if (!s.clip.empty() && !wanted.count(s.clip)) wanted[s.clip] = (folder / (s.clip + ".json")).string();
  for (const auto& [name, clipPath] : wanted) {
    // A missing file is reported with the controller; a clip file that is
    // there is parsed when a state first plays it.
    std::error_code ec;
    // A cached clip costs nothing to add now, and a missing one has to fail now to be logged with
    // the controller. The error_code overload keeps a file system error from throwing; it counts
    // as not there.
    if (cache().clips.count(animAssetFile(clipPath)) || !fs::is_regular_file(animAssetFile(clipPath), ec)) {
      if (auto clip = controllerClip(file, name, clipPath)) library->add(std::move(clip));
    } else {
      // The loader outlives this loop and function, so it captures copies of all three strings.
      library->addDeferred(
          name, [file, name = name, clipPath = clipPath] { return controllerClip(file, name, clipPath); });
    }
  }

  auto asset = std::make_shared<ControllerAsset>();
  asset->path = path;
  asset->controller = std::make_shared<const AnimatorController>(std::move(controller));
  asset->clips = std::move(library);
  return asset;
}

// Deferred loaders that have not run yet survive this and will read their files afresh.
void clearAnimAssetCache() {
  cache().clips.clear();
  cache().controllers.clear();
}

}  // namespace engine
