/*
 * Turns window events into presses on widgets and into gamepad state, and steps the UI's effects
 * each frame. A pointer that goes down on a widget gets a capture in captures_, and its later
 * moves and its up go to that widget wherever the pointer is. When a capture ends, releaseCapture
 * lets go of the on-screen button or stick it held. Gamepad buttons either move and click a
 * focused button or hold game actions. beginFrame drops captures whose widget has gone and
 * advances bursts and pops; endFrame places indicators and pops, then records changed rects.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/input/gamepad.h"
#include "engine/input/input_system.h"
#include "engine/platform/window_event.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_effects.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_walk.h"

namespace engine {
namespace {
// Finger ids restart at 1, both in reset() and when fingerDown wraps, so none equals the mouse's.
constexpr int kMouse = 0;
constexpr float kTriggerHeld = 0.5f;  // 0..1 of trigger travel that counts as pulled

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

template <class T>
T* enabledOn(const GameObject* go) {
  T* c = go ? go->GetComponent<T>() : nullptr;
  return c && c->enabled() ? c : nullptr;
}

// Only the x of the pointer counts. A slider with no width on screen keeps its value.
void setSliderFrom(Slider* s, const UiLayout& l, Vec2 px) {
  if (!s || !s->interactable || !(l.screenBox.width > 0)) return;
  s->setNormalizedValue(sliderValueAt(l.screenBox, l.scale, px.x));
}
}  // namespace

UiSystem& UiSystem::instance() {
  static UiSystem s;
  return s;
}

// ---- pointers -------------------------------------------------------------

bool UiSystem::hitTest(int pointer, Vec2 px, Capture* out) const {
  return hitTest(pointer, px, flattenUi(screen_), out);
}

// Runs from the back of the list, so a later node wins over the earlier ones it overlaps. The
// order of the checks decides when an object has several components: a Button that is also a Panel
// is a button. A Button that is enabled but not interactable still takes the pointer, so nothing
// beneath it is pressed. A stick already in use turns into Block: a second finger is swallowed and
// cannot take the stick over. `out` is written only on a hit.
bool UiSystem::hitTest(int pointer, Vec2 px, const std::vector<UiNode>& nodes, Capture* out) const {
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    GameObject* go = it->go;
    if (!it->box.contains(px)) continue;
    Capture c;
    c.widget = go;
    c.last = px;
    if (enabledOn<Button>(go) || enabledOn<OnScreenButton>(go))
      c.kind = Kind::Button;
    else if (enabledOn<Slider>(go))
      c.kind = Kind::Slider;
    else if (auto* stick = enabledOn<OnScreenStick>(go))
      c.kind = stick->active() ? Kind::Block : Kind::Stick;
    else if (enabledOn<LookArea>(go) && !(pointer == kMouse && pointerLocked_))
      c.kind = Kind::Look;
    else if (enabledOn<Panel>(go))
      c.kind = Kind::Block;
    else
      continue;  // texts and plain images let pointers through
    *out = c;
    return true;
  }
  return false;
}

bool UiSystem::pointerDown(int pointer, Vec2 px) {
  if (!finite(px)) return false;
  if (auto it = captures_.find(pointer); it != captures_.end()) {
    // A down without its up (a lost event): the old press ends without a click.
    Capture old = it->second;
    // Copied and erased before the release, so the map no longer holds this press while the widget
    // is being told.
    captures_.erase(it);
    releaseCapture(pointer, old);
  }
  // Any pointer press hides the focus mark, even one that hits no widget.
  showFocus_ = false;
  // Before the hit test: a finger landing is what brings the touch controls in.
  InputSystem::instance().noteInput(pointer == kMouse ? InputKind::Mouse : InputKind::Touch);
  Capture c;
  if (!hitTest(pointer, px, &c)) return false;
  GameObject* go = c.widget.get();
  switch (c.kind) {
    case Kind::Button:
      // An on-screen button acts from the moment of the press; a plain Button waits for pointerUp.
      if (auto* osb = enabledOn<OnScreenButton>(go)) osb->press(pointer);
      break;
    case Kind::Slider:
      // The slider jumps to the pressed point at once, without waiting for a move.
      setSliderFrom(go->GetComponent<Slider>(), layoutOf(go, screen_), px);
      break;
    case Kind::Stick:
      go->GetComponent<OnScreenStick>()->pointerDown(pointer, px);
      break;
    case Kind::Look:
    case Kind::Block:
      break;
  }
  // Look and Block presses are stored too: a press on a panel keeps its pointer until the up, so
  // sliding off the panel starts nothing elsewhere.
  captures_[pointer] = c;
  return true;
}

void UiSystem::pointerMove(int pointer, Vec2 px) {
  auto it = captures_.find(pointer);
  if (it == captures_.end() || !finite(px)) return;
  Capture& c = it->second;
  GameObject* go = c.widget.get();
  // The widget may have been destroyed or hidden since the press; the capture then ends here
  // without a click.
  if (!go || !go->activeInHierarchy()) {
    Capture old = c;
    captures_.erase(it);
    releaseCapture(pointer, old);
    return;
  }
  UiLayout l = layoutOf(go, screen_);
  switch (c.kind) {
    case Kind::Button:
      // Sliding off a button keeps the capture, so sliding back on arms the click again.
      c.inside = l.screenBox.contains(px);
      break;
    case Kind::Slider:
      setSliderFrom(go->GetComponent<Slider>(), l, px);
      break;
    case Kind::Stick:
      if (auto* s = enabledOn<OnScreenStick>(go)) s->pointerMove(pointer, px, l.scale);
      break;
    case Kind::Look:
      // The look area gets the step since the last event, not the distance from the press, which
      // is why c.last is updated after every move.
      if (auto* a = enabledOn<LookArea>(go)) a->drag(px - c.last, l.scale);
      break;
    case Kind::Block:
      break;
  }
  c.last = px;
}

void UiSystem::pointerUp(int pointer, Vec2 px) {
  // Brings `inside` up to date for the point of release. The move can also drop the capture, so
  // the lookup has to come after it.
  pointerMove(pointer, px);
  auto it = captures_.find(pointer);
  if (it == captures_.end()) return;
  Capture c = it->second;
  // The press is fully over before click() runs, so whatever the click sets off finds no capture
  // for this pointer.
  captures_.erase(it);
  releaseCapture(pointer, c);
  GameObject* go = c.widget.get();
  if (c.kind == Kind::Button && c.inside && go && go->activeInHierarchy())
    if (auto* b = enabledOn<Button>(go)) b->click();
}

// Uses GetComponent rather than enabledOn, so a control disabled in the middle of a press is still
// let go. The stick is released only if this pointer is the one holding it.
void UiSystem::releaseCapture(int pointer, const Capture& c) {
  GameObject* go = c.widget.get();
  if (!go) return;
  if (c.kind == Kind::Button)
    if (auto* osb = go->GetComponent<OnScreenButton>()) osb->releasePointer(pointer);
  if (c.kind == Kind::Stick)
    if (auto* s = go->GetComponent<OnScreenStick>(); s && s->pointer() == pointer) s->release();
}

void UiSystem::dropAllPointers() {
  // Moved out first, so captures_ is already empty while the widgets are being released.
  auto all = std::move(captures_);
  captures_.clear();
  for (auto& [p, c] : all) releaseCapture(p, c);
  // Fingers still on the glass are forgotten: their moves and ups do nothing until they land
  // again.
  fingers_.clear();
  mouseDown_ = false;
}

// A captured button that the pointer has slid off does not count as pressed.
bool UiSystem::pressed(const GameObject* widget) const {
  for (auto& [p, c] : captures_)
    if (c.kind == Kind::Button && c.inside && c.widget.get() == widget) return true;
  return false;
}

// Finger positions arrive as fractions of the screen: {0.5, 0.25} on 1920x1080 is pixel (960,
// 270).
Vec2 UiSystem::normalisedToPixels(Vec2 n) const { return {n.x * screen_.x, n.y * screen_.y}; }

bool UiSystem::fingerDown(int64_t fingerId, Vec2 n) {
  if (fingers_.count(fingerId)) fingerUp(fingerId, n);
  // Each touch takes a fresh id. Wrapping just short of the limit keeps the increment from
  // overflowing and goes back to 1, past the mouse's 0.
  if (nextPointer_ >= std::numeric_limits<int>::max() - 1) nextPointer_ = 1;
  int p = nextPointer_++;
  fingers_[fingerId] = p;
  return pointerDown(p, normalisedToPixels(n));
}

void UiSystem::fingerMove(int64_t fingerId, Vec2 n) {
  if (auto it = fingers_.find(fingerId); it != fingers_.end()) pointerMove(it->second, normalisedToPixels(n));
}

void UiSystem::fingerUp(int64_t fingerId, Vec2 n) {
  auto it = fingers_.find(fingerId);
  if (it == fingers_.end()) return;
  int p = it->second;
  // The finger's entry goes before the up is handled, so a click that drops all pointers does not
  // meet it.
  fingers_.erase(it);
  pointerUp(p, normalisedToPixels(n));
}

void UiSystem::setScreenSize(Vec2 px) {
  // A zero, negative or non-finite size is ignored and the last good one stays, since layout needs
  // a real screen to divide up.
  if (px.x > 0 && px.y > 0 && finite(px)) screen_ = px;
}

void UiSystem::setPointerLocked(bool locked) {
  // Locking in the middle of a press ends that press without a click.
  if (locked && !pointerLocked_ && captures_.count(kMouse)) {
    Capture c = captures_[kMouse];
    captures_.erase(kMouse);
    releaseCapture(kMouse, c);
  }
  pointerLocked_ = locked;
}

// ---- window events --------------------------------------------------------

bool UiSystem::handleEvent(const WindowEvent& e) {
  using T = WindowEvent::Type;
  // True tells the caller that the UI took the event. Resizes, focus loss and gamepad events are
  // handled yet return false.
  switch (e.type) {
    case T::Resized:
      setScreenSize({static_cast<float>(e.width), static_cast<float>(e.height)});
      return false;
    case T::FocusLost:
      // The ups for held pointers may never arrive once the window has lost focus.
      dropAllPointers();
      return false;
    case T::MouseDown:
      // The cursor is pinned while locked: a click there is the game's, not a tap.
      if (pointerLocked_ || e.button != MouseButton::Left) return false;
      mouseDown_ = true;
      return pointerDown(kMouse, {e.x, e.y});
    case T::MouseMove:
      if (pointerLocked_ || !mouseDown_) return false;
      pointerMove(kMouse, {e.x, e.y});
      return pointerCaptured(kMouse);
    case T::MouseUp: {
      if (pointerLocked_ || e.button != MouseButton::Left || !mouseDown_) return false;
      mouseDown_ = false;
      // Asked before pointerUp, which ends the capture.
      bool had = pointerCaptured(kMouse);
      pointerUp(kMouse, {e.x, e.y});
      return had;
    }
    case T::FingerDown:
      return fingerDown(e.fingerId, {e.x, e.y});
    case T::FingerMove:
      fingerMove(e.fingerId, {e.x, e.y});
      // Moves and ups return true even for a finger that captured nothing; only the down reports
      // whether it hit a widget.
      return true;
    case T::FingerUp:
      fingerUp(e.fingerId, {e.x, e.y});
      return true;
    case T::GamepadRemoved:
    case T::GamepadButtonDown:
    case T::GamepadButtonUp:
    case T::GamepadAxisMoved:
      gamepadEvent(e);
      return false;
    default:
      return false;
  }
}

// ---- gamepad --------------------------------------------------------------

void UiSystem::gamepadEvent(const WindowEvent& e) {
  using T = WindowEvent::Type;
  if (e.type == T::GamepadRemoved) {
    // Clears the shared gamepad state and the copies kept here together, so a button held while
    // the pad is unplugged does not stay held.
    GamepadInput::releaseAll();
    leftStick_ = rightStick_ = {};
    southToPlay_ = triggerWaterFire_ = false;
    padHeld_ = {};
    return;
  }
  // D-pad, Start and menu presses reach no input source: note the pad here.
  if (e.type == T::GamepadButtonDown) InputSystem::instance().noteInput(InputKind::Gamepad);
  if (e.type == T::GamepadAxisMoved) {
    // A value that is not finite counts as a centred stick.
    float v = std::isfinite(e.axisValue) ? mathf::clamp(e.axisValue, -1, 1) : 0.0f;
    // Window sticks are +y down; the game's axes are +y up.
    switch (e.gamepadAxis) {
      case GamepadAxis::LeftX:
        leftStick_.x = v;
        break;
      case GamepadAxis::LeftY:
        leftStick_.y = -v;
        break;
      case GamepadAxis::RightX:
        rightStick_.x = v;
        break;
      case GamepadAxis::RightY:
        rightStick_.y = -v;
        break;
      case GamepadAxis::RightTrigger:
        // Strictly above the threshold: 0.5 is not pulled, 0.51 is.
        triggerWaterFire_ = v > kTriggerHeld;
        setPadAction(InputAction::WaterFire);
        return;
      default:
        return;
    }
    // Each event carries one axis, so the other comes from the remembered stick and both go out as
    // a pair.
    GamepadInput::setMoveStick(leftStick_);
    GamepadInput::setLookStick(rightStick_);
    return;
  }
  bool down = e.type == T::GamepadButtonDown;
  const GamepadButton button = e.gamepadButton;
  const auto bi = static_cast<size_t>(button);
  // Keeps an unknown button from indexing past the end of padHeld_.
  if (bi >= kPadButtonCount) return;
  InputSystem& input = InputSystem::instance();
  // A rebinding waits for this press: it is the answer, nothing else.
  if (down && input.capturingPad()) {
    // Returns before padHeld_ is set, so the captured press holds no action.
    input.capturePad(button);
    return;
  }
  switch (button) {
    case GamepadButton::DpadUp:
      // Directions are in screen space, where y grows downward, so up is -1.
      if (down) moveFocus({0, -1});
      return;
    case GamepadButton::DpadDown:
      if (down) moveFocus({0, 1});
      return;
    case GamepadButton::DpadLeft:
      if (down) moveFocus({-1, 0});
      return;
    case GamepadButton::DpadRight:
      if (down) moveFocus({1, 0});
      return;
    case GamepadButton::South:
      if (down) {
        // In a menu (no stick to play with), A presses the focused button.
        southToPlay_ = stickInPlay();
        if (!southToPlay_) {
          clickFocused();
          return;
        }
      } else if (!southToPlay_ && !padHeld_[bi]) {
        return;  // the end of a menu press
      }
      if (!down) southToPlay_ = false;
      break;
    default:
      break;
  }
  padHeld_[bi] = down;
  InputAction action = input.bindings().actionForPad(button);
  // Count stands for a button with no action bound to it.
  if (action != InputAction::Count) setPadAction(action);
}

// Works out the action afresh from every held button and the trigger instead of passing on the one
// event. With two buttons bound to the same action, releasing one leaves it held by the other.
void UiSystem::setPadAction(InputAction action) {
  const InputBindings& b = InputSystem::instance().bindings();
  bool held = action == InputAction::WaterFire && triggerWaterFire_;
  for (size_t i = 0; i < kPadButtonCount; ++i)
    if (padHeld_[i] && b.actionForPad(static_cast<GamepadButton>(i)) == action) held = true;
  switch (action) {
    case InputAction::Jump:
      GamepadInput::setAction(PadAction::Jump, held);
      return;
    case InputAction::Pick:
      GamepadInput::setAction(PadAction::Pick, held);
      return;
    case InputAction::Scratch:
      GamepadInput::setAction(PadAction::Scratch, held);
      return;
    case InputAction::WaterFire:
      GamepadInput::setAction(PadAction::WaterFire, held);
      return;
    case InputAction::Run:
      GamepadInput::setAction(PadAction::Run, held);
      return;
    case InputAction::Pause:
      // The pause key: the game scene's hub pauses and resumes on it.
      GamepadInput::setAction(PadAction::Pause, held);
      return;
    default:
      return;
  }
}

namespace {
// The buttons a pointer could press now: shown, interactable and topmost at
// their own centre (a menu panel over the HUD hides the HUD's buttons).
std::vector<std::pair<Button*, Vec2>> reachableButtons(Vec2 screen) {
  std::vector<UiNode> nodes = flattenUi(screen);
  std::vector<std::pair<Button*, Vec2>> out;
  for (size_t i = 0; i < nodes.size(); ++i) {
    auto* b = enabledOn<Button>(nodes[i].go);
    if (!b || !b->interactable) continue;
    Vec2 c = nodes[i].box.center();
    bool covered = false;
    for (size_t j = i + 1; j < nodes.size() && !covered; ++j) {
      const GameObject* g = nodes[j].go;
      // The button's own descendants do not cover it, so a panel or label inside it leaves it
      // reachable.
      if (!nodes[j].box.contains(c) || g->transform()->IsChildOf(nodes[i].go->transform())) continue;
      covered = enabledOn<Panel>(g) || enabledOn<Button>(g) || enabledOn<Slider>(g);
    }
    if (!covered) out.emplace_back(b, c);
  }
  return out;
}
}  // namespace

// Checked at each call and focus_ is left alone, so a button that is hidden and then shown again
// has its focus back.
Button* UiSystem::focusedButton() const {
  Button* b = focus_.get();
  return b && b->isActiveAndEnabled() && b->interactable ? b : nullptr;
}

void UiSystem::moveFocus(Vec2 dir) {
  auto buttons = reachableButtons(screen_);
  showFocus_ = true;
  if (buttons.empty()) {
    focus_.reset();
    return;
  }
  Button* cur = focusedButton();
  // With no valid focus `cur` is null and matches nothing, so the first button is taken. The same
  // happens when a panel now covers the focused one.
  auto at = std::find_if(buttons.begin(), buttons.end(), [cur](auto& p) { return p.first == cur; });
  if (at == buttons.end()) {
    focus_ = buttons.front().first;  // first in hierarchy order: a menu's top item
    return;
  }
  Vec2 from = at->second;
  Button* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (auto& [b, c] : buttons) {
    if (b == cur) continue;
    Vec2 d = c - from;
    float along = d.x * dir.x + d.y * dir.y;
    // Skips buttons behind, level with or no more than a pixel ahead of the current one. A zero
    // direction therefore never moves an existing focus.
    if (along <= 1) continue;
    float across = std::fabs(d.x * dir.y - d.y * dir.x);
    // Moving right from (100, 100), a button at (300, 100) scores 200, while one at (250, 150)
    // scores 150 + 2 * 50 = 250, so the straight one wins although it is farther away.
    float score = along + 2 * across;  // prefer straight ahead over diagonal neighbours
    if (score < bestScore) bestScore = score, best = b;
  }
  // With nothing in that direction the focus stays; it does not wrap round.
  if (best) focus_ = best;
}

bool UiSystem::clickFocused() {
  Button* b = focusedButton();
  if (!b) {
    // The first press with no focus only picks and shows a button; the next one clicks it.
    moveFocus({0, 0});
    return false;
  }
  return b->click();
}

bool UiSystem::stickInPlay() const {
  // Whether the game's HUD is up, not whether a thumb could see the stick:
  // a gamepad player has the touch controls hidden and still jumps with A.
  std::vector<UiNode> nodes = flattenUi(screen_, true);
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (!enabledOn<OnScreenStick>(nodes[i].go)) continue;
    Capture c;
    // The stick counts only if it is topmost at its own centre, so a menu panel over it turns A
    // into a menu press. Pointer -1 is neither the mouse nor a finger. The widget is compared, not
    // the kind, because a stick in use is hit as Block.
    if (hitTest(-1, nodes[i].box.center(), nodes, &c) && c.widget.get() == nodes[i].go) return true;
  }
  return false;
}

// ---- frame ----------------------------------------------------------------

void UiSystem::beginFrame() {
  const bool touchShown = touchControlsShown();
  // Runs only on the frame the touch controls go from shown to hidden.
  if (touchShownBefore_ && !touchShown) releaseTouchControls();
  touchShownBefore_ = touchShown;
  for (auto it = captures_.begin(); it != captures_.end();) {
    GameObject* go = it->second.widget.get();
    if (go && go->activeInHierarchy() && (touchShown || !isTouchControl(go))) {
      ++it;
      continue;
    }
    Capture c = it->second;
    int p = it->first;
    // The capture and its id are copied first because erase ends the iterator's life; the returned
    // one carries the loop on.
    it = captures_.erase(it);
    releaseCapture(p, c);
  }
  // Unscaled time keeps the effects moving when game time is slowed or stopped. Advancing a burst
  // never changes the live list, so no copy is needed here.
  for (UIParticleBurst* b : UIParticleBurst::live()) b->advance(Time::unscaledDeltaTime);
  // Hiding a pop's object runs OnDisable, which erases it from live() and would break a loop over
  // the list itself.
  std::vector<UIWorldPop*> pops = UIWorldPop::live();  // one that ends hides itself
  for (UIWorldPop* p : pops) p->advance(Time::unscaledDeltaTime);
}

// Walks hidden widgets as well, since the controls are already out of sight by the time this runs.
void UiSystem::releaseTouchControls() {
  // A toggled Run would otherwise stay held, unseen, under the keyboard.
  walkUi(
      screen_,
      [](const UiNode& n) {
        if (auto* b = n.go->GetComponent<OnScreenButton>()) b->release();
        if (auto* s = n.go->GetComponent<OnScreenStick>()) s->release();
        return true;
      },
      {}, true);
}

// Rects are recorded last, since placing an indicator can change a text or hide a widget.
void UiSystem::endFrame() {
  updateIndicators();
  updatePops();
  if (recordRects_ && Trace::active()) recordRectsNow(false, nullptr);
}

// Forgetting the recorded rects makes the next scene's widgets all count as new. The screen size
// and the projector stay.
void UiSystem::sceneUnloaded() {
  dropAllPointers();
  focus_.reset();
  lastRects_.clear();
}

void UiSystem::updateIndicators() {
  if (!projector_) return;
  std::vector<TargetIndicator*> indicators = TargetIndicator::live();  // a text observer may hide one
  for (TargetIndicator* t : indicators) {
    // Starts as not shown, so a missing or inactive target, or a failed projection, hides the
    // arrow.
    IndicatorPlacement p;
    Transform* target = t->target.get();
    Vec3 sp;
    float dist = 0;
    if (target && target->gameObject()->activeInHierarchy() &&
        projector_(target->position(), screen_, &sp, &dist)) {
      // Margin and lift are in reference pixels: at a scale of 1.5 a margin of 90 becomes 135
      // screen pixels.
      float scale = layoutOf(t->gameObject(), screen_).scale;
      p = t->followOnScreen ? placeIndicatorFollowing(sp, screen_, t->margin * scale, t->lift * scale)
                            : placeIndicator(sp, screen_, t->margin * scale);
      // Set afterwards, because the placing functions return a fresh placement whose distance is
      // 0.
      p.distance = dist;
    }
    t->setPlacement(p);
  }
}

// Unlike the indicators, pops are updated without a projector too, and are then marked as not
// shown. setPlacement only stores the value, so the live list can be walked directly.
void UiSystem::updatePops() {
  for (UIWorldPop* pop : UIWorldPop::live()) {
    UIWorldPop::Placement p;
    Transform* target = pop->target.get();
    Vec3 sp;
    float dist = 0;
    if (target && projector_ && projector_(target->position() + pop->offset, screen_, &sp, &dist) &&
        sp.z > 0 && std::isfinite(sp.x) && std::isfinite(sp.y)) {
      p.show = true;
      p.position = {sp.x, sp.y};
    }
    pop->setPlacement(p);
  }
}

// ---- rects in the trace ---------------------------------------------------

void UiSystem::setRecordRects(bool on) {
  recordRects_ = on;
  // The first recording after switching on therefore writes every visible rect, not just the
  // changed ones.
  lastRects_.clear();
}

void UiSystem::recordRectsNow(bool all, int* count) {
  std::map<uint64_t, UiBox> seen;
  int n = 0;
  for (const UiNode& node : flattenUi(screen_)) {
    if (!node.go->GetComponent<UIRect>()) continue;
    uint64_t id = node.go->instanceId();
    seen[id] = node.box;
    auto it = lastRects_.find(id);
    // The comparison is exact, so the smallest shift in a box is recorded.
    if (!all && it != lastRects_.end() && it->second == node.box) continue;
    Trace::record("ui_rect", {{"path", node.go->path()},
                              {"x", double{node.box.x}},
                              {"y", double{node.box.y}},
                              {"w", double{node.box.width}},
                              {"h", double{node.box.height}}});
    ++n;
  }
  // Hidden widgets drop out, so one shown again is recorded again.
  lastRects_ = std::move(seen);
  if (count) *count = n;
}

// Works with recording switched off too. It also refreshes lastRects_, so a following endFrame
// writes only what has changed since the dump.
int UiSystem::dumpRects() {
  int n = 0;
  recordRectsNow(true, &n);
  return n;
}

void UiSystem::reset() {
  // Goes first, while the captures still say which widgets have to be released.
  dropAllPointers();
  nextPointer_ = 1;
  screen_ = {1920, 1080};
  pointerLocked_ = false;
  focus_.reset();
  showFocus_ = southToPlay_ = triggerWaterFire_ = false;
  padHeld_ = {};
  leftStick_ = rightStick_ = {};
  // Until a projector is set again, indicators keep their last placement.
  projector_ = nullptr;
  touchShownBefore_ = false;
  recordRects_ = false;
  lastRects_.clear();
}

}  // namespace engine
