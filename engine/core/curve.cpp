/*
 * Evaluates keyframe curves by finding the two keys around t and blending them, linearly or with a
 * cubic Hermite.
 */
#include "engine/core/curve.h"

#include <algorithm>

namespace engine {

float AnimationCurve::Evaluate(float t) const {
  if (keys.empty()) return 0;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // The returns above leave t strictly inside the curve, so with sorted keys the search ends at
  // keys[i-1].time < t <= keys[i].time.
  size_t i = 1;
  while (i < keys.size() && keys[i].time < t) ++i;
  const CurveKey& a = keys[i - 1];
  const CurveKey& b = keys[i];
  float span = b.time - a.time;
  if (span <= 0) return b.value;
  float u = (t - a.time) / span;
  if (!smooth) return a.value + (b.value - a.value) * u;
  // Tangents from the neighbours (Catmull-Rom), zero at the ends.
  auto slope = [this](size_t k) {
    if (k == 0 || k + 1 >= keys.size()) return 0.0f;
    float dt = keys[k + 1].time - keys[k - 1].time;
    return dt > 0 ? (keys[k + 1].value - keys[k - 1].value) / dt : 0.0f;
  };
  // Slopes are per unit of time; span converts them to per unit of u. With keys (0,0) and (1,1)
  // both are zero, and t = 0.25 gives 0.1875 - 0.03125 = 0.15625.
  float m0 = slope(i - 1) * span, m1 = slope(i) * span;
  float u2 = u * u, u3 = u2 * u;
  return (2 * u3 - 3 * u2 + 1) * a.value + (u3 - 2 * u2 + u) * m0 + (-2 * u3 + 3 * u2) * b.value +
         (u3 - u2) * m1;
}

AnimationCurve AnimationCurve::linear(float t0, float v0, float t1, float v1) {
  return AnimationCurve{{{t0, v0}, {t1, v1}}, false};
}
AnimationCurve AnimationCurve::easeInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve{{{t0, v0}, {t1, v1}}, true};
}

}  // namespace engine
