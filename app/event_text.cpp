/*
 * Turns window events into words and back. kVerbs ties an event type to its first word, and both
 * directions read that table and the name tables above it. formatWindowEvent() appends the fields
 * in a fixed order; parseWindowEvent() splits the text, finds the verb, checks the word count and
 * reads the fields in the same order, so the two switches must change together. Typed text goes
 * through percentEncode() and percentDecode(), so that blanks in it do not split it.
 */
#include "app/event_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <vector>

namespace app {
namespace {

using engine::WindowEvent;
using T = WindowEvent::Type;

// In this table and the two below, a name's position is the numeric value of its enum: pad() uses
// the value as an index and named() casts the index back. Reordering a table without the engine's
// enum would change what a script means.
constexpr std::array<const char*, 5> kMouseButtons = {"Left", "Middle", "Right", "X1", "X2"};
constexpr std::array<const char*, 16> kPadButtons = {
    "South",      "East",         "West",          "North",  "Back",     "Guide",    "Start",     "LeftStick",
    "RightStick", "LeftShoulder", "RightShoulder", "DpadUp", "DpadDown", "DpadLeft", "DpadRight", "Other"};
constexpr std::array<const char*, 7> kPadAxes = {"LeftX",       "LeftY",        "RightX", "RightY",
                                                 "LeftTrigger", "RightTrigger", "Other"};

struct Verb {
  const char* name;
  T type;
};
// Serves both directions. A type without a row here formats as empty text, and a first word
// without a row is refused with the list of these names.
constexpr Verb kVerbs[] = {
    {"keydown", T::KeyDown},           {"keyup", T::KeyUp},           {"text", T::TextInput},
    {"mousemove", T::MouseMove},       {"mousedown", T::MouseDown},   {"mouseup", T::MouseUp},
    {"wheel", T::MouseWheel},          {"fingerdown", T::FingerDown}, {"fingermove", T::FingerMove},
    {"fingerup", T::FingerUp},         {"padadded", T::GamepadAdded}, {"padremoved", T::GamepadRemoved},
    {"paddown", T::GamepadButtonDown}, {"padup", T::GamepadButtonUp}, {"padaxis", T::GamepadAxisMoved},
    {"resized", T::Resized},           {"focuslost", T::FocusLost},   {"focusgained", T::FocusGained},
};

// Splits at runs of spaces and tabs. The words are views into `s`, not copies, so they are valid
// only while its text lives.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    // Trailing blanks leave j equal to i, and no empty word is added for them.
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// The whole word must be a number: "1.5x" stops at the x and fails. from_chars also accepts "inf"
// and "nan", which the isfinite test refuses. On failure `*out` keeps its old value.
bool readFloat(std::string_view w, float* out) {
  float v = 0;
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (ec != std::errc() || p != w.data() + w.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// The type of `out` sets the range: a value too big for it makes from_chars report an error, so it
// fails instead of wrapping. "12.5" fails too, because reading stops at the point.
template <class I>
bool readInt(std::string_view w, I* out) {
  I v{};
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (ec != std::errc() || p != w.data() + w.size()) return false;
  *out = v;
  return true;
}

template <size_t N>
int indexOf(const std::array<const char*, N>& names, std::string_view w) {
  for (size_t i = 0; i < N; ++i)
    if (w == names[i]) return static_cast<int>(i);
  return -1;
}

template <size_t N>
std::string nameList(const std::array<const char*, N>& names) {
  std::string out;
  for (const char* n : names) out += (out.empty() ? "" : ", ") + std::string(n);
  return out;
}

}  // namespace

std::string floatText(float v) {
  char buf[32];
  // Without a precision argument to_chars writes the shortest text that reads back as the same
  // float, so 0.1f gives "0.1". It adds no terminating zero, hence the string built from two
  // pointers.
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, p) : "0";
}

std::string percentEncode(std::string_view bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    // Where char is signed, bytes from 0x80 up are negative and would index `hex` out of range. As
    // unsigned, 0xE9 gives digits 14 and 9, written "%E9".
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view("-._~:/,{}[]").find(ch) != std::string_view::npos;
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Refuses a raw space, tab, quote or `#`, but takes other unescaped bytes as they are, even ones
// percentEncode() would escape. Hex digits may be of either case. After a failure `*bytes` holds
// the part decoded so far.
bool percentDecode(std::string_view text, std::string* bytes) {
  bytes->clear();
  auto digit = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : -1;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      if (text[i] == ' ' || text[i] == '\t' || text[i] == '"' || text[i] == '#') return false;
      *bytes += text[i];
      continue;
    }
    // Two digits must follow the percent sign. "%41" has size 3, so 0 + 2 passes and gives 4 * 16
    // + 1 = 65, the letter A; "%4" has size 2 and fails.
    if (i + 2 >= text.size()) return false;
    int hi = digit(text[i + 1]), lo = digit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    *bytes += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

std::string formatWindowEvent(const WindowEvent& e) {
  const char* verb = nullptr;
  for (const Verb& v : kVerbs)
    if (v.type == e.type) verb = v.name;
  if (!verb) return {};
  std::string out = verb;
  auto add = [&out](const std::string& w) { out += " " + w; };
  auto f = [](float v) { return floatText(v); };
  auto pad = [](auto value, const auto& names) {
    // A negative value becomes a huge index here, so it too falls back to "Other" instead of
    // reading outside the table.
    const auto i = static_cast<size_t>(value);
    return std::string(i < names.size() ? names[i] : "Other");
  };
  switch (e.type) {
    case T::KeyDown:
      add(engine::keyName(e.key));
      if (e.repeat) add("repeat");
      break;
    case T::KeyUp:
      add(engine::keyName(e.key));
      break;
    case T::TextInput:
      add(percentEncode(e.text));
      break;
    case T::MouseMove:
    case T::FingerMove:
      if (e.type == T::FingerMove) add(std::to_string(e.fingerId));
      add(f(e.x)), add(f(e.y)), add(f(e.dx)), add(f(e.dy));
      break;
    case T::MouseDown:
    case T::MouseUp:
      add(pad(e.button, kMouseButtons)), add(f(e.x)), add(f(e.y));
      break;
    case T::MouseWheel:
      add(f(e.dx)), add(f(e.dy));
      break;
    case T::FingerDown:
    case T::FingerUp:
      add(std::to_string(e.fingerId)), add(f(e.x)), add(f(e.y));
      break;
    case T::GamepadAdded:
    case T::GamepadRemoved:
      add(std::to_string(e.gamepadId));
      break;
    case T::GamepadButtonDown:
    case T::GamepadButtonUp:
      add(std::to_string(e.gamepadId)), add(pad(e.gamepadButton, kPadButtons));
      break;
    case T::GamepadAxisMoved:
      add(std::to_string(e.gamepadId)), add(pad(e.gamepadAxis, kPadAxes)), add(f(e.axisValue));
      break;
    case T::Resized:
      add(std::to_string(e.width)), add(std::to_string(e.height));
      break;
    default:
      break;
  }
  return out;
}

// Fills a local event and moves it to `*out` only on success, so a failed parse leaves the
// caller's event alone. The checks are chained with &&, so the message is about the first fault
// found.
bool parseWindowEvent(std::string_view text, WindowEvent* out, std::string* error) {
  std::vector<std::string_view> w = words(text);
  if (w.empty()) {
    *error = "ev needs a window event";
    return false;
  }
  WindowEvent e;
  const Verb* verb = nullptr;
  for (const Verb& v : kVerbs)
    if (w[0] == v.name) verb = &v;
  if (!verb) {
    std::string names;
    for (const Verb& v : kVerbs) names += (names.empty() ? "" : ", ") + std::string(v.name);
    *error = "unknown window event '" + std::string(w[0]) + "' (" + names + ")";
    return false;
  }
  e.type = verb->type;
  const std::string name = verb->name;
  auto expect = [&](size_t n, const char* form) {
    // The verb is not counted. This check has to come before the readers below, which index `w`
    // without testing its size.
    if (w.size() - 1 == n) return true;
    *error = "ev " + name + " takes " + form + ", found " + std::to_string(w.size() - 1) + " words";
    return false;
  };
  auto number = [&](size_t i, float* v) {
    if (readFloat(w[i], v)) return true;
    *error = "ev " + name + ": '" + std::string(w[i]) + "' is not a number";
    return false;
  };
  auto whole = [&](size_t i, auto* v) {
    if (readInt(w[i], v)) return true;
    *error = "ev " + name + ": '" + std::string(w[i]) + "' is not a whole number";
    return false;
  };
  auto named = [&](size_t i, const auto& names, const char* what, auto* v) {
    int k = indexOf(names, w[i]);
    if (k < 0) {
      *error = "ev " + name + ": unknown " + what + " '" + std::string(w[i]) + "' (" + nameList(names) + ")";
      return false;
    }
    *v = static_cast<std::remove_pointer_t<decltype(v)>>(k);
    return true;
  };
  bool ok = false;
  switch (e.type) {
    case T::KeyDown:
    case T::KeyUp: {
      // "keydown A repeat" has three words and expects two after the verb. With another third word
      // `repeat` stays false, one word is expected, and the line is refused for its count.
      const bool repeat = e.type == T::KeyDown && w.size() == 3 && w[2] == "repeat";
      if (!expect(repeat ? 2 : 1, e.type == T::KeyDown ? "a key name and maybe 'repeat'" : "a key name"))
        return false;
      e.key = engine::keyFromName(w[1]);
      e.repeat = repeat;
      if (e.key == engine::KeyCode::None) {
        *error =
            "ev " + name + ": unknown key '" + std::string(w[1]) + "' (names like A, Space, LeftShift, F5)";
        return false;
      }
      ok = true;
      break;
    }
    case T::TextInput:
      ok = expect(1, "the percent-encoded text") && percentDecode(w[1], &e.text);
      // percentDecode() gives no message of its own, so one is made here. expect() fills `error`
      // when it fails; an empty `error` therefore means that w[1] exists.
      if (!ok && error->empty()) *error = "ev text: '" + std::string(w[1]) + "' is not percent-encoded text";
      break;
    case T::MouseMove:
      ok = expect(4, "X Y DX DY") && number(1, &e.x) && number(2, &e.y) && number(3, &e.dx) &&
           number(4, &e.dy);
      break;
    case T::MouseDown:
    case T::MouseUp:
      ok = expect(3, "BUTTON X Y") && named(1, kMouseButtons, "mouse button", &e.button) && number(2, &e.x) &&
           number(3, &e.y);
      break;
    case T::MouseWheel:
      ok = expect(2, "DX DY") && number(1, &e.dx) && number(2, &e.dy);
      break;
    case T::FingerDown:
    case T::FingerUp:
      ok = expect(3, "ID X Y") && whole(1, &e.fingerId) && number(2, &e.x) && number(3, &e.y);
      break;
    case T::FingerMove:
      ok = expect(5, "ID X Y DX DY") && whole(1, &e.fingerId) && number(2, &e.x) && number(3, &e.y) &&
           number(4, &e.dx) && number(5, &e.dy);
      break;
    case T::GamepadAdded:
    case T::GamepadRemoved:
      ok = expect(1, "ID") && whole(1, &e.gamepadId);
      break;
    case T::GamepadButtonDown:
    case T::GamepadButtonUp:
      ok = expect(2, "ID BUTTON") && whole(1, &e.gamepadId) &&
           named(2, kPadButtons, "gamepad button", &e.gamepadButton);
      break;
    case T::GamepadAxisMoved:
      ok = expect(3, "ID AXIS VALUE") && whole(1, &e.gamepadId) &&
           named(2, kPadAxes, "gamepad axis", &e.gamepadAxis) && number(3, &e.axisValue);
      break;
    case T::Resized:
      ok = expect(2, "W H") && whole(1, &e.width) && whole(2, &e.height);
      // Both ends are allowed: 1 and 65536 pass, 0 and 65537 fail.
      if (ok && (e.width <= 0 || e.height <= 0 || e.width > 65536 || e.height > 65536)) {
        *error = "ev resized wants a size of 1 to 65536 pixels a side";
        ok = false;
      }
      break;
    case T::FocusLost:
    case T::FocusGained:
      ok = expect(0, "nothing");
      break;
    default:
      break;
  }
  if (ok) *out = std::move(e);
  return ok;
}

}  // namespace app
