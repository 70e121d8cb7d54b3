#pragma once
// The HUD's icons, drawn as vectors so they stay sharp at every canvas
// scale: a house (home), a circular arrow (restart), two bars (pause) and
// the headphones. An Image names one in its `icon` field; on a Button the
// icon sits in white on the button's body.
//
//   {"type": "Image", "color": "#3d4a66", "icon": "restart"}

#include <cstdint>
#include <string_view>

#include "engine/core/math.h"

namespace engine {

class UiDrawList;

enum class UiIcon : uint8_t { None, Home, Restart, Pause, Headphones };

// Every icon but None, for tables of cases.
inline constexpr UiIcon kAllIcons[] = {UiIcon::Home, UiIcon::Restart, UiIcon::Pause, UiIcon::Headphones};

// The scene-file spelling: "home" for UiIcon::Home, "none" for None.
const char* iconName(UiIcon icon);

// Draws `icon` centred in the square that fits the rect (screen pixels),
// every stroke inside the rect. False, drawing nothing, for None or an
// empty rect.
bool drawIcon(UiDrawList& out, UiIcon icon, float x, float y, float w, float h, Color c);

}  // namespace engine
