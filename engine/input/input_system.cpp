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
  if (gamepad_.sampleRun()) f.keys[ix(KeyCode::LeftShift)] = true;
  if (gamepad_.samplePause()) f.keys[ix(KeyCode::Escape)] = true;
  for (size_t m = 0; m < kMouseButtonCount; ++m)
    f.mouse[m] = keyboardMouse_.sampleMouse(static_cast<MouseButton>(m));
  f.mousePosition = keyboardMouse_.mousePosition();

  auto key = [&f](KeyCode k) { return f.keys[ix(k)]; };
  bool leftMouse = f.mouse[static_cast<size_t>(MouseButton::Left)];
  bool rightMouse = f.mouse[static_cast<size_t>(MouseButton::Right)];
  std::array<bool, kButtonCount> fromKeys{};
  fromKeys[ix(InputButton::Jump)] = key(KeyCode::Space);
  fromKeys[ix(InputButton::Pick)] = key(KeyCode::E) || leftMouse;
  fromKeys[ix(InputButton::Scratch)] = key(KeyCode::Q);
  fromKeys[ix(InputButton::WaterFire)] = key(KeyCode::F) || rightMouse;
  const bool paused = gameplayPaused();
  const bool resumed = pausedLastSample_ && !paused;
  pausedLastSample_ = paused;
  for (size_t b = 0; b < kButtonCount; ++b) {
    bool s = script_.sampleButton(static_cast<InputButton>(b));
    bool v = virtual_.sampleButton(static_cast<InputButton>(b));
    bool p = gamepad_.sampleButton(static_cast<InputButton>(b));
    bool held = fromKeys[b] || s || v || p;
    // Held at any time during the pause: up until let go, so no Down on resume.
    if (paused && held) heldSincePause_[b] = true;
    if (!held) heldSincePause_[b] = false;
    f.buttons[b] = held && !heldSincePause_[b];
  }

  std::array<float, kAxisCount> keyAxes{};
  keyAxes[ix(InputAxis::Horizontal)] = static_cast<float>((key(KeyCode::D) || key(KeyCode::RightArrow)) -
                                                          (key(KeyCode::A) || key(KeyCode::LeftArrow)));
  keyAxes[ix(InputAxis::Vertical)] = static_cast<float>((key(KeyCode::W) || key(KeyCode::UpArrow)) -
                                                        (key(KeyCode::S) || key(KeyCode::DownArrow)));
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
  screen_ = {1920, 1080};
  mouseSensitivity = 0.1f;
  keySensitivity = keyGravity = 3.0f;
  gamepadLookSpeed = 50.0f;
}

}  // namespace engine
