#pragma once
// What the animator hands to the rig: local transforms of parts, keyed by
// their path under the animated object ("Body/ArmL").
//
// Every channel carries a weight 0..1. A channel one clip animates at full
// strength has weight 1; while a crossfade leaves a state that animates a
// part the next state does not, that channel fades from 1 to 0, which the
// rig reads as "blend from the part's rest transform". A channel absent from
// every playing clip is not in the pose at all, so the rig leaves it alone.

#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/math.h"

namespace engine {

// Local translation, rotation and scale of one transform.
struct Trs {
  Vec3 position;             // metres, in the parent's space
  Quat rotation;             // unit quaternion
  Vec3 scale = Vec3::one();  // factor per axis
  bool operator==(const Trs&) const = default;
};

// Moves `from` toward `to` by `weight` (0 = from, 1 = to; clamped, NaN reads
// as 0): positions and scales blend linearly, rotations along the short arc.
// This is what a rig weight does to a hand or a head.
Trs blendTowards(const Trs& from, const Trs& to, float weight);

// One part's animated channels.
struct PartPose {
  Vec3 position;
  Quat rotation;
  Vec3 scale = Vec3::one();
  float positionWeight = 0;  // 0..1; 0 means the channel is not animated
  float rotationWeight = 0;  // 0..1
  float scaleWeight = 0;     // 0..1

  // The part's transform once this pose is laid over its rest transform.
  Trs applyTo(const Trs& rest) const;
  // Adds a source at `weight` (0..1; not above 0 adds nothing): weights add
  // up to at most 1, values average by weight.
  void addPosition(Vec3 value, float weight);
  void addRotation(Quat value, float weight);
  void addScale(Vec3 value, float weight);
  // False for an entry kept from an earlier frame that no clip animates now.
  bool animated() const { return positionWeight > 0 || rotationWeight > 0 || scaleWeight > 0; }
};

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A blended pose: part path -> channels.
//
// The animator rebuilds its pose every frame from the same few parts, so
// clear() keeps the entries and only zeroes their weights: a steady frame
// then allocates nothing. An entry with no weight left reads as absent
// (find gives nullptr, empty ignores it); walkers of `parts` skip entries
// that are not animated().
struct Pose {
  std::unordered_map<std::string, PartPose, StringHash, std::equal_to<>> parts;

  void clear() {
    for (auto& [path, part] : parts) part = PartPose{};
  }
  bool empty() const {
    for (const auto& [path, part] : parts)
      if (part.animated()) return false;
    return true;
  }
  // nullptr when no playing clip animates the part.
  const PartPose* find(std::string_view path) const {
    auto it = parts.find(path);
    return it == parts.end() || !it->second.animated() ? nullptr : &it->second;
  }
  // The part's entry, made when missing: a clip sampling several channels of
  // one part looks it up once.
  PartPose& part(const std::string& path) { return parts[path]; }
  // Adds a source at `weight` to the part's channel (see PartPose::addPosition).
  void addPosition(const std::string& path, Vec3 value, float weight);
  void addRotation(const std::string& path, Quat value, float weight);
  void addScale(const std::string& path, Vec3 value, float weight);
};

}  // namespace engine
