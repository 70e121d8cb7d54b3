#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "app/build_table.h"
#include "app/modes.h"
#include "app/registration.h"
#include "app/session.h"
#include "engine/anim/anim_validate.h"
#include "engine/audio/audio_source.h"
#include "engine/core/json_file.h"
#include "engine/core/log.h"
#include "engine/data/scene_loader.h"
#include "engine/geometry/model.h"

namespace app {
namespace {
namespace fs = std::filesystem;

std::string lowerExtension(const fs::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// The files under `root` with one of `extensions` (lower case, with the
// dot), as paths relative to it, sorted so the faults come in a fixed order.
std::vector<std::string> filesEndingIn(const fs::path& root,
                                       std::initializer_list<std::string_view> extensions) {
  std::error_code ec;
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string ext = lowerExtension(it->path());
    if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
      files.push_back(fs::relative(it->path(), root).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every sound file under the assets, opened as a scene's clip field opens it
// (a sound no scene names yet may be named by the next edit).
void checkSounds(const fs::path& root, std::vector<engine::data::LoadError>* faults) {
  for (const std::string& rel : filesEndingIn(root, {".wav", ".ogg", ".flac"})) {
    std::string why;
    engine::ClipHandle clip = engine::loadClip(rel, &why);
    if (!clip) {
      faults->push_back(engine::data::LoadError{rel, "", why});
      continue;
    }
    // A short file is decoded when it first plays: decode it now, so that
    // a file whose header reads but whose sound does not is caught here.
    if (!clip->isStreamed() && clip->samples().empty())
      faults->push_back(
          engine::data::LoadError{rel, "", "the file's header reads but its sound does not decode"});
  }
}

// Every model under the assets, read as a scene's mesh field reads it.
void checkModels(const fs::path& root, std::vector<engine::data::LoadError>* faults) {
  for (const std::string& rel : filesEndingIn(root, {".gltf", ".glb"})) {
    engine::Model model;
    std::string why;
    if (!engine::readModel(root / rel, &model, &why)) {
      faults->push_back(engine::data::LoadError{rel, "", why});
      continue;
    }
    for (const std::string& w : model.warnings) faults->push_back(engine::data::LoadError{rel, "", w});
  }
}

// The material table: a run logs a damaged one and draws grey.
void checkMaterials(const fs::path& root, std::vector<engine::data::LoadError>* faults) {
  fs::path file = root / "materials.json";
  std::error_code ec;
  if (!fs::exists(file, ec)) return;
  nlohmann::json j;
  engine::JsonFault fault;
  if (!engine::readJsonFile(file, &j, &fault))
    faults->push_back(engine::data::LoadError{"materials.json", fault.pointer, fault.message});
  else if (!j.is_object())
    faults->push_back(engine::data::LoadError{"materials.json", "", "expected an object of materials"});
}
}  // namespace

int runValidate(const Options& options) {
  std::string root = chooseAssetRoot(options);
  // Loading prints nothing while it checks: every fault is listed below once.
  engine::Log::setQuiet(true);
  registerAllComponents();
  std::vector<engine::data::LoadError> faults;
  std::vector<engine::BuildEntry> table;
  readBuildTable(root, &table, &faults);
  for (auto& f : engine::data::validateAssets()) faults.push_back(f);
  for (auto& f : engine::validateAnimAssets()) faults.push_back(f);
  checkMaterials(root, &faults);
  checkSounds(root, &faults);
  checkModels(root, &faults);
  engine::Log::setQuiet(false);
  for (auto& f : faults) std::printf("%s\n", f.text().c_str());
  if (!faults.empty()) {
    std::printf("%zu fault%s in %s\n", faults.size(), faults.size() == 1 ? "" : "s", root.c_str());
    return kExitFailure;
  }
  std::printf("no faults in %s\n", root.c_str());
  return kExitOk;
}

}  // namespace app
