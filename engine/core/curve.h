#pragma once
// A keyframed float curve (the headphone lift, falloffs). Keys are (time,
// value) pairs sorted by time; between keys the curve eases smoothly
// (cubic Hermite with automatic tangents); outside them it holds the end value.

#include <vector>

namespace engine {

struct CurveKey {
  float time = 0;
  float value = 0;
};

struct AnimationCurve {
  std::vector<CurveKey> keys;
  bool smooth = true;
  float Evaluate(float t) const;
  static AnimationCurve linear(float t0, float v0, float t1, float v1);
  static AnimationCurve easeInOut(float t0, float v0, float t1, float v1);
};

}  // namespace engine
