/*
 * Finds the pivot's point between the anchors first, then steps back by the pivot's share of the
 * size, so resizing a widget leaves its pivot in place.
 */
#include "engine/ui/ui_rect.h"

namespace engine {

UiBox UIRect::placeIn(const UiBox& p) const {
  float ax0 = p.x + anchorMin.x * p.width, ax1 = p.x + anchorMax.x * p.width;
  float ay0 = p.y + anchorMin.y * p.height, ay1 = p.y + anchorMax.y * p.height;
  float w = (ax1 - ax0) + sizeDelta.x;
  float h = (ay1 - ay0) + sizeDelta.y;
  float px = ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x;
  float py = ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y;
  return {px - pivot.x * w, py - pivot.y * h, w, h};
}

}  // namespace engine
