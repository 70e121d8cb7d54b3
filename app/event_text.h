#pragma once
// Window events as the words of a script's `ev` step, for recordings and
// hand-written scripts that need the raw devices (mouse look, a click at a
// pixel, fingers, gamepad sticks):
//
//   keydown KEY [repeat]      keyup KEY             text TEXT (percent-encoded)
//   mousemove X Y DX DY       mousedown BUTTON X Y  mouseup BUTTON X Y
//   wheel DX DY               (pixels from the top left; BUTTON Left, Middle, Right, X1, X2)
//   fingerdown ID X Y         fingermove ID X Y DX DY   fingerup ID X Y   (X, Y 0..1)
//   padadded ID   padremoved ID   paddown ID BUTTON   padup ID BUTTON   padaxis ID AXIS VALUE
//   resized W H               focuslost             focusgained
//
// Numbers are written so that reading them back gives the same float.

#include <string>
#include <string_view>

#include "engine/platform/window_event.h"

namespace app {

// The words of `e`; empty for an event no script carries (Quit).
std::string formatWindowEvent(const engine::WindowEvent& e);
// False with `error` (without a line number) when the words are not an event.
bool parseWindowEvent(std::string_view words, engine::WindowEvent* e, std::string* error);

// Bytes as printable words: every byte outside the letters, digits and
// `-._~:/,{}[]` becomes %XX, so a value never holds a space, a quote or a `#`.
std::string percentEncode(std::string_view bytes);
bool percentDecode(std::string_view text, std::string* bytes);

// Shortest text that reads back as the same float.
std::string floatText(float v);

}  // namespace app
