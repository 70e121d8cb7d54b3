#pragma once
// Physical keys and mouse buttons, named as the mainstream engines name
// them. Letters follow the key position of a US layout, so WASD stays under
// the left hand on every layout.
//
// The window layer translates platform key events into these; scripts and
// the console name them with keyName()/keyFromName() ("LeftShift", "A", "F5").
// The settings store keeps rebound keys by these numbers: a new key goes in
// just before Count, never between others (a test pins the order).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

enum class KeyCode : uint8_t {
  None,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Alpha0,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  LeftArrow,
  RightArrow,
  UpArrow,
  DownArrow,
  Space,
  Escape,
  Return,
  BackQuote,
  Tab,
  Backspace,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  LeftAlt,
  RightAlt,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Count
};

enum class MouseButton : uint8_t { Left, Middle, Right, X1, X2 };

constexpr size_t kKeyCount = static_cast<size_t>(KeyCode::Count);
constexpr size_t kMouseButtonCount = 5;

// "LeftShift"; "None" for out-of-range values.
const char* keyName(KeyCode key);
// Inverse of keyName, case-insensitive; KeyCode::None when unknown.
KeyCode keyFromName(std::string_view name);

}  // namespace engine
