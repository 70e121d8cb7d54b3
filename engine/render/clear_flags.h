#pragma once
// What a camera clears before it draws. Cameras draw in their `depth` order,
// lowest first, so a later camera either replaces the picture (SolidColor),
// draws its objects over it (Depth) or over it and through it (Nothing).
// Shared by the Camera component and the renderer; headless-safe.

#include <cstdint>

namespace engine {

enum class CameraClearFlags : uint8_t {
  SolidColor,  ///< colour (the camera's background) and depth
  Depth,       ///< depth only: the earlier cameras' picture stays under this one
  Nothing,     ///< neither: this camera's objects are depth-tested against the earlier ones
};

}  // namespace engine
