#pragma once
// Where a sound is heard from: distance attenuation and stereo pan of a
// source relative to the listener (which the game keeps on its camera).
//
// The model is the mainstream one: a source is at full level up to its
// minimum distance, then falls off with distance until its maximum distance;
// the spatial blend mixes the positional result with the flat (2D) one, so
// 0 is a sound heard the same everywhere (music, interface clicks) and 1 is
// one heard only from where it is. Pan is the direction of the source along
// the listener's right-hand axis, so a sound straight ahead or behind is
// centred. Pure functions: unit-testable without any backend.

#include "engine/core/math.h"

namespace engine {

enum class AudioRolloff {
  // level = min / distance: halves with each doubling past the minimum
  // distance, as sound in air does; beyond the maximum distance it stays at
  // its floor, min / max.
  Inverse,
  // level falls in a straight line from 1 at the minimum distance to
  // silence at the maximum distance.
  Linear,
};

const char* toString(AudioRolloff rolloff);

struct SpatialSettings {
  float blend = 0;         // 0..1: 0 flat, 1 fully positional
  float minDistance = 1;   // metres, > 0: full level up to here
  float maxDistance = 30;  // metres, > minDistance: see AudioRolloff
  AudioRolloff rolloff = AudioRolloff::Inverse;
};

// Clamps the blend to 0..1, a minimum distance to at least 0.01 m and a
// maximum distance above the minimum; a NaN field takes its default.
// `fixed`, when given, is set to whether anything had to change.
SpatialSettings sanitize(const SpatialSettings& in, bool* fixed = nullptr);

struct ListenerPose {
  Vec3 position;               // metres, world
  Vec3 right = Vec3::right();  // unit: the listener's right ear points here
};

// What distance and direction do to a sound: multiply its level by
// `attenuation` (0..1) and pan it by `pan` (-1 full left .. 1 full right).
struct Placement {
  float attenuation = 1;
  float pan = 0;
  bool operator==(const Placement&) const = default;
};

// Where a source at `position` is heard from `listener`. Settings are
// sanitized first, so nothing here returns a NaN.
Placement placeSound(const SpatialSettings& settings, const ListenerPose& listener, Vec3 position);

// Level of each ear for a pan, 0..1: both 1 when centred, the far ear
// falling to 0 at a full pan (a constant-power curve scaled so a centred
// positional sound is as loud as a flat one).
struct EarGains {
  float left = 1, right = 1;
};
EarGains earGains(float pan);

}  // namespace engine
