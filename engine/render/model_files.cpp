#include "engine/render/model_files.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "engine/geometry/model.h"

namespace engine {

std::shared_ptr<const Model> sharedModel(const std::string& path, std::string* why) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  const auto time = ec ? fs::file_time_type{} : fs::last_write_time(path, ec);
  if (ec) {
    Model none;
    std::string error;
    readModel(path, &none, &error);  // the reader's own words for a missing file
    if (why) *why = error.empty() ? path + ": cannot be read" : error;
    return nullptr;
  }
  struct Entry {
    uintmax_t size;
    fs::file_time_type time;
    std::shared_ptr<const Model> model;
    std::string error;
  };
  static std::mutex mutex;
  static std::map<std::string, Entry, std::less<>> seen;
  std::lock_guard lock(mutex);
  auto it = seen.find(path);
  if (it == seen.end() || it->second.size != size || it->second.time != time) {
    auto model = std::make_shared<Model>();
    std::string error;
    if (!readModel(path, model.get(), &error)) model.reset();
    it = seen.insert_or_assign(path, Entry{size, time, std::move(model), std::move(error)}).first;
  }
  if (!it->second.model && why) *why = it->second.error;
  return it->second.model;
}

std::string skinFault(const Model& model, const std::string& path) {
  for (const ModelSkin& skin : model.skins)
    if (skin.joints.size() > static_cast<size_t>(kMaxSkinJoints))
      return path + ": the skin '" + skin.name + "' has " + std::to_string(skin.joints.size()) +
             " joints; at most " + std::to_string(kMaxSkinJoints) + " can be drawn";
  return "";
}

int findModelNode(const Model& model, const std::string& node) {
  std::vector<int> stack(model.roots.rbegin(), model.roots.rend());
  std::vector<bool> seen(model.nodes.size(), false);
  while (!stack.empty()) {
    const int n = stack.back();
    stack.pop_back();
    if (n < 0 || static_cast<size_t>(n) >= model.nodes.size() || seen[n]) continue;
    seen[n] = true;
    if (model.nodes[n].name == node) return n;
    const auto& children = model.nodes[n].children;
    for (auto c = children.rbegin(); c != children.rend(); ++c) stack.push_back(*c);
  }
  return -1;
}

}  // namespace engine
