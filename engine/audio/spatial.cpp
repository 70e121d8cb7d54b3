/*
 * Turns a source's position relative to the listener into a level and a pan, and a pan into two
 * ear gains. placeSound passes its settings through sanitize first, so its divisions have a
 * positive distance and range. earGains works from the pan alone and does its own checking.
 */
#include "engine/audio/spatial.h"

#include <algorithm>
#include <cmath>

namespace engine {

const char* toString(AudioRolloff rolloff) { return rolloff == AudioRolloff::Linear ? "linear" : "inverse"; }

SpatialSettings sanitize(const SpatialSettings& in, bool* fixed) {
  constexpr float kMinimum = 0.01f;  // metres: closer than a centimetre is "at the ear"
  SpatialSettings def, out = in;
  out.blend = std::isfinite(in.blend) ? std::clamp(in.blend, 0.0f, 1.0f) : def.blend;
  out.minDistance = std::isfinite(in.minDistance) ? std::max(in.minDistance, kMinimum) : def.minDistance;
  out.maxDistance = std::isfinite(in.maxDistance) ? in.maxDistance : def.maxDistance;
  if (out.maxDistance <= out.minDistance) out.maxDistance = out.minDistance * 2;
  // A NaN compares unequal to its replacement, so it counts as a change. The rolloff is tested
  // before the line below overwrites it.
  if (fixed) {
    *fixed = out.blend != in.blend || out.minDistance != in.minDistance ||
             out.maxDistance != in.maxDistance ||
             (out.rolloff != AudioRolloff::Inverse && out.rolloff != AudioRolloff::Linear);
  }
  if (out.rolloff != AudioRolloff::Linear) out.rolloff = AudioRolloff::Inverse;
  return out;
}

Placement placeSound(const SpatialSettings& settings, const ListenerPose& listener, Vec3 position) {
  SpatialSettings s = sanitize(settings);
  if (s.blend <= 0) return {};
  if (!position.isFinite() || !listener.position.isFinite()) return {};
  Vec3 offset = position - listener.position;
  float distance = offset.magnitude();
  float d = std::clamp(distance, s.minDistance, s.maxDistance);
  // With distances 1 and 30, a source 4 m away gets 0.25 inverse, or 1 - 3/29, about 0.9, linear.
  float level = s.rolloff == AudioRolloff::Linear
                    ? 1.0f - (d - s.minDistance) / (s.maxDistance - s.minDistance)
                    : s.minDistance / d;
  if (s.rolloff == AudioRolloff::Linear && distance >= s.maxDistance) level = 0;
  float side = 0;
  Vec3 right = listener.right.normalized();
  // At the listener's own position there is no direction to divide out, so the sound stays
  // centred.
  if (distance > 1e-4f) side = std::clamp(dot(offset / distance, right), -1.0f, 1.0f);
  Placement p;
  p.attenuation = std::clamp(1.0f + (level - 1.0f) * s.blend, 0.0f, 1.0f);
  p.pan = side * s.blend;
  return p;
}

EarGains earGains(float pan) {
  if (!std::isfinite(pan)) return {};
  pan = std::clamp(pan, -1.0f, 1.0f);
  constexpr float kQuarterTurn = 0.785398163f;  // pi / 4
  float angle = (pan + 1.0f) * kQuarterTurn;    // 0 full left .. pi/2 full right
  float root2 = std::sqrt(2.0f);
  // Pan 0.5 gives about 0.54 left and 1.31 right, cut to 1: only the far ear gets quieter.
  return {std::clamp(root2 * std::cos(angle), 0.0f, 1.0f), std::clamp(root2 * std::sin(angle), 0.0f, 1.0f)};
}

}  // namespace engine
