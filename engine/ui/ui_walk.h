#pragma once
// Walks the shown widgets of every active canvas in draw order: canvases by
// sortingOrder (ties in creation order), each in hierarchy order. Drawing,
// hit-testing (backwards: topmost first) and the rect trace share it, so
// they agree on what is where. Internal to engine/ui.

#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/ui_rect.h"

namespace engine {

class GameObject;

struct UiNode {
  GameObject* go = nullptr;
  UiBox box;        // screen pixels, top-left origin
  float scale = 1;  // screen pixels per reference pixel
};

// `enter` returns false to skip the node's children; `leave` runs after them.
// An off-screen indicator carries its subtree to its placement, and hides it
// while its target is on screen; a world pop carries its subtree to its
// point of the world, risen as far as it has climbed, and drops it behind
// the camera. Touch controls are left out while they are not shown
// (touchControlsShown) unless `withHiddenTouchControls`.
void walkUi(Vec2 screen, const std::function<bool(const UiNode&)>& enter,
            const std::function<void(const UiNode&)>& leave = {}, bool withHiddenTouchControls = false);
std::vector<UiNode> flattenUi(Vec2 screen, bool withHiddenTouchControls = false);

}  // namespace engine
