#pragma once
// A widget's rectangle, placed by anchors inside its parent's rectangle, in
// reference pixels of the canvas (1920x1080 unless the canvas says
// otherwise). As in the mainstream engines, y grows upward: anchor (0, 0) is
// the parent's bottom-left corner and (1, 1) its top-right.
//
//   size     = (anchorMax - anchorMin) * parentSize + sizeDelta
//   pivotPos = parentMin + lerp(anchorMin, anchorMax, pivot) * parentSize + anchoredPosition
//   rectMin  = pivotPos - pivot * size
//
// Anchors together (min == max) give a fixed-size widget pinned to a point of
// the parent; anchors apart stretch it with the parent.

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// A rectangle with y up (canvas space) or y down (screen space), by context.
struct UiBox {
  float x = 0, y = 0;  // the corner with the smallest coordinates
  float width = 0, height = 0;
  bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool operator==(const UiBox&) const = default;
};

class UIRect : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};  // 0..1 of the parent's size, from its bottom left
  Vec2 anchorMax{0.5f, 0.5f};  // 0..1
  Vec2 pivot{0.5f, 0.5f};      // 0..1 of this rect's size: the point anchoredPosition places
  Vec2 anchoredPosition;       // reference pixels from the anchor point to the pivot, y up
  Vec2 sizeDelta{100, 100};    // reference pixels added to the anchors' span (the size when anchors meet)
  // The most of the player's UI scale this rect and all below it take: 0
  // follows it fully; 1 keeps the layout as authored (a full-screen menu
  // whose buttons already reach the screen's edges). 0 or >= 1.
  float maxUserScale = 0;

  // This rect inside a parent rect (both canvas space, y up).
  UiBox placeIn(const UiBox& parent) const;

  // Convenience set-ups.
  void stretchToParent() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
  }
};

}  // namespace engine
