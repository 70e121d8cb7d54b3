#pragma once
// An override table: replaces clips by the name the controller uses, so one
// controller can play another set of clips (the crawl style swap does this
// while the state machine keeps running). A state keeps its normalised time
// when its clip is swapped; the new clip shows from the next update.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/anim/animation_clip.h"

namespace engine {

class AnimatorOverride {
 public:
  // States that name `originalName` play `clip` from now on; nullptr removes
  // the override and the original plays again.
  void set(std::string_view originalName, std::shared_ptr<const AnimationClip> clip);
  void clear() { table_.clear(); }
  // nullptr when `originalName` is not overridden.
  std::shared_ptr<const AnimationClip> find(std::string_view originalName) const;
  size_t size() const { return table_.size(); }

 private:
  std::unordered_map<std::string, std::shared_ptr<const AnimationClip>, StringHash, std::equal_to<>> table_;
};

}  // namespace engine
