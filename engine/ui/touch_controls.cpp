/*
 * Turns finger events into virtual input: the stick writes axis values, the look area adds axis
 * deltas, and the on-screen button holds a named button or key. The stick and the button remember
 * which pointers pressed them and ignore moves or lifts from others. Their release calls return
 * the input to neutral, so they also run when a control is disabled.
 */
#include "engine/ui/touch_controls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/platform/key_code.h"

namespace engine {
namespace {
bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

bool touchControlsShown() { return InputSystem::instance().lastInputKind() == InputKind::Touch; }

bool isTouchControl(const GameObject* go) {
  if (!go) return false;
  auto* s = go->GetComponent<OnScreenStick>();
  auto* b = go->GetComponent<OnScreenButton>();
  return (s && s->enabled()) || (b && b->enabled());
}

// ---- stick ----------------------------------------------------------------

Vec2 OnScreenStick::valueFor(Vec2 offset, float radius, float deadZone) {
  if (!finite(offset) || !(radius > 0)) return {};
  // The 0.95 cap keeps 1 - dz above zero for the division below.
  float dz = mathf::clamp(std::isfinite(deadZone) ? deadZone : 0.0f, 0.0f, 0.95f);
  Vec2 v = offset / radius;
  float m = v.length();
  if (m <= dz) return {};
  // Rescaled past the dead zone, so the first bit of push past it is small
  // rather than a jump to the dead zone's edge.
  float out = std::fmin(1.0f, (m - dz) / (1.0f - dz));
  // Keeps the direction and sets the length to out: a push of 0.5 with dead zone 0.12 gives 0.38 /
  // 0.88, about 0.43.
  return v * (out / m);
}

void OnScreenStick::pointerDown(int pointer, Vec2 screenPos) {
  // The first finger keeps the stick; a second one is ignored until release.
  if (active() || !finite(screenPos)) return;
  pointer_ = pointer;
  centre_ = knob_ = screenPos;
  write({});
}

void OnScreenStick::pointerMove(int pointer, Vec2 screenPos, float scale) {
  if (pointer != pointer_ || !finite(screenPos) || !(scale > 0)) return;
  Vec2 d = screenPos - centre_;
  float r = radius > 0 ? radius * scale : 1.0f;
  float len = d.length();
  // Past the rim the knob stays on the circle in the thumb's direction, while the centre does not
  // move.
  knob_ = len > r ? centre_ + d * (r / len) : screenPos;
  write(valueFor({d.x / scale, -d.y / scale}, radius, deadZone));
}

void OnScreenStick::release() {
  bool was = active();
  pointer_ = -1;
  knob_ = centre_;
  // An idle, centred stick writes nothing, so disabling it does not overwrite the axes.
  if (was || value_.x != 0 || value_.y != 0) write({});
}

void OnScreenStick::write(Vec2 v) {
  value_ = v;
  if (!horizontalAxis.empty()) Input::setVirtualAxis(horizontalAxis, v.x);
  if (!verticalAxis.empty()) Input::setVirtualAxis(verticalAxis, v.y);
}

// ---- look area ------------------------------------------------------------

void LookArea::drag(Vec2 screenDelta, float scale) {
  if (!finite(screenDelta) || !(scale > 0)) return;
  float s = std::isfinite(sensitivity) ? std::fmax(0.0f, sensitivity) : 0.0f;
  // Screen y grows downward; dragging up looks up (a positive Mouse Y).
  if (!horizontalAxis.empty()) Input::addVirtualAxisDelta(horizontalAxis, screenDelta.x / scale * s);
  if (!verticalAxis.empty()) Input::addVirtualAxisDelta(verticalAxis, -screenDelta.y / scale * s);
}

// ---- button ---------------------------------------------------------------

void OnScreenButton::press(int pointer) {
  // A repeated press by the same pointer must not flip the toggle twice.
  if (std::find(pointers_.begin(), pointers_.end(), pointer) != pointers_.end()) return;
  pointers_.push_back(pointer);
  if (toggle) {
    on_ = !on_;
    apply(on_);
  } else {
    apply(true);
  }
}

void OnScreenButton::releasePointer(int pointer) {
  auto it = std::find(pointers_.begin(), pointers_.end(), pointer);
  if (it == pointers_.end()) return;
  pointers_.erase(it);
  // With two fingers down, the hold lasts until the second lifts. A toggle ignores lifts
  // altogether.
  if (!toggle && pointers_.empty()) apply(false);
}

void OnScreenButton::release() {
  pointers_.clear();
  // Cleared along with the hold, so the next press of a toggle switches it on.
  on_ = false;
  apply(false);
}

void OnScreenButton::apply(bool held) {
  // Passes on changes only, so repeated calls neither resend the state nor look the key up again.
  if (held == applied_) return;
  applied_ = held;
  if (!button.empty()) Input::setVirtualButton(button, held);
  if (!key.empty()) {
    KeyCode k = keyFromName(key);
    if (k != KeyCode::None) {
      Input::setVirtualKey(k, held);
    } else if (!warnedKey_) {
      warnedKey_ = true;
      Log::warning("OnScreenButton on '" + name() + "': key '" + key +
                   "' does not exist; use a key name like LeftShift, Space or E.");
    }
  }
}

// ---- show / hide ----------------------------------------------------------

void SetActiveSwitch::show() {
  if (GameObject* g = gameObject()) g->SetActive(true);
}
void SetActiveSwitch::hide() {
  if (GameObject* g = gameObject()) g->SetActive(false);
}
void SetActiveSwitch::toggle() {
  // Flips the object's own flag, not whether its parents let it show.
  if (GameObject* g = gameObject()) g->SetActive(!g->activeSelf());
}

}  // namespace engine
