/*
 * Translates between KeyCode values and their names through one table indexed by the enum's
 * number. keyName() reads the table directly and keyFromName() searches it, so the two agree as
 * long as the table keeps the enum's order.
 */
#include "engine/platform/key_code.h"

#include <array>
#include <cctype>

namespace engine {
namespace {
// Entry i names the KeyCode of value i: LeftShift is 47, and so is the place of its name. A new
// key needs its name at the matching place.
constexpr std::array<const char*, kKeyCount> kNames = {"None",       "A",           "B",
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

// Entries left out of the list become null at its end, so testing the last one catches a list that
// is too short. Two swapped names would still compile.
static_assert(kNames[kKeyCount - 1] != nullptr, "every KeyCode needs a name");

// The casts keep bytes above 0x7f from reaching tolower as negative values, which it does not
// accept.
bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
}  // namespace

// Count and anything above it give "None" instead of reading past the table.
const char* keyName(KeyCode key) {
  auto i = static_cast<size_t>(key);
  return i < kKeyCount ? kNames[i] : "None";
}

// The search starts at 1 because "None", an empty name and an unknown one all end in
// KeyCode::None, so a caller cannot tell them apart.
KeyCode keyFromName(std::string_view name) {
  for (size_t i = 1; i < kKeyCount; ++i)
    if (equalNoCase(name, kNames[i])) return static_cast<KeyCode>(i);
  return KeyCode::None;
}

}  // namespace engine
