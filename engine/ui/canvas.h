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

  // Screen pixels per reference pixel for a screen of `screen` pixels, the
  // player's UI scale included.
  float scaleFactor(Vec2 screen) const;
  // The same without the player's UI scale.
  float baseScaleFactor(Vec2 screen) const;

  // The player's UI scale, one for every canvas: 1 is the layout as
  // authored; set clamps to kMinUserScale..kMaxUserScale (not a number: 1).
  // Anchored widgets keep their corners; centred ones grow about the centre.
  static constexpr float kMinUserScale = 0.75f;
  static constexpr float kMaxUserScale = 2.0f;
  static void setUserScale(float scale);
  static float userScale();
};

}  // namespace engine
