/*
 * Stores what devices, scripts and on-screen controls report between frames, until
 * InputSystem::sample reads it back. Setters ignore out-of-range enum values and turn non-finite
 * numbers into 0. Held states go through a Latch, whose press is consumed by sampling, while
 * gathered motion is emptied by the take calls. Presses and motion from the keyboard, mouse and
 * gamepad also update InputSystem's last device at once; script and virtual setters leave it
 * alone.
 */
#include "engine/input/input_sources.h"

#include <cmath>

#include "engine/input/input_system.h"

namespace engine {
namespace {
size_t ix(InputAxis a) { return static_cast<size_t>(a); }
size_t ix(InputButton b) { return static_cast<size_t>(b); }
bool validAxis(InputAxis a) { return ix(a) < kAxisCount; }
bool validButton(InputButton b) { return ix(b) < kButtonCount; }
// Non-finite values from a broken device or script read as centred.
float sane(float v) { return std::isfinite(v) ? v : 0.0f; }
void noted(InputKind kind) { InputSystem::instance().noteInput(kind); }
}  // namespace

// ---- keyboard and mouse ---------------------------------------------------

void KeyboardMouseSource::keyDown(KeyCode key) {
  if (index(key) >= kKeyCount || key == KeyCode::None) return;
  // An auto-repeat finds the latch already held, so it adds no second press.
  keys_[index(key)].set(true);
  noted(InputKind::Keyboard);
}
void KeyboardMouseSource::keyUp(KeyCode key) {
  if (index(key) < kKeyCount) keys_[index(key)].set(false);
}
void KeyboardMouseSource::mouseButton(MouseButton button, bool down) {
  auto i = static_cast<size_t>(button);
  if (i >= kMouseButtonCount) return;
  mouse_[i].set(down);
  if (down) noted(InputKind::Mouse);
}
void KeyboardMouseSource::mouseMoved(Vec2 position, Vec2 delta) {
  position_ = {sane(position.x), sane(position.y)};
  Vec2 d{sane(delta.x), sane(delta.y)};
  // Several moves can arrive before one sample, so they add up: 3 and then 4 pixels read as 7.
  delta_ = delta_ + d;
  if (d.x != 0 || d.y != 0) noted(InputKind::Mouse);
}
// Unlike set(false), release() also drops a press not yet sampled. The pointer position is kept.
void KeyboardMouseSource::releaseAll() {
  for (auto& k : keys_) k.release();
  for (auto& m : mouse_) m.release();
  delta_ = {};
}
bool KeyboardMouseSource::sampleMouse(MouseButton b) {
  auto i = static_cast<size_t>(b);
  return i < kMouseButtonCount && mouse_[i].sample();
}
Vec2 KeyboardMouseSource::takeMouseDelta() {
  Vec2 d = delta_;
  delta_ = {};
  return d;
}

// ---- script ---------------------------------------------------------------

void ScriptSource::setAxis(InputAxis axis, float value) {
  if (!validAxis(axis)) return;
  float v = sane(value);
  // A look axis keeps 5 as 5, being movement; Horizontal stores it as 1.
  axes_[ix(axis)] = isDeltaAxis(axis) ? v : std::fmax(-1.0f, std::fmin(1.0f, v));
}
void ScriptSource::pressButton(InputButton button) {
  if (validButton(button)) buttons_[ix(button)].tap();
}
void ScriptSource::holdButton(InputButton button, bool held) {
  if (validButton(button)) buttons_[ix(button)].set(held);
}
void ScriptSource::holdKey(KeyCode key, bool held) {
  auto i = static_cast<size_t>(key);
  if (i < kKeyCount && key != KeyCode::None) keys_[i].set(held);
}
bool ScriptSource::sampleKey(KeyCode key) {
  auto i = static_cast<size_t>(key);
  return i < kKeyCount && keys_[i].sample();
}
void ScriptSource::clear() { *this = ScriptSource(); }

// ---- virtual controls -----------------------------------------------------

void VirtualSource::setAxis(InputAxis axis, float value) {
  if (!validAxis(axis)) return;
  // Look axes are clamped here too, unlike in ScriptSource; larger motion goes through
  // addAxisDelta.
  axes_[ix(axis)] = std::fmax(-1.0f, std::fmin(1.0f, sane(value)));
}
void VirtualSource::addAxisDelta(InputAxis axis, float delta) {
  if (validAxis(axis)) deltas_[ix(axis)] += sane(delta);
}
void VirtualSource::setButton(InputButton button, bool held) {
  if (validButton(button)) buttons_[ix(button)].set(held);
}
void VirtualSource::setKey(KeyCode key, bool held) {
  auto i = static_cast<size_t>(key);
  if (i < kKeyCount && key != KeyCode::None) keys_[i].set(held);
}
bool VirtualSource::sampleKey(KeyCode key) {
  auto i = static_cast<size_t>(key);
  return i < kKeyCount && keys_[i].sample();
}
void VirtualSource::releaseAll() { *this = VirtualSource(); }

float VirtualSource::takeAxis(InputAxis a) {
  if (!validAxis(a)) return 0;
  // The held part survives the call and the summed part does not: 0.5 held plus deltas 0.2 and 0.1
  // gives 0.8, then 0.5.
  float v = axes_[ix(a)] + deltas_[ix(a)];
  deltas_[ix(a)] = 0;
  return v;
}

// ---- gamepad --------------------------------------------------------------

namespace {
// Rescaled past the dead zone so a push starts from zero, clamped to the unit circle.
Vec2 padStick(Vec2 v) {
  v = {sane(v.x), sane(v.y)};
  float m = v.length();
  // This exit also keeps a zero length out of the division below.
  if (m <= GamepadSource::kDeadZone) return {};
  // A push of (0.575, 0) gives 0.425 / 0.85, so (0.5, 0); a corner push of (1, 1) comes out near
  // (0.71, 0.71).
  float out = std::fmin(1.0f, (m - GamepadSource::kDeadZone) / (1.0f - GamepadSource::kDeadZone));
  return v * (out / m);
}
}  // namespace

void GamepadSource::setButton(InputButton button, bool held) {
  if (!validButton(button)) return;
  buttons_[ix(button)].set(held);
  if (held) noted(InputKind::Gamepad);
}
// A stick resting inside its dead zone is no sign of the player.
void GamepadSource::setMoveStick(Vec2 v) {
  move_ = padStick(v);
  if (move_.x != 0 || move_.y != 0) noted(InputKind::Gamepad);
}
void GamepadSource::setLookStick(Vec2 v) {
  look_ = padStick(v);
  if (look_.x != 0 || look_.y != 0) noted(InputKind::Gamepad);
}
void GamepadSource::setPause(bool held) {
  // Pause has no InputButton, so it needs its own latch, which the sample merges into the Escape
  // key.
  pause_.set(held);
  if (held) noted(InputKind::Gamepad);
}
// Sticks hold their last report, so without this reset a pushed stick would keep steering after
// focus is lost.
void GamepadSource::releaseAll() { *this = GamepadSource(); }

}  // namespace engine
