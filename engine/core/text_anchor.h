#pragma once
// Which point of a text box its position names (the mainstream engines' text
// anchors). Shared by the painter and the UI's Text widget, so it sits below
// both; headless-safe.

#include <cstdint>

#include "engine/core/math.h"

namespace engine {

enum class TextAnchor : uint8_t {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// The top-left corner of a box of `size` (pixels, y down) whose `anchor`
// point is at `at`: MiddleCenter puts the box's centre there. The painter
// places every line of text through it, so a label anchored at its
// button's centre is centred in the button.
constexpr Vec2 anchoredTopLeft(TextAnchor anchor, Vec2 at, Vec2 size) {
  const int a = static_cast<int>(anchor);
  const float hx = static_cast<float>(a % 3) * 0.5f, hy = static_cast<float>(a / 3) * 0.5f;
  return {at.x - hx * size.x, at.y - hy * size.y};
}

}  // namespace engine
