/*
 * Maps a controller's clip names to replacement clips: set() stores, replaces or erases an entry,
 * and find() looks one up.
 */
#include "engine/anim/animator_override.h"

namespace engine {

void AnimatorOverride::set(std::string_view originalName, std::shared_ptr<const AnimationClip> clip) {
  if (!clip) {
    auto it = table_.find(originalName);
    // Erasing instead of storing a null keeps size() to real overrides.
    if (it != table_.end()) table_.erase(it);
    return;
  }
  auto it = table_.find(originalName);
  if (it != table_.end()) {
    it->second = std::move(clip);
  } else {
    table_.emplace(std::string(originalName), std::move(clip));
  }
}

std::shared_ptr<const AnimationClip> AnimatorOverride::find(std::string_view originalName) const {
  auto it = table_.find(originalName);
  return it == table_.end() ? nullptr : it->second;
}

}  // namespace engine
