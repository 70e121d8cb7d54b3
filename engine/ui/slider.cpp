#include "engine/ui/slider.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace engine {

float Slider::clampValue(float v) const {
  float lo = std::fmin(minValue, maxValue), hi = std::fmax(minValue, maxValue);
  v = mathf::clamp(v, lo, hi);
  if (wholeNumbers) v = mathf::clamp(std::round(v), std::ceil(lo), std::floor(hi));
  return v;
}

void Slider::setValueWithoutNotify(float v) {
  if (!std::isfinite(v)) {
    Log::warning("Slider on '" + name() + "': value " + std::to_string(v) + " is not a number; kept " +
                 std::to_string(value_) + ".");
    return;
  }
  value_ = clampValue(v);
}

void Slider::setValue(float v) {
  float before = value_;
  setValueWithoutNotify(v);
  if (value_ == before) return;
  float now = value_;
  invokeBindings(onValueChanged, HandlerArg(now));
  listeners_.invoke(now);
}

float Slider::normalizedValue() const {
  float span = maxValue - minValue;
  return std::fabs(span) > kEpsilon ? mathf::clamp01((value_ - minValue) / span) : 0.0f;
}

void Slider::setNormalizedValue(float t) {
  if (!std::isfinite(t)) return;
  setValue(minValue + (maxValue - minValue) * mathf::clamp01(t));
}

}  // namespace engine
