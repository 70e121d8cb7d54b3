#pragma once
// Named layers (0..31) and layer masks. Layer 2 is "Ignore Raycast"; the
// default query mask is every layer but that one.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

struct LayerMask {
  uint32_t value = 0xFFFFFFFFu;
  constexpr LayerMask() = default;
  constexpr explicit LayerMask(uint32_t v) : value(v) {}
  bool contains(int layer) const { return layer >= 0 && layer < 32 && (value & (1u << layer)) != 0; }
  bool operator==(const LayerMask&) const = default;
  static constexpr LayerMask everything() { return LayerMask(0xFFFFFFFFu); }
  static constexpr LayerMask none() { return LayerMask(0u); }
  // Every layer but "Ignore Raycast".
  static constexpr LayerMask defaultRaycastLayers() { return LayerMask(~(1u << 2)); }
};

class Layers {
 public:
  static constexpr int kIgnoreRaycast = 2;
  static int nameToLayer(std::string_view name);  // -1 when unknown
  static std::string layerToName(int layer);      // "" when unnamed or out of range
  static void setName(int layer, std::string name);
  static LayerMask getMask(std::initializer_list<std::string_view> names);
};

}  // namespace engine
