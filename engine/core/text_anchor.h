#pragma once
// Which point of a text box its position names (the mainstream engines' text
// anchors). Shared by the painter and the UI's Text widget, so it sits below
// both; headless-safe.

#include <cstdint>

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

}  // namespace engine
