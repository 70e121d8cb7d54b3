// Registration of the animation components and of the scene-file forms of
// clips and override tables.
//
//   "clip": "anim/baby/crawl_walk.json"           a ClipRef (null: none)
//   "clips": ["anim/a.json", "anim/b.json"]       a std::vector<ClipRef>
//   "overrideController": {"clips": {"crawl_idle1": "anim/baby/new_idle.json"}}
//                                                 an OverrideRef (null: none); each field
//                                                 gets a table of its own
#include <nlohmann/json.hpp>

#include "engine/anim/anim_assets.h"
#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_override.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/data/codecs.h"

namespace engine {
namespace {
using data::LoadContext;
using nlohmann::json;

// null is a valid value meaning no clip, while an empty string is an error. On failure out keeps
// its former clip.
bool readClip(const json& j, ClipRef& out, LoadContext& ctx, const std::string& ptr) {
  if (j.is_null()) {
    out = nullptr;
    return true;
  }
  if (!j.is_string() || j.get<std::string>().empty()) {
    ctx.error(ptr, "expected the path of a clip file under assets/ (\"anim/baby/crawl_walk.json\"), found " +
                       data::describe(j));
    return false;
  }
  std::string error;
  ClipRef clip = loadClipAsset(j.get<std::string>(), &error);
  if (!clip) {
    ctx.error(ptr, "the clip cannot be loaded: " + error);
    return false;
  }
  out = std::move(clip);
  return true;
}

bool readClips(const json& j, std::vector<ClipRef>& out, LoadContext& ctx, const std::string& ptr) {
  if (!j.is_array()) {
    ctx.error(ptr, "expected an array of clip files, found " + data::describe(j));
    return false;
  }
  // The array is sized up front so that each clip keeps its position from the file; a null element
  // stays as an empty entry. One bad element fails the whole list, and out is replaced only after
  // all have loaded.
  std::vector<ClipRef> clips(j.size());
  for (size_t i = 0; i < j.size(); ++i)
    if (!readClip(j[i], clips[i], ctx, ptr + "/" + std::to_string(i))) return false;
  out = std::move(clips);
  return true;
}

// null gives an empty reference, whereas {} gives a real table without entries. The table is built
// aside and handed to out at the end, so a fault halfway through leaves the former one in place.
bool readOverride(const json& j, OverrideRef& out, LoadContext& ctx, const std::string& ptr) {
  if (j.is_null()) {
    out = nullptr;
    return true;
  }
  if (!j.is_object()) {
    ctx.error(ptr,
              "expected an override table {\"clips\": {\"<clip name>\": \"<clip file>\"}} or null, found " +
                  data::describe(j));
    return false;
  }
  // Unknown keys are refused before anything is allocated or loaded, so a misspelt "clips" is
  // reported instead of producing an empty table.
  for (auto& [k, v] : j.items()) {
    if (k != "clips") {
      ctx.error(ptr + "/" + k, "unknown key in an override table (only \"clips\")");
      return false;
    }
  }
  auto table = std::make_shared<AnimatorOverrideController>();
  table->table = std::make_shared<AnimatorOverride>();
  // The contains() test is required: operator[] on a const json must not be given a missing key.
  if (j.contains("clips")) {
    const json& clips = j["clips"];
    if (!clips.is_object()) {
      ctx.error(ptr + "/clips",
                "expected an object of clip name -> clip file, found " + data::describe(clips));
      return false;
    }
    for (auto& [name, file] : clips.items()) {
      ClipRef clip;
      std::string at = ptr + "/clips/" + name;
      if (!readClip(file, clip, ctx, at)) return false;
      // readClip accepts null as no clip, so it succeeds with an empty reference for
      // {"crawl_idle1": null}. That case has to be caught here, since a table entry must name a
      // replacement.
      if (!clip) {
        ctx.error(at, "an override needs a clip file; leave the name out to keep the original clip");
        return false;
      }
      table->set(name, std::move(clip));
    }
  }
  out = std::move(table);
  return true;
}
}  // namespace

// The strings are the names under which components and fields are registered, so renaming one
// affects scene files that use it, while renaming a C++ member does not.
void registerAnimComponents() {
  registry()
      .add<Animator>("Animator")
      .field("controller", &Animator::controller)
      .field("speed", &Animator::speed)
      .field("applyRootMotion", &Animator::applyRootMotion)
      .field("keepStateOnDisable", &Animator::keepStateOnDisable);
  registry()
      .add<RigWeight>("RigWeight")
      .field("target", &RigWeight::target)
      .field("weight", &RigWeight::weight)
      .field("position", &RigWeight::position)
      .field("rotation", &RigWeight::rotation);
  // Codecs are registered by C++ type, not by field name. ClipRef and a vector of ClipRef are
  // separate types, so each needs its own.
  data::registerCodec<ClipRef>(readClip);
  data::registerCodec<std::vector<ClipRef>>(readClips);
  data::registerCodec<OverrideRef>(readOverride);
  World::get().addSystem(&AnimationSystem::get());  // idempotent
}

}  // namespace engine
