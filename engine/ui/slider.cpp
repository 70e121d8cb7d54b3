/*
 * Keeps a slider's value in range, notifies on change, and maps between value and knob position.
 * Dragging inverts the drawing geometry, so both share sliderKnob.
 */
#include "engine/ui/slider.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace engine {

float Slider::clampValue(float v) const {
  float lo = std::fmin(minValue, maxValue), hi = std::fmax(minValue, maxValue);
  v = mathf::clamp(v, lo, hi);
  // Rounding can leave the range: in 0..2.6, 2.6 rounds to 3 and the second clamp brings it to 2.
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
  // A binding may set the slider again; the copy gives code listeners the same value.
  float now = value_;
  invokeBindings(onValueChanged, HandlerArg(now));
  listeners_.invoke(now);
}

float Slider::normalizedValue() const {
  // The span may be negative: from 10 to 0, value 3 gives -7 / -10 = 0.7.
  float span = maxValue - minValue;
  return std::fabs(span) > kEpsilon ? mathf::clamp01((value_ - minValue) / span) : 0.0f;
}

void Slider::setNormalizedValue(float t) {
  if (!std::isfinite(t)) return;
  setValue(minValue + (maxValue - minValue) * mathf::clamp01(t));
}

SliderKnob sliderKnob(const UiBox& track, float scale, float t) {
  SliderKnob k;
  float s = scale > 0 && std::isfinite(scale) ? scale : 1.0f;
  k.radius = std::fmax(track.height * 0.8f, 18 * s);
  // The shadow ring is 2 reference px wider than the knob.
  k.inset = std::fmin(k.radius + 2 * s, std::fmax(track.width, 0.0f) * 0.5f);
  // A 200 by 20 track at scale 1 has radius 18, inset 20 and travel 160.
  float travel = std::fmax(track.width - 2 * k.inset, 0.0f);
  t = std::isfinite(t) ? mathf::clamp01(t) : 0.0f;
  k.centre = {track.x + k.inset + travel * t, track.y + track.height * 0.5f};
  return k;
}

float sliderValueAt(const UiBox& track, float scale, float px) {
  // Inset does not depend on the position, so 0 will do.
  SliderKnob k = sliderKnob(track, scale, 0);
  float travel = track.width - 2 * k.inset;
  if (!(travel > 0) || !std::isfinite(px)) return 0;
  return mathf::clamp01((px - (track.x + k.inset)) / travel);
}

}  // namespace engine
