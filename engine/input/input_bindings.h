#pragma once
// Which key and which gamepad button drive each of the game's actions. The
// InputSystem maps through one live table (InputSystem::bindings()); the
// settings panel rebinds it and the game keeps it in the settings store.
//
//   InputBindings& b = InputSystem::instance().bindings();
//   InputAction other = b.bindKey(InputAction::Pick, KeyCode::R);  // R was on `other`, which now has E
//
// A key or button is on at most one action: binding one that another action
// holds swaps the two, so no action is ever left without a key.
//
// Fixed beside the table: Escape pauses (and cancels a rebinding), the back
// quote opens the console, the arrow keys also move and the left and right
// mouse buttons also Pick and WaterFire; the left stick moves and the right
// one looks, the D-pad moves the menu focus, South presses a menu button
// while no on-screen stick is in play, the right trigger also sprays, the
// left stick's click also runs. A fixed alternate gives way when the player
// binds its key or button to another action.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/platform/key_code.h"
#include "engine/platform/window_event.h"

namespace engine {

enum class InputAction : uint8_t {
  Forward,
  Back,
  Left,
  Right,
  Jump,
  Pick,
  Scratch,
  WaterFire,
  Run,
  Pause,
  Count
};
constexpr size_t kActionCount = static_cast<size_t>(InputAction::Count);
constexpr size_t kPadButtonCount = static_cast<size_t>(GamepadButton::Other);

// "Forward", "WaterFire": the spelling of logs and of the settings keys.
const char* actionName(InputAction action);
bool actionFromName(std::string_view name, InputAction* out);
// "South", "LeftShoulder"; "Other" out of range.
const char* gamepadButtonName(GamepadButton button);
// Exact spelling; false when unknown.
bool gamepadButtonFromName(std::string_view name, GamepadButton* out);

struct InputBindings {
  std::array<KeyCode, kActionCount> keys{};        // None: no key (Pause: Escape, fixed)
  std::array<GamepadButton, kActionCount> pads{};  // Other: no button (moving: the left stick)
  bool runToggle = false;                          // a Run press starts running, the next stops

  static InputBindings defaults();

  // Which actions have a key or a pad button the player may change.
  static bool keyRemappable(InputAction action);
  static bool padRemappable(InputAction action);
  // Whether a key or button may carry an action; `why` says why not.
  static bool keyAllowed(KeyCode key, const char** why = nullptr);
  static bool padAllowed(GamepadButton button, const char** why = nullptr);

  // The action bound to a key or button, the fixed alternates included;
  // InputAction::Count for none.
  InputAction actionForKey(KeyCode key) const;
  InputAction actionForPad(GamepadButton button) const;

  // Binds, swapping with the action that held the key or button: returns
  // that action, or Count when none did. A refused binding (not remappable,
  // not allowed) changes nothing and returns Count; check with the calls above.
  InputAction bindKey(InputAction action, KeyCode key);
  InputAction bindPad(InputAction action, GamepadButton button);

  bool operator==(const InputBindings&) const = default;
};

}  // namespace engine
