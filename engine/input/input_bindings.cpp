/*
 * Holds which key and pad button drives each action, with one table slot per action. Rebinding
 * checks that the action may be changed and the input may be used, then swaps, so that an input
 * already in use moves and is not doubled. Lookups search the tables first and fall back to fixed
 * extras, the arrow keys and the left stick button, only when those are unbound. The name tables
 * turn both enums into text and back.
 */
#include "engine/input/input_bindings.h"

namespace engine {
namespace {
// The position is the enum value: names are found by index and the index is cast back, so the
// order must follow InputAction.
constexpr std::array<const char*, kActionCount> kActions = {
    "Forward", "Back", "Left", "Right", "Jump", "Pick", "Scratch", "WaterFire", "Run", "Pause"};
constexpr std::array<const char*, kPadButtonCount> kPadButtons = {
    "South",      "East",         "West",          "North",  "Back",     "Guide",    "Start",    "LeftStick",
    "RightStick", "LeftShoulder", "RightShoulder", "DpadUp", "DpadDown", "DpadLeft", "DpadRight"};

size_t ix(InputAction a) { return static_cast<size_t>(a); }
bool validAction(InputAction a) { return ix(a) < kActionCount; }
bool isMove(InputAction a) {
  return a == InputAction::Forward || a == InputAction::Back || a == InputAction::Left ||
         a == InputAction::Right;
}

// Returns the first slot that holds the value, or Count when none does.
template <typename T, size_t N>
InputAction holderOf(const std::array<T, N>& table, T value) {
  for (size_t i = 0; i < N; ++i)
    if (table[i] == value) return static_cast<InputAction>(i);
  return InputAction::Count;
}

// Swaps `value` onto `action`; the action that held it takes action's old one.
template <typename T, size_t N>
InputAction swapInto(std::array<T, N>& table, InputAction action, T value) {
  InputAction holder = holderOf(table, value);
  if (holder == action) return InputAction::Count;
  // The holder must take the old value before the next line overwrites it. With the defaults,
  // putting Jump on E gives Pick the Space key and returns Pick. If nobody held the value, the
  // action's old one simply drops out of the table.
  if (holder != InputAction::Count) table[ix(holder)] = table[ix(action)];
  table[ix(action)] = value;
  return holder;
}
}  // namespace

const char* actionName(InputAction a) { return validAction(a) ? kActions[ix(a)] : ""; }

bool actionFromName(std::string_view name, InputAction* out) {
  for (size_t i = 0; i < kActionCount; ++i)
    if (name == kActions[i]) {
      // out may be null when the caller only wants to know whether the name exists.
      if (out) *out = static_cast<InputAction>(i);
      return true;
    }
  return false;
}

const char* gamepadButtonName(GamepadButton b) {
  auto i = static_cast<size_t>(b);
  // "Other" is a label for display only: gamepadButtonFromName() doesn't find it and returns
  // false.
  return i < kPadButtonCount ? kPadButtons[i] : "Other";
}

bool gamepadButtonFromName(std::string_view name, GamepadButton* out) {
  for (size_t i = 0; i < kPadButtonCount; ++i)
    if (name == kPadButtons[i]) {
      if (out) *out = static_cast<GamepadButton>(i);
      return true;
    }
  return false;
}

InputBindings InputBindings::defaults() {
  InputBindings b;
  using A = InputAction;
  auto key = [&b](A a, KeyCode k) { b.keys[ix(a)] = k; };
  auto pad = [&b](A a, GamepadButton g) { b.pads[ix(a)] = g; };
  // Marks every slot as unbound before the real ones are set; the four moves keep this value, as
  // they get no pad button.
  b.pads.fill(GamepadButton::Other);
  key(A::Forward, KeyCode::W);
  key(A::Back, KeyCode::S);
  key(A::Left, KeyCode::A);
  key(A::Right, KeyCode::D);
  key(A::Jump, KeyCode::Space);
  key(A::Pick, KeyCode::E);
  key(A::Scratch, KeyCode::Q);
  key(A::WaterFire, KeyCode::F);
  key(A::Run, KeyCode::LeftShift);
  pad(A::Jump, GamepadButton::South);
  pad(A::Pick, GamepadButton::West);
  pad(A::Scratch, GamepadButton::East);
  pad(A::WaterFire, GamepadButton::RightShoulder);
  pad(A::Run, GamepadButton::LeftShoulder);
  pad(A::Pause, GamepadButton::Start);
  return b;
}

bool InputBindings::keyRemappable(InputAction a) { return validAction(a) && a != InputAction::Pause; }
// Moves can't be put on pad buttons, but Pause can, the reverse of the rule for keys.
bool InputBindings::padRemappable(InputAction a) { return validAction(a) && !isMove(a); }

bool InputBindings::keyAllowed(KeyCode k, const char** why) {
  const char* no = nullptr;
  if (k == KeyCode::None || static_cast<size_t>(k) >= kKeyCount)
    no = "not a key";
  else if (k == KeyCode::Escape)
    no = "Escape pauses and cancels";
  else if (k == KeyCode::BackQuote)
    no = "the back quote opens the console";
  // An allowed key sets the reason to null, so no old text is left with the caller.
  if (why) *why = no;
  return !no;
}

bool InputBindings::padAllowed(GamepadButton b, const char** why) {
  const char* no = nullptr;
  if (static_cast<size_t>(b) >= kPadButtonCount)
    no = "not a button";
  else if (b == GamepadButton::DpadUp || b == GamepadButton::DpadDown || b == GamepadButton::DpadLeft ||
           b == GamepadButton::DpadRight)
    no = "the D-pad moves the menu focus";
  else if (b == GamepadButton::Back)
    no = "Back cancels";
  else if (b == GamepadButton::Guide)
    no = "the Guide button belongs to the system";
  if (why) *why = no;
  return !no;
}

InputAction InputBindings::actionForKey(KeyCode k) const {
  // A slot that holds None would otherwise be reported as the action for no key at all.
  if (k == KeyCode::None) return InputAction::Count;
  InputAction bound = holderOf(keys, k);
  // Bindings win over the arrows: with Jump bound to UpArrow, that key jumps and no longer moves
  // forward.
  if (bound != InputAction::Count) return bound;
  switch (k) {
    case KeyCode::UpArrow:
      return InputAction::Forward;
    case KeyCode::DownArrow:
      return InputAction::Back;
    case KeyCode::LeftArrow:
      return InputAction::Left;
    case KeyCode::RightArrow:
      return InputAction::Right;
    default:
      return InputAction::Count;
  }
}

InputAction InputBindings::actionForPad(GamepadButton b) const {
  // Must come before the search: the moves' slots hold Other by default, and looking for that
  // value would find Forward.
  if (static_cast<size_t>(b) >= kPadButtonCount) return InputAction::Count;
  InputAction bound = holderOf(pads, b);
  if (bound != InputAction::Count) return bound;
  // The stick button runs only while no action has claimed it.
  return b == GamepadButton::LeftStick ? InputAction::Run : InputAction::Count;
}

InputAction InputBindings::bindKey(InputAction action, KeyCode key) {
  // Count comes back for a refusal, for a key the action already has and for a free key alike. It
  // says only that no other action was changed.
  if (!keyRemappable(action) || !keyAllowed(key)) return InputAction::Count;
  return swapInto(keys, action, key);
}

InputAction InputBindings::bindPad(InputAction action, GamepadButton button) {
  if (!padRemappable(action) || !padAllowed(button)) return InputAction::Count;
  return swapInto(pads, action, button);
}

}  // namespace engine
