/*
 * Gathers weighted position, rotation and scale values per part and blends the result over a rest
 * transform. The add functions fold each source into its channel and raise that channel's weight,
 * and applyTo() uses the weight as the share that replaces the rest value. The channels are
 * independent, so a part can have a rotation and keep its rest position.
 */
#include "engine/anim/pose.h"

#include <cmath>

namespace engine {
namespace {
float safeWeight(float w) { return std::isfinite(w) ? mathf::clamp01(w) : 0.0f; }

// Folds a new source into an accumulated channel: the result stays the
// weighted average of every source so far, whatever the order they came in.
void fold(Vec3& acc, float& accWeight, Vec3 value, float weight) {
  if (accWeight <= 0) {
    acc = value;
  } else {
    // Example: 0 at weight 0.25 joined by 8 at weight 0.75 gives lerp(0, 8, 0.75) = 6.
    acc = lerp(acc, value, weight / (accWeight + weight));
  }
  // Capped at 1 because applyTo() reads the sum as a blend factor.
  accWeight = std::min(1.0f, accWeight + weight);
}
}  // namespace

Trs blendTowards(const Trs& from, const Trs& to, float weight) {
  float w = safeWeight(weight);
  if (w <= 0) return from;
  if (w >= 1) return to;
  return {lerp(from.position, to.position, w), slerp(from.rotation, to.rotation, w),
          lerp(from.scale, to.scale, w)};
}

Trs PartPose::applyTo(const Trs& rest) const {
  Trs out = rest;
  float pw = safeWeight(positionWeight), rw = safeWeight(rotationWeight), sw = safeWeight(scaleWeight);
  // At weight 0.25, a rest value of 0 and a pose value of 8 give 2.
  if (pw > 0) out.position = pw >= 1 ? position : lerp(rest.position, position, pw);
  if (rw > 0) out.rotation = rw >= 1 ? rotation : slerp(rest.rotation, rotation, rw);
  if (sw > 0) out.scale = sw >= 1 ? scale : lerp(rest.scale, scale, sw);
  return out;
}

void PartPose::addPosition(Vec3 value, float weight) {
  if (!(weight > 0)) return;
  fold(position, positionWeight, value, weight);
}

void PartPose::addRotation(Quat value, float weight) {
  if (!(weight > 0)) return;
  if (rotationWeight <= 0) {
    rotation = value;
  } else {
    rotation = slerp(rotation, value, weight / (rotationWeight + weight));
  }
  rotationWeight = std::min(1.0f, rotationWeight + weight);
}

void PartPose::addScale(Vec3 value, float weight) {
  if (!(weight > 0)) return;
  fold(scale, scaleWeight, value, weight);
}

void Pose::addPosition(const std::string& path, Vec3 value, float weight) {
  if (weight > 0) parts[path].addPosition(value, weight);
}

void Pose::addRotation(const std::string& path, Quat value, float weight) {
  if (weight > 0) parts[path].addRotation(value, weight);
}

void Pose::addScale(const std::string& path, Vec3 value, float weight) {
  if (weight > 0) parts[path].addScale(value, weight);
}

}  // namespace engine
