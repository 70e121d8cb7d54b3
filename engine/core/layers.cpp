/*
 * Keeps one process-wide table of 32 layer names, indexed by layer number, and answers name, index
 * and mask queries from it. Renaming a layer affects later lookups, but masks already built keep
 * their bits.
 */
#include "engine/core/layers.h"

#include <array>

#include "engine/core/log.h"

namespace engine {
namespace {
std::array<std::string, 32>& names() {
  // The game's layers live here too, so scene files and code agree on them.
  static std::array<std::string, 32> n = {
      "Default", "TransparentFX", "Ignore Raycast", "",         "Water",   "UI",   "",          "",
      "Player",  "Rat",           "Ground",         "Pickable", "GrandPa", "Wall", "Particles", "Machine"};
  return n;
}
}  // namespace

int Layers::nameToLayer(std::string_view name) {
  // An empty name matches nothing, since unnamed slots hold empty strings; a duplicate name gives
  // its lowest layer.
  for (int i = 0; i < 32; ++i)
    if (!name.empty() && names()[static_cast<size_t>(i)] == name) return i;
  return -1;
}

std::string Layers::layerToName(int layer) {
  if (layer < 0 || layer >= 32) return "";
  return names()[static_cast<size_t>(layer)];
}

void Layers::setName(int layer, std::string name) {
  if (layer < 0 || layer >= 32) {
    Log::error("Layers::setName: layer " + std::to_string(layer) + " is outside 0..31.");
    return;
  }
  names()[static_cast<size_t>(layer)] = std::move(name);
}

LayerMask Layers::getMask(std::initializer_list<std::string_view> list) {
  uint32_t v = 0;
  for (auto n : list) {
    int l = nameToLayer(n);
    // Unknown names add no bit. With the starting table, Player and Rat give 0x300.
    if (l >= 0) v |= 1u << l;
  }
  return LayerMask(v);
}

}  // namespace engine
