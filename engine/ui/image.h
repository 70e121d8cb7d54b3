#pragma once
// An image: a colour, an optional sprite by name, an optional icon drawn
// over it, and a fill (progress bars, cool-down dials).

#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/ui_icons.h"

namespace engine {

enum class FillMethod : uint8_t { None, Horizontal, Radial360 };

class Image : public Component {
 public:
  Color color = Color::white();  // tint; the whole colour when there is no sprite
  std::string sprite;            // sprite name; empty draws a plain rect
  float fillAmount = 1;          // 0..1 of the fill; read through fill()
  FillMethod fillMethod = FillMethod::None;
  bool preserveAspect = false;
  UiIcon icon = UiIcon::None;  // drawn over the image in iconColor (on a button: inset, white)
  Color iconColor = Color::white();

  // The fill to draw: clamped to 0..1, 0 for a non-number.
  float fill() const { return fillAmount >= 0 ? (fillAmount <= 1 ? fillAmount : 1.0f) : 0.0f; }
};

class Panel : public Component {
 public:
  Color color{1, 1, 1, 0.39f};  // background colour
};

}  // namespace engine
