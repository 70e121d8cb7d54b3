/*
 * Samples keyframed tracks into a weighted pose and keeps clips by name, loading some of them on
 * first use. Sampling relies on a binary search, so sortKeys() must have put the keys in time
 * order beforehand. The library holds loaded clips in one map and loaders in another; a lookup
 * that finds just a loader runs it and moves the result across.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {
namespace {
// Index of the first key later than `time`, so keys[i-1] <= time < keys[i].
template <typename Key>
size_t upperKey(const std::vector<Key>& keys, float time) {
  // With key times 0, 1, 1, 2 and time 1 this gives 3, so of two keys at the same time the later
  // one in the list takes over.
  auto it =
      std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
  return static_cast<size_t>(it - keys.begin());
}

template <typename Key>
float fraction(const Key& a, const Key& b, float time) {
  // Keys at 1.0 and 3.0 with time 1.5 give 0.25. A span of kEpsilon or less yields 1, which picks
  // the later key and avoids dividing by almost zero.
  float span = b.time - a.time;
  return span > kEpsilon ? mathf::clamp01((time - a.time) / span) : 1.0f;
}

template <typename Key>
void sortByTime(std::vector<Key>& keys) {
  // The sort is stable so that keys sharing a time keep their order, which decides the value
  // sampled at that time.
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}
}  // namespace

Vec3 sampleKeys(const std::vector<Vec3Key>& keys, float time) {
  if (keys.empty()) return {};
  size_t i = upperKey(keys, time);
  // Times before the first key hold its value, and those from the last key on hold the last. Both
  // returns also keep keys[i - 1] and keys[i] in bounds.
  if (i == 0) return keys.front().value;
  if (i >= keys.size()) return keys.back().value;
  const Vec3Key& a = keys[i - 1];
  const Vec3Key& b = keys[i];
  return lerp(a.value, b.value, fraction(a, b, time));
}

Quat sampleKeys(const std::vector<QuatKey>& keys, float time) {
  if (keys.empty()) return {};
  size_t i = upperKey(keys, time);
  if (i == 0) return keys.front().value;
  if (i >= keys.size()) return keys.back().value;
  const QuatKey& a = keys[i - 1];
  const QuatKey& b = keys[i];
  return slerp(a.value, b.value, fraction(a, b, time));
}

void AnimationClip::sample(float time, float weight, Pose* pose) const {
  // Written as !(weight > 0) so that a NaN weight is turned away along with zero and negative
  // ones.
  if (!pose || !(weight > 0)) return;
  // Time does not wrap here: past the end the pose stays at length, so looping has to be worked
  // out before the call.
  float t = mathf::clamp(time, 0.0f, length);
  for (const AnimationTrack& track : tracks) {
    if (track.position.empty() && track.rotation.empty() && track.scale.empty()) continue;
    PartPose& part = pose->part(track.path);
    // An empty channel is skipped because sampleKeys would return a default value for it, and that
    // would be blended in as if it were animated.
    if (!track.position.empty()) part.addPosition(sampleKeys(track.position, t), weight);
    if (!track.rotation.empty()) part.addRotation(sampleKeys(track.rotation, t), weight);
    if (!track.scale.empty()) part.addScale(sampleKeys(track.scale, t), weight);
  }
}

void AnimationClip::sortKeys() {
  for (AnimationTrack& track : tracks) {
    sortByTime(track.position);
    sortByTime(track.rotation);
    sortByTime(track.scale);
  }
  sortByTime(events);
}

void ClipLibrary::add(std::shared_ptr<const AnimationClip> clip) {
  if (!clip || clip->name.empty()) {
    Log::warning("ClipLibrary: a clip without a name was not added; give every clip a \"name\"");
    return;
  }
  // Drops a waiting loader of the same name, so that loadNextPending() does not run it after this
  // clip has replaced it.
  if (auto p = pending_.find(clip->name); p != pending_.end()) pending_.erase(p);
  clips_[clip->name] = std::move(clip);
}

void ClipLibrary::addDeferred(std::string name, ClipLoader load) {
  if (name.empty() || !load) {
    Log::warning("ClipLibrary: a deferred clip without a name or a loader was not added");
    return;
  }
  // find() looks at loaded clips first, so an old one left here would hide the new loader.
  if (auto c = clips_.find(name); c != clips_.end()) clips_.erase(c);
  pending_[std::move(name)] = std::move(load);
}

std::shared_ptr<const AnimationClip> ClipLibrary::find(std::string_view name) const {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  return loadPending(pending_.find(name));
}

// True means that an entry was taken off the list, even if its loader failed. A loop that runs
// until false therefore ends, provided loaders do not keep adding entries.
bool ClipLibrary::loadNextPending() const {
  if (pending_.empty()) return false;
  loadPending(pending_.begin());
  return true;
}

std::shared_ptr<const AnimationClip> ClipLibrary::loadPending(PendingMap::iterator p) const {
  if (p == pending_.end()) return nullptr;
  std::string key = p->first;
  ClipLoader load = std::move(p->second);
  // The entry goes before the loader runs, so a loader that looks up its own name does not start
  // itself again. It also means a failed load is not retried: later lookups return null until the
  // name is added anew.
  pending_.erase(p);
  std::shared_ptr<const AnimationClip> clip = load();
  if (clip) clips_.emplace(std::move(key), clip);
  return clip;
}

}  // namespace engine
