#pragma once
// Engine-typed input and window events. The window translates the
// platform's events into these; tests and replays build them directly.

#include <cstdint>
#include <string>

// KeyCode and MouseButton live beside the window: one set of key names for
// the window, the input system, scripts and the console.
#include "engine/platform/key_code.h"

namespace engine {

enum class GamepadButton : uint8_t {
  South,
  East,
  West,
  North,  // A, B, X, Y on the common layout
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  Other
};

enum class GamepadAxis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Other };

struct WindowEvent {
  enum class Type : uint8_t {
    Quit,
    Resized,  ///< width/height: new drawable size, pixels
    FocusLost,
    FocusGained,
    KeyDown,            ///< key, repeat
    KeyUp,              ///< key
    TextInput,          ///< text (UTF-8)
    MouseMove,          ///< x/y pixels from the top left; dx/dy pixels moved
    MouseDown,          ///< button, x/y
    MouseUp,            ///< button, x/y
    MouseWheel,         ///< dx/dy notches, +y away from the user
    FingerDown,         ///< fingerId, x/y normalised 0..1 from the top left
    FingerMove,         ///< fingerId, x/y, dx/dy normalised
    FingerUp,           ///< fingerId, x/y
    GamepadAdded,       ///< gamepadId
    GamepadRemoved,     ///< gamepadId
    GamepadButtonDown,  ///< gamepadId, gamepadButton
    GamepadButtonUp,    ///< gamepadId, gamepadButton
    GamepadAxisMoved,   ///< gamepadId, gamepadAxis, axisValue
  };

  Type type = Type::Quit;
  KeyCode key = KeyCode::None;
  bool repeat = false;  ///< key held down and auto-repeating
  std::string text;
  int width = 0, height = 0;  ///< pixels
  float x = 0, y = 0;         ///< pixels (mouse) or 0..1 (finger)
  float dx = 0, dy = 0;
  MouseButton button = MouseButton::Left;
  int64_t fingerId = 0;
  int gamepadId = 0;  ///< stable while the pad stays connected
  GamepadButton gamepadButton = GamepadButton::Other;
  GamepadAxis gamepadAxis = GamepadAxis::Other;
  float axisValue = 0;  ///< sticks -1..1 (+y down), triggers 0..1

  // Builders for tests and scripted input.
  static WindowEvent keyDown(KeyCode k);
  static WindowEvent keyUp(KeyCode k);
  static WindowEvent mouseMove(float x, float y, float dx = 0, float dy = 0);
  static WindowEvent mouseDown(MouseButton b, float x, float y);
  static WindowEvent mouseUp(MouseButton b, float x, float y);
  static WindowEvent finger(Type t, int64_t id, float x, float y);
  static WindowEvent resized(int width, int height);
};

// Key names for logs, traces and scripts: keyName()/keyFromName() in engine/platform/key_code.h.

}  // namespace engine
