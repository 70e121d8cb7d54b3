#pragma once
// The root of a UI tree. Widgets below it are laid out in reference pixels;
// the canvas scales them to the screen so the reference area always fits
// (a wider phone gets more room at the sides, a taller screen more at the
// top and bottom), or, in MatchWidthOrHeight mode, by the mainstream
// engines' logarithmic blend of the two ratios.

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

enum class CanvasScaleMode : uint8_t { Fit, MatchWidthOrHeight };

class Canvas : public Component {
 public:
  Vec2 referenceResolution{1920, 1080};  // reference pixels, both > 0
  CanvasScaleMode scaleMode = CanvasScaleMode::Fit;
  float matchWidthOrHeight = 0.5f;  // 0 width .. 1 height (MatchWidthOrHeight only)
  int sortingOrder = 0;             // higher draws on top

  // Screen pixels per reference pixel for a screen of `screen` pixels.
  float scaleFactor(Vec2 screen) const;
};

}  // namespace engine
