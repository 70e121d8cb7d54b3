/*
 * Changes the accessibility settings and shows them on the page's labels. Each option handler
 * takes a copy of the current settings, alters one part and hands the copy to save(), which stores
 * it, applies it and redraws the labels. Rebinding spans several frames: BindKey() or BindPad()
 * opens a capture and notes the action in waitingFor_, and Update() polls until a result comes;
 * InputAction::Count there means that no wait is open. Bindings are matched to labels by walking
 * the actions in enum order, so refresh() and rowLabel() must count rows by the same rule.
 */
#include "game/menus/AccessibilityPanel.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/prefs/player_prefs.h"
#include "game/core/Accessibility.h"
#include "game/core/GameTexts.h"

namespace game {
using namespace engine;

namespace {
using Capture = InputSystem::Capture;

// Returns by value, so a handler can change the settings freely; nothing takes effect until the
// copy goes through save().
Accessibility::Settings edited() { return Accessibility::Current(); }

// A label that is not set is passed over, and one that already reads s is left alone, so refresh()
// can run over the whole page without rewriting unchanged texts.
void setLabel(const Ref<Text>& label, const std::string& s) {
  if (Text* t = label.get(); t && t->text() != s) t->setText(s);
}
const char* onOff(bool on) { return on ? "On" : "Off"; }
}  // namespace

std::string AccessibilityPanel::keyLabel(KeyCode key) {
  std::string n = keyName(key);
  // rfind from position 0 is a prefix test. "Alpha7" has six characters, so substr(5) leaves "7".
  if (n.rfind("Alpha", 0) == 0 && n.size() == 6) return n.substr(5);
  // "LeftShift" reads "Left Shift", "UpArrow" "Up Arrow".
  std::string out;
  for (size_t i = 0; i < n.size(); ++i) {
    // A space goes in only where a capital follows a small letter, so a run of capitals stays
    // together. The casts matter because the cctype functions are undefined for negative char
    // values.
    if (i > 0 && std::isupper(static_cast<unsigned char>(n[i])) &&
        std::islower(static_cast<unsigned char>(n[i - 1])))
      out += ' ';
    out += n[i];
  }
  return out;
}

std::string AccessibilityPanel::padLabel(GamepadButton b) {
  switch (b) {
    case GamepadButton::South:
      return "A";
    case GamepadButton::East:
      return "B";
    case GamepadButton::West:
      return "X";
    case GamepadButton::North:
      return "Y";
    case GamepadButton::LeftShoulder:
      return "LB";
    case GamepadButton::RightShoulder:
      return "RB";
    case GamepadButton::LeftStick:
      return "Left stick click";
    case GamepadButton::RightStick:
      return "Right stick click";
    case GamepadButton::Other:
      return "-";
    default:
      return gamepadButtonName(b);
  }
}

std::string AccessibilityPanel::actionLabel(InputAction a) {
  switch (a) {
    case InputAction::Forward:
      return "Crawl forward";
    case InputAction::Back:
      return "Crawl back";
    case InputAction::Left:
      return "Crawl left";
    case InputAction::Right:
      return "Crawl right";
    case InputAction::Pick:
      return "Pick / throw";
    case InputAction::WaterFire:
      return "Spray";
    default:
      return actionName(a);
  }
}

// Every opening starts from the same state: no wait, no message, the first page, and labels read
// afresh from the settings.
void AccessibilityPanel::OnEnable() {
  waitingFor_ = InputAction::Count;
  say("");
  ShowPage(0);
  refresh();
}

void AccessibilityPanel::OnDisable() {
  // A wait left open would swallow the next key of play.
  if (waitingFor_ != InputAction::Count) InputSystem::instance().cancelCapture();
  waitingFor_ = InputAction::Count;
  PlayerPrefs::Save();
}

// Writes to out only on success. BindKey() and BindPad() pass an uninitialised variable, so they
// must return on false before reading it.
bool AccessibilityPanel::actionIndex(int action, InputAction* out) {
  if (action < 0 || action >= static_cast<int>(kActionCount)) {
    Log::warning(name() + ": no action " + std::to_string(action) + " to rebind (0.." +
                 std::to_string(kActionCount - 1) + ")");
    return false;
  }
  *out = static_cast<InputAction>(action);
  return true;
}

// An index out of range returns before anything is touched, so the page shown so far stays up.
void AccessibilityPanel::ShowPage(int index) {
  if (index < 0 || index >= static_cast<int>(pages.size())) {
    Log::warning(name() + ": no page " + std::to_string(index) + " (0.." + std::to_string(pages.size()) +
                 ")");
    return;
  }
  // Pages and tabs are walked in separate loops, so the lists may differ in length and hold empty
  // entries.
  for (size_t i = 0; i < pages.size(); ++i)
    if (GameObject* p = pages[i].get()) p->SetActive(static_cast<int>(i) == index);
  for (size_t i = 0; i < tabs.size(); ++i)
    if (Image* t = tabs[i].get()) t->color = static_cast<int>(i) == index ? shownTabColour : tabColour;
}

void AccessibilityPanel::BindKey(int action) {
  InputAction a;
  if (!actionIndex(action, &a)) return;
  // Checked before any state changes, so a refused action leaves a wait on another row running.
  if (!InputBindings::keyRemappable(a)) {
    Log::warning(name() + ": " + actionName(a) + " has no key to rebind");
    return;
  }
  refresh();  // a wait on another row ends here
  waitingFor_ = a;
  InputSystem::instance().beginCapture(InputSystem::CaptureDevice::Keyboard);
  // Has to follow refresh(), which would write the key's name back over the dots.
  if (Ref<Text>* l = rowLabel(a, true)) setLabel(*l, "...");
  say(std::string(texts::kBindPrompt) + actionLabel(a) + " (Escape cancels)");
}

// The same steps as BindKey() with the gamepad as the capture device. The kind of wait is not
// remembered; Update() learns it from the state of the capture.
void AccessibilityPanel::BindPad(int action) {
  InputAction a;
  if (!actionIndex(action, &a)) return;
  if (!InputBindings::padRemappable(a)) {
    Log::warning(name() + ": " + actionName(a) + " has no pad button to rebind");
    return;
  }
  refresh();
  waitingFor_ = a;
  InputSystem::instance().beginCapture(InputSystem::CaptureDevice::Gamepad);
  if (Ref<Text>* l = rowLabel(a, false)) setLabel(*l, "...");
  say(std::string(texts::kBindPadPrompt) + actionLabel(a) + " (Back or Escape cancels)");
}

void AccessibilityPanel::Update() {
  if (waitingFor_ == InputAction::Count) return;
  InputSystem& input = InputSystem::instance();
  Capture c = input.takeCapture();
  // waitingFor_ stays set, so the next frame asks again.
  if (c.state == Capture::State::Waiting) return;
  const InputAction a = waitingFor_;
  // Cleared before the result is looked at, so the cancelled and the bound paths both end with no
  // wait open; the refused path sets it again.
  waitingFor_ = InputAction::Count;
  // Any finished state other than a key or a pad button counts as a cancel. refresh() replaces the
  // dots with the binding, which has not changed.
  if (c.state != Capture::State::Key && c.state != Capture::State::Pad) {
    refresh();
    say(std::string(texts::kBindCancelled));
    return;
  }
  Accessibility::Settings s = edited();
  const bool isKey = c.state == Capture::State::Key;
  const char* why = nullptr;
  // why goes into a std::string in the message below, so keyAllowed() and padAllowed() must set it
  // whenever they refuse.
  if (isKey ? !InputBindings::keyAllowed(c.key, &why) : !InputBindings::padAllowed(c.pad, &why)) {
    // Refused: the wait goes on for another one.
    waitingFor_ = a;
    input.beginCapture(isKey ? InputSystem::CaptureDevice::Keyboard : InputSystem::CaptureDevice::Gamepad);
    say(std::string(why) + ": press another one, or Escape to keep " +
        (isKey ? keyLabel(s.bindings.keys[static_cast<size_t>(a)])
               : padLabel(s.bindings.pads[static_cast<size_t>(a)])));
    return;
  }
  // Read before the binding call below changes s; afterwards the old key would no longer be found
  // under this action.
  const std::string before = isKey ? keyLabel(s.bindings.keys[static_cast<size_t>(a)])
                                   : padLabel(s.bindings.pads[static_cast<size_t>(a)]);
  const std::string now = isKey ? keyLabel(c.key) : padLabel(c.pad);
  // The call edits the copy and returns the action that gave up the key, or Count when there was
  // none. If forward is on W and back on S, binding forward to S gives "Crawl forward: S; Crawl
  // back swapped to W".
  InputAction other = isKey ? s.bindings.bindKey(a, c.key) : s.bindings.bindPad(a, c.pad);
  save(s);
  std::string text = actionLabel(a) + ": " + now;
  if (other != InputAction::Count) text += "; " + actionLabel(other) + " swapped to " + before;
  say(text);
}

void AccessibilityPanel::ResetControls() {
  Accessibility::Settings s = edited();
  // The run mode is stored inside the bindings, so it is carried across the defaults; otherwise
  // resetting the keys would reset it too.
  bool toggle = s.bindings.runToggle;
  s.bindings = InputBindings::defaults();
  s.bindings.runToggle = toggle;
  save(s);
  say(std::string(texts::kBindReset));
}

void AccessibilityPanel::ToggleRunMode() {
  Accessibility::Settings s = edited();
  s.bindings.runToggle = !s.bindings.runToggle;
  save(s);
}

void AccessibilityPanel::UiScaleDown() {
  Accessibility::Settings s = edited();
  // A value less than one step above the minimum lands on the minimum, and at the minimum the same
  // value is saved again.
  s.uiScalePercent = std::max(Accessibility::kMinUiScale, s.uiScalePercent - Accessibility::kUiScaleStep);
  save(s);
}

void AccessibilityPanel::UiScaleUp() {
  Accessibility::Settings s = edited();
  // Mirrors UiScaleDown(): the last step is cut short at the maximum.
  s.uiScalePercent = std::min(Accessibility::kMaxUiScale, s.uiScalePercent + Accessibility::kUiScaleStep);
  save(s);
}

void AccessibilityPanel::ToggleColourSafe() {
  Accessibility::Settings s = edited();
  s.colourSafe = !s.colourSafe;
  save(s);
}

void AccessibilityPanel::ToggleCaptions() {
  Accessibility::Settings s = edited();
  s.captions = !s.captions;
  save(s);
}

void AccessibilityPanel::ToggleFlashes() {
  Accessibility::Settings s = edited();
  s.flashesOff = !s.flashesOff;
  save(s);
}

// Only hides the page; cancelling an open wait and flushing the prefs are left to OnDisable().
void AccessibilityPanel::Back() { gameObject()->SetActive(false); }

void AccessibilityPanel::save(const Accessibility::Settings& s) {
  Accessibility::Store(s);
  Accessibility::Apply(s);
  // Comes last because refresh() reads Accessibility::Current() and not s.
  refresh();
}

void AccessibilityPanel::refresh() {
  const Accessibility::Settings& s = Accessibility::Current();
  // k and p count the key rows and pad rows apart, since an action may lack one kind of binding.
  // If actions 0 and 1 have only keys and action 2 only a pad button, action 2 is shown in
  // padLabels[0]. Rows beyond the end of a label list are not drawn.
  size_t k = 0, p = 0;
  for (size_t i = 0; i < kActionCount; ++i) {
    auto a = static_cast<InputAction>(i);
    if (InputBindings::keyRemappable(a) && k < keyLabels.size())
      setLabel(keyLabels[k++], keyLabel(s.bindings.keys[i]));
    if (InputBindings::padRemappable(a) && p < padLabels.size())
      setLabel(padLabels[p++], padLabel(s.bindings.pads[i]));
  }
  setLabel(runModeLabel, s.bindings.runToggle ? "Run: press to toggle" : "Run: hold");
  setLabel(uiScaleLabel, "UI scale: " + std::to_string(s.uiScalePercent) + "%");
  setLabel(colourSafeLabel, std::string("Colour-safe palette: ") + onOff(s.colourSafe));
  setLabel(captionsLabel, std::string("Captions: ") + onOff(s.captions));
  // The setting says that flashes are off while the label says whether they are on, hence the
  // negation.
  setLabel(flashesLabel, std::string("Screen flashes: ") + onOff(!s.flashesOff));
}

void AccessibilityPanel::say(const std::string& text) { setLabel(message, text); }

// Finds the row by counting the actions of that kind that come before this one. Gives null when
// the action has no such binding or the list is too short. The result points into the vector, so
// it must not be kept while the list changes.
Ref<Text>* AccessibilityPanel::rowLabel(InputAction action, bool key) {
  size_t n = 0;
  for (size_t i = 0; i < kActionCount; ++i) {
    auto a = static_cast<InputAction>(i);
    if (!(key ? InputBindings::keyRemappable(a) : InputBindings::padRemappable(a))) continue;
    std::vector<Ref<Text>>& labels = key ? keyLabels : padLabels;
    if (a == action) return n < labels.size() ? &labels[n] : nullptr;
    ++n;
  }
  return nullptr;
}

}  // namespace game
