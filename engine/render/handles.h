#pragma once
// Handles to GPU resources owned by the Renderer. Zero is "none"; a handle
// the renderer does not know (destroyed, or from another renderer) is
// skipped with a log line rather than trusted.

#include <cstdint>

namespace engine {

struct MeshId {
  uint32_t value = 0;
  constexpr explicit operator bool() const { return value != 0; }
  constexpr bool operator==(const MeshId&) const = default;
};

struct TextureId {
  uint32_t value = 0;
  constexpr explicit operator bool() const { return value != 0; }
  constexpr bool operator==(const TextureId&) const = default;
};

}  // namespace engine
