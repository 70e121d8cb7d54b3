#pragma once
// Where a widget is on screen. The renderer, hit-testing and the trace all
// ask here, so they agree.
//
// The rect chain runs from the widget up to its Canvas; an object without a
// UIRect on the way takes its parent's rect unchanged. A widget with no
// Canvas above it is laid out against a default 1920x1080 canvas (and a log
// line says to add one).

#include "engine/core/math.h"
#include "engine/ui/ui_rect.h"

namespace engine {

class Canvas;
class GameObject;

struct UiLayout {
  UiBox canvasBox;  // reference pixels, y up, origin at the canvas's bottom left
  UiBox screenBox;  // screen pixels, y down, origin at the screen's top left
  float scale = 1;  // screen pixels per reference pixel
  const Canvas* canvas = nullptr;
};

// Layout of `object`'s rect for a screen of `screen` pixels.
UiLayout layoutOf(const GameObject* object, Vec2 screen);
// Screen pixels (top-left origin) of `object`'s rect.
UiBox screenRect(const GameObject* object, Vec2 screen);

}  // namespace engine
