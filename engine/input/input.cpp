/*
 * Answers the game's input queries from the two frames InputSystem keeps, the current and the
 * previous one. A name is first turned into an enum index; an unknown one is logged once and reads
 * as zero or false. Down and Up compare the same slot in both frames. The virtual setters don't
 * touch those frames: they write to InputSystem's virtual controls.
 */
#include "engine/input/input.h"

#include <set>
#include <string>

#include "engine/core/log.h"
#include "engine/input/input_system.h"

namespace engine {
namespace {
// Lives inside a function so that it is built on first use, whatever the start-up order of other
// statics.
std::set<std::string, std::less<>>& warned() {
  static std::set<std::string, std::less<>> s;
  return s;
}

void warnOnce(std::string_view kind, std::string_view name, const char* known) {
  // The kind is part of the key, so asking for an axis "Jump" and a button "Jumpp" or "Horizontal"
  // each gets its own line. A name polled every frame is logged only the first time.
  std::string key = std::string(kind) + ":" + std::string(name);
  if (!warned().insert(key).second) return;
  Log::warning("Input " + std::string(kind) + " '" + std::string(name) + "' does not exist; use one of " +
               known + ".");
}

// Kept by hand for the log text; the lookup itself is axisFromName(), so a new axis must be added
// here as well.
constexpr const char* kKnownAxes = "Horizontal, Vertical, Mouse X, Mouse Y";
constexpr const char* kKnownButtons = "Jump, Pick, Scratch, WaterFire, Run";

bool axis(std::string_view name, InputAxis* out) {
  if (axisFromName(name, out)) return true;
  warnOnce("axis", name, kKnownAxes);
  return false;
}
bool button(std::string_view name, InputButton* out) {
  if (buttonFromName(name, out)) return true;
  warnOnce("button", name, kKnownButtons);
  return false;
}

const InputFrame& cur() { return InputSystem::instance().current(); }
const InputFrame& prev() { return InputSystem::instance().previous(); }

// Maps a value past the table to slot 0, so the callers can index without a check of their own.
size_t keyIndex(KeyCode k) {
  auto i = static_cast<size_t>(k);
  return i < kKeyCount ? i : 0;  // slot 0 (None) is never held
}
// The mainstream numbering: 0 left, 1 right, 2 middle.
bool mouseIndex(int button, size_t* out) {
  // Writes the index only when it returns true; callers test the result before they read it.
  switch (button) {
    case 0:
      *out = static_cast<size_t>(MouseButton::Left);
      return true;
    case 1:
      *out = static_cast<size_t>(MouseButton::Right);
      return true;
    case 2:
      *out = static_cast<size_t>(MouseButton::Middle);
      return true;
    case 3:
      *out = static_cast<size_t>(MouseButton::X1);
      return true;
    case 4:
      *out = static_cast<size_t>(MouseButton::X2);
      return true;
    default:
      return false;
  }
}
}  // namespace

float Input::GetAxis(std::string_view name) {
  InputAxis a;
  // a has no value until axis() succeeds, so the frame may be indexed only in the true branch.
  return axis(name, &a) ? cur().axes[static_cast<size_t>(a)] : 0.0f;
}
float Input::GetAxisRaw(std::string_view name) {
  InputAxis a;
  return axis(name, &a) ? cur().rawAxes[static_cast<size_t>(a)] : 0.0f;
}
bool Input::GetButton(std::string_view name) {
  InputButton b;
  return button(name, &b) && cur().buttons[static_cast<size_t>(b)];
}
bool Input::GetButtonDown(std::string_view name) {
  InputButton b;
  // The && order matters: b is unset when the name is unknown. Held now and not in the frame
  // before counts as a press, so a button held for three frames reports it in the first alone.
  return button(name, &b) && cur().buttons[static_cast<size_t>(b)] && !prev().buttons[static_cast<size_t>(b)];
}
bool Input::GetButtonUp(std::string_view name) {
  InputButton b;
  return button(name, &b) && !cur().buttons[static_cast<size_t>(b)] && prev().buttons[static_cast<size_t>(b)];
}
bool Input::GetKey(KeyCode key) { return cur().keys[keyIndex(key)]; }
bool Input::GetKeyDown(KeyCode key) { return cur().keys[keyIndex(key)] && !prev().keys[keyIndex(key)]; }
bool Input::GetKeyUp(KeyCode key) { return !cur().keys[keyIndex(key)] && prev().keys[keyIndex(key)]; }
bool Input::GetMouseButton(int b) {
  size_t i;
  return mouseIndex(b, &i) && cur().mouse[i];
}
bool Input::GetMouseButtonDown(int b) {
  size_t i;
  return mouseIndex(b, &i) && cur().mouse[i] && !prev().mouse[i];
}
bool Input::GetMouseButtonUp(int b) {
  size_t i;
  return mouseIndex(b, &i) && !cur().mouse[i] && prev().mouse[i];
}
Vec3 Input::mousePosition() {
  Vec2 p = cur().mousePosition;
  // The stored y counts down from the top. In a window 720 high, a stored y of 700 becomes 20.
  return {p.x, InputSystem::instance().screenSize().y - p.y, 0};
}
bool Input::anyKey() {
  // Mouse buttons count as keys here; axes and named buttons are not looked at.
  for (bool k : cur().keys)
    if (k) return true;
  for (bool m : cur().mouse)
    if (m) return true;
  return false;
}

void Input::setVirtualAxis(std::string_view name, float value) {
  InputAxis a;
  // With an unknown name nothing is written, and the warning is the same one the getters give.
  if (axis(name, &a)) InputSystem::instance().virtualControls().setAxis(a, value);
}
void Input::addVirtualAxisDelta(std::string_view name, float delta) {
  InputAxis a;
  if (axis(name, &a)) InputSystem::instance().virtualControls().addAxisDelta(a, delta);
}
void Input::setVirtualButton(std::string_view name, bool held) {
  InputButton b;
  if (button(name, &b)) InputSystem::instance().virtualControls().setButton(b, held);
}

void Input::setVirtualKey(KeyCode key, bool held) {
  InputSystem::instance().virtualControls().setKey(key, held);
}

void Input::resetForTests() {
  InputSystem::instance().reset();
  InputSystem::instance().setBindings(InputBindings::defaults());
  // Without this, a name warned about in one test would stay silent in the next.
  warned().clear();
}

}  // namespace engine
