#pragma once
// What game code reads: named axes, buttons, keys and the mouse, as the
// mainstream engines spell them. Values change only when InputSystem
// samples, once at the start of each frame; Down and Up are true for
// exactly that one frame.
//
//   float v = Input::GetAxis("Vertical");          // -1..1, keys eased in and out
//   if (Input::GetButtonDown("Jump")) ...
//   bool run = Input::GetButton("Run");
//
// Axes: "Horizontal", "Vertical" (-1..1), "Mouse X", "Mouse Y" (look
// movement this frame). Buttons: "Jump", "Pick", "Scratch", "WaterFire", "Run".
// An unknown name reads as 0/false with one log line naming the known ones.
// While the game is paused (time scale 0) the named axes read 0 and the
// named buttons up; keys and the mouse still read (see InputSystem).
//
// Touch controls write through the virtual-control calls: an on-screen stick
// holds an axis value, a look area adds look deltas, buttons hold buttons.

#include <string_view>

#include "engine/core/math.h"
#include "engine/input/input_names.h"
#include "engine/platform/key_code.h"

namespace engine {

class Input {
 public:
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);  // no easing: -1, 0 or 1 for keys
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool GetMouseButton(int button);  // 0 left, 1 right, 2 middle
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  // Pixels from the bottom left of the window (the mainstream convention); z is 0.
  static Vec3 mousePosition();
  static bool anyKey();

  // Touch controls. Held until changed; values -1..1.
  static void setVirtualAxis(std::string_view name, float value);
  // Look areas: adds to "Mouse X"/"Mouse Y" for the next sampled frame.
  static void addVirtualAxisDelta(std::string_view name, float delta);
  static void setVirtualButton(std::string_view name, bool held);
  static void setVirtualKey(KeyCode key, bool held);

  // Nothing held, nothing sampled, no names warned about, the default bindings.
  static void resetForTests();
};

}  // namespace engine
