#include "engine/input/input_system.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/core/trace.h"

namespace engine {
namespace {
size_t ix(KeyCode k) { return static_cast<size_t>(k); }
size_t ix(InputAxis a) { return static_cast<size_t>(a); }
size_t ix(InputButton b) { return static_cast<size_t>(b); }

// The larger in magnitude wins, so a half-pushed stick does not weaken a key.
float strongest(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

float smoothKey(float current, float target, float sensitivity, float gravity, float dt) {
  if (target == 0.0f) return mathf::moveTowards(current, 0.0f, std::fmax(gravity, 0.0f) * dt);
  // Reversing snaps through zero at once, as the mainstream engines' "snap" does.
  if (current != 0.0f && (current > 0) != (target > 0)) current = 0.0f;
  return mathf::moveTowards(current, target, std::fmax(sensitivity, 0.0f) * dt);
}
}  // namespace

InputSystem& InputSystem::instance() {
  static InputSystem s;
  return s;
}

void InputSystem::beginFrame() { sample(Time::unscaledDeltaTime); }

void InputSystem::sample(float dt) {
  if (!(dt >= 0)) dt = 0;
  prev_ = cur_;
  InputFrame f;
  for (size_t k = 1; k < kKeyCount; ++k) {
    auto key = static_cast<KeyCode>(k);
    // Sample both: each latch must be consumed this frame.
    bool fromKeys = keyboardMouse_.sampleKey(key);
    bool fromScript = script_.sampleKey(key);
    bool fromTouch = virtual_.sampleKey(key);
    f.keys[k] = fromKeys || fromScript || fromTouch;
  }
  if (gamepad_.samplePause()) f.keys[ix(KeyCode::Escape)] = true;
  for (size_t m = 0; m < kMouseButtonCount; ++m)
    f.mouse[m] = keyboardMouse_.sampleMouse(static_cast<MouseButton>(m));
  f.mousePosition = keyboardMouse_.mousePosition();
  if (capturing() && capture_.device == CaptureDevice::Keyboard) {
    for (size_t k = 1; k < kKeyCount; ++k)
      if (f.keys[k] && !prev_.keys[k]) {
        capture_.key = static_cast<KeyCode>(k);
        capture_.state = capture_.key == KeyCode::Escape ? Capture::State::Cancelled : Capture::State::Key;
        swallowed_ = capture_.key;
        break;
      }
  } else if (capturing() && f.keys[ix(KeyCode::Escape)] && !prev_.keys[ix(KeyCode::Escape)]) {
    capture_.state = Capture::State::Cancelled;
    swallowed_ = KeyCode::Escape;
  }
  // The answer to a capture does nothing else, not even Escape's pause, until it is let go.
  if (swallowed_ != KeyCode::None) {
    if (f.keys[ix(swallowed_)])
      f.keys[ix(swallowed_)] = false;
    else
      swallowed_ = KeyCode::None;
  }

  // Each held key drives the action it is bound to (a fixed alternate gives
  // way to a binding, so a rebound arrow key no longer moves).
  std::array<bool, kActionCount> act{};
  for (size_t k = 1; k < kKeyCount; ++k) {
    if (!f.keys[k]) continue;
    InputAction a = bindings_.actionForKey(static_cast<KeyCode>(k));
    if (a != InputAction::Count) act[static_cast<size_t>(a)] = true;
  }
  auto on = [&act](InputAction a) { return act[static_cast<size_t>(a)]; };
  bool leftMouse = f.mouse[static_cast<size_t>(MouseButton::Left)];
  bool rightMouse = f.mouse[static_cast<size_t>(MouseButton::Right)];
  std::array<bool, kButtonCount> fromKeys{};
  fromKeys[ix(InputButton::Jump)] = on(InputAction::Jump);
  fromKeys[ix(InputButton::Pick)] = on(InputAction::Pick) || leftMouse;
  fromKeys[ix(InputButton::Scratch)] = on(InputAction::Scratch);
  fromKeys[ix(InputButton::WaterFire)] = on(InputAction::WaterFire) || rightMouse;
  fromKeys[ix(InputButton::Run)] = on(InputAction::Run);
  const bool paused = gameplayPaused();
  const bool resumed = pausedLastSample_ && !paused;
  pausedLastSample_ = paused;
  for (size_t b = 0; b < kButtonCount; ++b) {
    bool s = script_.sampleButton(static_cast<InputButton>(b));
    bool v = virtual_.sampleButton(static_cast<InputButton>(b));
    bool p = gamepad_.sampleButton(static_cast<InputButton>(b));
    bool held = fromKeys[b] || s || v || p;
    if (b == ix(InputButton::Run) && bindings_.runToggle) {
      const bool pressed = fromKeys[b] || p;
      if (pressed && !runPressedBefore_) runToggled_ = !runToggled_;
      runPressedBefore_ = pressed;
      held = runToggled_ || s || v;
    }
    // Held at any time during the pause: up until let go, so no Down on resume.
    if (paused && held) heldSincePause_[b] = true;
    if (!held) heldSincePause_[b] = false;
    f.buttons[b] = held && !heldSincePause_[b];
  }

  std::array<float, kAxisCount> keyAxes{};
  keyAxes[ix(InputAxis::Horizontal)] = static_cast<float>(on(InputAction::Right) - on(InputAction::Left));
  keyAxes[ix(InputAxis::Vertical)] = static_cast<float>(on(InputAction::Forward) - on(InputAction::Back));
  Vec2 mouse = keyboardMouse_.takeMouseDelta();
  std::array<float, kAxisCount> pad{};
  pad[ix(InputAxis::Horizontal)] = gamepad_.moveStick().x;
  pad[ix(InputAxis::Vertical)] = gamepad_.moveStick().y;
  pad[ix(InputAxis::MouseX)] = gamepad_.lookStick().x * gamepadLookSpeed * dt;
  pad[ix(InputAxis::MouseY)] = gamepad_.lookStick().y * gamepadLookSpeed * dt;
  for (size_t a = 0; a < kAxisCount; ++a) {
    auto axis = static_cast<InputAxis>(a);
    float scripted = script_.axis(axis);
    float touch = virtual_.takeAxis(axis);
    if (isDeltaAxis(axis)) {
      // Screen y grows downward; looking up is a positive Mouse Y.
      float m = axis == InputAxis::MouseX ? mouse.x : -mouse.y;
      f.rawAxes[a] = f.axes[a] = m * mouseSensitivity + scripted + touch + pad[a];
      // The motion gathered since the last paused frame was made with the
      // pause panel up (the pointer on its way to Resume): not a look.
      if (resumed) f.rawAxes[a] = f.axes[a] = 0;
      continue;
    }
    smoothedKeys_[a] = smoothKey(smoothedKeys_[a], keyAxes[a], keySensitivity, keyGravity, dt);
    float others = strongest(strongest(scripted, touch), pad[a]);
    f.rawAxes[a] = mathf::clamp(strongest(keyAxes[a], others), -1, 1);
    f.axes[a] = mathf::clamp(strongest(smoothedKeys_[a], others), -1, 1);
  }
  // The sources were still drained above: look motion made during the pause
  // is dropped, not turned into a jump of the camera on resume.
  if (paused) f.axes = f.rawAxes = {};
  cur_ = f;
}

bool InputSystem::gameplayPaused() { return !(Time::timeScale > 0); }

void InputSystem::focusLost() {
  keyboardMouse_.releaseAll();
  virtual_.releaseAll();
  gamepad_.releaseAll();
  runToggled_ = runPressedBefore_ = false;
}

void InputSystem::setBindings(const InputBindings& b) {
  if (b == bindings_) return;
  bindings_ = b;
  focusLost();
}

void InputSystem::beginCapture(CaptureDevice device) {
  capture_ = Capture();
  capture_.state = Capture::State::Waiting;
  capture_.device = device;
}

void InputSystem::capturePad(GamepadButton button) {
  if (!capturingPad()) return;
  capture_.pad = button;
  capture_.state = button == GamepadButton::Back ? Capture::State::Cancelled : Capture::State::Pad;
}

InputSystem::Capture InputSystem::takeCapture() {
  Capture c = capture_;
  if (c.state != Capture::State::Waiting) capture_ = Capture();
  return c;
}

const char* inputKindName(InputKind kind) {
  switch (kind) {
    case InputKind::Keyboard:
      return "keyboard";
    case InputKind::Mouse:
      return "mouse";
    case InputKind::Gamepad:
      return "gamepad";
    case InputKind::Touch:
      return "touch";
    case InputKind::None:
      break;
  }
  return "none";
}

void InputSystem::noteInput(InputKind kind) {
  if (kind == lastKind_ || kind == InputKind::None) return;
  lastKind_ = kind;
  Trace::record("input_kind", {{"kind", std::string(inputKindName(kind))}});
}

void InputSystem::setScreenSize(int width, int height) {
  if (width > 0 && height > 0) screen_ = {static_cast<float>(width), static_cast<float>(height)};
}

void InputSystem::reset() {
  keyboardMouse_ = KeyboardMouseSource();
  script_.clear();
  virtual_.releaseAll();
  gamepad_.releaseAll();
  cur_ = prev_ = InputFrame();
  smoothedKeys_ = {};
  heldSincePause_ = {};
  pausedLastSample_ = false;
  lastKind_ = InputKind::None;
  capture_ = Capture();
  swallowed_ = KeyCode::None;
  runToggled_ = runPressedBefore_ = false;
  screen_ = {1920, 1080};
  mouseSensitivity = 0.1f;
  keySensitivity = keyGravity = 3.0f;
  gamepadLookSpeed = 50.0f;
}

}  // namespace engine
