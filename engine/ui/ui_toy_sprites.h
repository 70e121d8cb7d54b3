#pragma once
// Picture sprites of toys, in one colour like the other procedural sprites
// (a pickup panel shows them tinted): "launcher" (a tube with a ball at its
// mouth), "water_gun" (a squirt gun with its tank and drops), "shock_gun"
// (a blaster with a bolt), "bow" (a bow with its arrow nocked) and
// "crossbow". Drawn inside the square that fits the rect.

#include <string_view>

#include "engine/core/math.h"

namespace engine {

class UiDrawList;

// False, drawing nothing, when `sprite` is not one of the names above.
bool drawToySprite(UiDrawList& out, std::string_view sprite, float x, float y, float w, float h, Color c);
bool isToySprite(std::string_view sprite);

}  // namespace engine
