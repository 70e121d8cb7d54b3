#include "engine/anim/anim_validate.h"

#include <algorithm>
#include <filesystem>

#include "engine/anim/anim_assets.h"
#include "engine/core/log.h"

namespace engine {
namespace {
namespace fs = std::filesystem;

constexpr std::string_view kControllerSuffix = ".controller.json";

// The readers put the file's full path first; the validator names it under the asset root.
std::string withoutFile(const std::string& message, const std::string& file) {
  std::string prefix = file + ": ";
  return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
}

bool endsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void checkController(const std::string& rel, std::vector<data::LoadError>* faults) {
  // A clip that cannot be read is logged (and its states play nothing) in a
  // run; here every such line is a fault of the controller.
  std::vector<std::string> logged;
  int sink = Log::addSink([&logged](LogLevel level, std::string_view msg) {
    if (level == LogLevel::Error) logged.emplace_back(msg);
  });
  std::string error;
  auto asset = loadControllerAsset(rel, &error);
  std::string file = animAssetFile(rel);
  if (!asset) {
    faults->push_back(data::LoadError{rel, "", withoutFile(error, file)});
  } else {
    const auto& states = asset->controller->states;
    for (size_t i = 0; i < states.size(); ++i) {
      if (states[i].clip.empty() || asset->clips->find(states[i].clip)) continue;
      std::string why = logged.empty() ? "the clip '" + states[i].clip + "' cannot be loaded"
                                       : withoutFile(logged.back(), file);
      faults->push_back(data::LoadError{rel, "/states/" + std::to_string(i) + "/clip", why});
    }
  }
  Log::removeSink(sink);
}

void checkClip(const std::string& rel, std::vector<data::LoadError>* faults) {
  std::string error;
  if (!loadClipAsset(rel, &error))
    faults->push_back(data::LoadError{rel, "", withoutFile(error, animAssetFile(rel))});
}
}  // namespace

std::vector<data::LoadError> validateAnimAssets() {
  std::vector<data::LoadError> faults;
  fs::path root = data::assetRoot();
  std::error_code ec;
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(root / "anim", ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // A folder named like a file is kept: the reader refuses it as the game would.
    if (it->path().extension() != ".json") continue;
    files.push_back(fs::relative(it->path(), root).string());
  }
  std::sort(files.begin(), files.end());
  for (const std::string& rel : files) {
    if (endsWith(rel, kControllerSuffix))
      checkController(rel, &faults);
    else
      checkClip(rel, &faults);
  }
  return faults;
}

}  // namespace engine
