#pragma once
// Samples every input source once a frame, at the very start of the frame
// (World step 1), so that Down and Up states last exactly one frame and all
// of a frame's code sees the same input.
//
// The app adds the one instance to the World:
//   World::get().addSystem(&InputSystem::instance());
// and the window layer forwards events to keyboardMouse() and calls
// focusLost() when the window loses focus.
//
// Keyboard map: the bindings table (input_bindings.h; by default WASD or the
// arrows drive Horizontal/Vertical, Space is Jump, E or the left mouse
// button Pick, Q Scratch, F or the right mouse button WaterFire, Left Shift
// Run); mouse motion drives Mouse X/Y. Scripted keys go through the same
// map. Sources combine per axis by the largest magnitude (look axes add up)
// and per button by "any held". The gamepad source arrives already mapped
// (engine/ui does that, through the same table); its right stick turns into
// a look delta of gamepadLookSpeed per second at full push, its pause button
// holds Escape.
//
// With runToggle set, a press of the Run key or pad button starts running
// and the next one stops; the touch Run button and scripted Run buttons are
// already held as they should read, so they pass as they are.
//
// Rebinding: beginCapture() makes the next key press (or, for the gamepad,
// the next button the UI layer hands to capturePad()) the answer of
// takeCapture() instead; Escape, or the pad's Back button, cancels.
//
// Paused (Time::timeScale 0): the named axes read 0 and the named buttons
// read up, so nothing behind the pause panel moves, whichever component
// reads them. Key states, mouse buttons and the pointer still read: the
// pause key must reach whoever resumes, and the UI hit-tests its own
// pointers. A button held at any moment of the pause stays up afterwards
// until it is let go, so resuming never fires a GetButtonDown; the look
// axes read 0 on the first frame after a pause too, as the motion gathered
// for it was made while the panel was up.

#include <array>

#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/input/input_bindings.h"
#include "engine/input/input_kind.h"
#include "engine/input/input_names.h"
#include "engine/input/input_sources.h"
#include "engine/platform/key_code.h"

namespace engine {

// One sampled frame of input.
struct InputFrame {
  std::array<bool, kKeyCount> keys{};
  std::array<bool, kMouseButtonCount> mouse{};
  std::array<bool, kButtonCount> buttons{};
  std::array<float, kAxisCount> axes{};     // smoothed for keys (GetAxis)
  std::array<float, kAxisCount> rawAxes{};  // as given (GetAxisRaw)
  Vec2 mousePosition;                       // pixels from the top left
};

class InputSystem : public System {
 public:
  static InputSystem& instance();

  int order() const override { return -1000; }  // before every other system
  void beginFrame() override;
  // Takes one sample; `dt` (real seconds) drives the key smoothing of GetAxis.
  void sample(float dt);

  KeyboardMouseSource& keyboardMouse() { return keyboardMouse_; }
  ScriptSource& script() { return script_; }
  VirtualSource& virtualControls() { return virtual_; }
  GamepadSource& gamepad() { return gamepad_; }

  // The window lost focus: every held key, mouse button and touch control is
  // let go now, so nothing sticks down when the player comes back.
  void focusLost();
  // Drawable size in pixels; mousePosition's bottom-left origin needs the height.
  void setScreenSize(int width, int height);
  Vec2 screenSize() const { return screen_; }

  // The device the player used last, noted as its events arrive (not at the
  // sample), so a finger's first touch already finds the touch controls.
  // A change goes to the trace as "input_kind" {kind}.
  InputKind lastInputKind() const { return lastKind_; }
  void noteInput(InputKind kind);

  const InputFrame& current() const { return cur_; }
  const InputFrame& previous() const { return prev_; }

  InputBindings& bindings() { return bindings_; }
  const InputBindings& bindings() const { return bindings_; }
  // Replaces the table; everything held is let go, so no action keeps a key it lost.
  void setBindings(const InputBindings& b);

  enum class CaptureDevice : uint8_t { Keyboard, Gamepad };
  struct Capture {
    enum class State : uint8_t { Idle, Waiting, Cancelled, Key, Pad };
    State state = State::Idle;
    CaptureDevice device = CaptureDevice::Keyboard;
    KeyCode key = KeyCode::None;
    GamepadButton pad = GamepadButton::Other;
  };
  void beginCapture(CaptureDevice device);
  void cancelCapture() { capture_ = Capture(); }
  bool capturing() const { return capture_.state == Capture::State::Waiting; }
  bool capturingPad() const { return capturing() && capture_.device == CaptureDevice::Gamepad; }
  // The gamepad's side of a capture (the UI layer calls it with each button down).
  void capturePad(GamepadButton button);
  // The capture as it stands; a finished one (cancelled or answered) goes back to Idle.
  Capture takeCapture();

  // Everything back to nothing held (tests, scene restarts in tests). The
  // bindings are the player's and stay (Input::resetForTests restores them).
  void reset();

  // True while the time scale is 0 (or below, or not a number, as the World reads it).
  static bool gameplayPaused();

  float mouseSensitivity = 0.1f;   // axis units per pixel of mouse motion
  float keySensitivity = 3.0f;     // units per second a key axis moves toward its target, > 0
  float keyGravity = 3.0f;         // units per second a released key axis falls back to 0, > 0
  float gamepadLookSpeed = 50.0f;  // look axis units per second at full right-stick push

 private:
  InputSystem() = default;
  KeyboardMouseSource keyboardMouse_;
  ScriptSource script_;
  VirtualSource virtual_;
  GamepadSource gamepad_;
  InputFrame cur_, prev_;
  std::array<float, kAxisCount> smoothedKeys_{};
  std::array<bool, kButtonCount> heldSincePause_{};  // held during a pause, not let go since
  bool pausedLastSample_ = false;
  Vec2 screen_{1920, 1080};
  InputKind lastKind_ = InputKind::None;
  InputBindings bindings_ = InputBindings::defaults();
  Capture capture_;
  KeyCode swallowed_ = KeyCode::None;  // answered a capture; reads up until let go
  bool runToggled_ = false;            // toggle mode: running since the last press
  bool runPressedBefore_ = false;      // the key or pad Run was held at the last sample
};

}  // namespace engine
