/*
 * Builds window events and translates key codes to names and back. Each factory starts from a
 * default WindowEvent and sets the type and the values it was given, so the other fields keep
 * their defaults. Both key lookups share one name table, indexed in one direction and searched in
 * the other.
 */
#include "engine/render/window_event.h"

#include <array>

namespace engine {

WindowEvent WindowEvent::keyDown(KeyCode k) {
  WindowEvent e;
  e.type = Type::KeyDown;
  e.key = k;
  return e;
}

WindowEvent WindowEvent::keyUp(KeyCode k) {
  WindowEvent e;
  e.type = Type::KeyUp;
  e.key = k;
  return e;
}

WindowEvent WindowEvent::mouseMove(float x, float y, float dx, float dy) {
  WindowEvent e;
  e.type = Type::MouseMove;
  e.x = x;
  e.y = y;
  e.dx = dx;
  e.dy = dy;
  return e;
}

WindowEvent WindowEvent::mouseDown(MouseButton b, float x, float y) {
  WindowEvent e;
  e.type = Type::MouseDown;
  e.button = b;
  e.x = x;
  e.y = y;
  return e;
}

WindowEvent WindowEvent::mouseUp(MouseButton b, float x, float y) {
  // Press and release carry the same fields, so only the type has to be overwritten.
  WindowEvent e = mouseDown(b, x, y);
  e.type = Type::MouseUp;
  return e;
}

WindowEvent WindowEvent::finger(Type t, int64_t id, float x, float y) {
  WindowEvent e;
  e.type = t;
  e.fingerId = id;
  e.x = x;
  e.y = y;
  return e;
}

WindowEvent WindowEvent::resized(int width, int height) {
  WindowEvent e;
  e.type = Type::Resized;
  e.width = width;
  e.height = height;
  return e;
}

namespace {
// Indexed by the numeric value of KeyCode, so the order must follow the enum. A surplus name fails
// to compile; a missing one leaves a null pointer at the end, which the name search would compare
// with.
constexpr std::array<const char*, static_cast<size_t>(KeyCode::Count)> kKeyNames = {
    "None",       "A",           "B",
    "C",          "D",           "E",
    "F",          "G",           "H",
    "I",          "J",           "K",
    "L",          "M",           "N",
    "O",          "P",           "Q",
    "R",          "S",           "T",
    "U",          "V",           "W",
    "X",          "Y",           "Z",
    "Alpha0",     "Alpha1",      "Alpha2",
    "Alpha3",     "Alpha4",      "Alpha5",
    "Alpha6",     "Alpha7",      "Alpha8",
    "Alpha9",     "LeftArrow",   "RightArrow",
    "UpArrow",    "DownArrow",   "Space",
    "Escape",     "Return",      "BackQuote",
    "Tab",        "Backspace",   "LeftShift",
    "RightShift", "LeftControl", "RightControl",
    "LeftAlt",    "RightAlt",    "F1",
    "F2",         "F3",          "F4",
    "F5",         "F6",          "F7",
    "F8",         "F9",          "F10",
    "F11",        "F12"};
}  // namespace

const char* toString(KeyCode key) {
  auto i = static_cast<size_t>(key);
  // KeyCode::Count and any value past it give "None".
  return i < kKeyNames.size() ? kKeyNames[i] : "None";
}

KeyCode keyCodeFromName(const std::string& name) {
  // Index 0 is skipped because "None" reaches the same fallback as an unknown name; "A" matches at
  // 1.
  for (size_t i = 1; i < kKeyNames.size(); ++i)
    if (name == kKeyNames[i]) return static_cast<KeyCode>(i);
  return KeyCode::None;
}

}  // namespace engine
