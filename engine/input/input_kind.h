#pragma once
// Which kind of device the player touched last. The HUD shows its on-screen
// stick and buttons only while that is the touch screen, so a desktop player
// sees a clean screen and a phone player gets the controls at the first tap.
//
//   if (InputSystem::instance().lastInputKind() == InputKind::Touch) ...
//
// A run starts at None (nothing touched yet: the controls stay hidden until
// a finger lands). Scripted input is no device and leaves it as it is.

#include <cstdint>

namespace engine {

enum class InputKind : uint8_t { None, Keyboard, Mouse, Gamepad, Touch };

// "touch" for InputKind::Touch: the trace's and the console's spelling.
const char* inputKindName(InputKind kind);

}  // namespace engine
