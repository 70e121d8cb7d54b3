/*
 * Works out screen pixels per reference pixel, then multiplies in one player scale shared by every
 * canvas.
 */
#include "engine/ui/canvas.h"

#include <cmath>

namespace engine {
namespace {
float gUserScale = 1.0f;
}

void Canvas::setUserScale(float scale) {
  gUserScale = std::isfinite(scale) ? mathf::clamp(scale, kMinUserScale, kMaxUserScale) : 1.0f;
}
float Canvas::userScale() { return gUserScale; }

float Canvas::scaleFactor(Vec2 screen) const { return baseScaleFactor(screen) * gUserScale; }

float Canvas::baseScaleFactor(Vec2 screen) const {
  Vec2 ref = referenceResolution;
  if (!(ref.x > 0) || !(ref.y > 0)) ref = {1920, 1080};  // a broken scene value: fall back to the default
  if (!(screen.x > 0) || !(screen.y > 0)) return 1.0f;
  float sx = screen.x / ref.x, sy = screen.y / ref.y;
  if (scaleMode == CanvasScaleMode::Fit) return std::fmin(sx, sy);
  float m = mathf::clamp01(matchWidthOrHeight);
  // Averages in log space: ratios 2 and 0.5 with m 0.5 give logs 1 and -1, so the result is 1, not
  // 1.25.
  return std::exp2(std::log2(sx) * (1 - m) + std::log2(sy) * m);
}

}  // namespace engine
