/*
 * Converts input axes and buttons to their text names and back, using two constant tables indexed
 * by enum value; the reverse lookups scan the same tables, so both directions agree.
 */
#include "engine/input/input_names.h"

#include <array>

namespace engine {
namespace {
// Entries follow the enum's order, since lookups cast between index and enum. A missing entry
// would be a null pointer, which the string comparison below cannot take.
constexpr std::array<const char*, kAxisCount> kAxes = {"Horizontal", "Vertical", "Mouse X", "Mouse Y"};
constexpr std::array<const char*, kButtonCount> kButtons = {"Jump", "Pick", "Scratch", "WaterFire", "Run"};
}  // namespace

const char* axisName(InputAxis a) {
  auto i = static_cast<size_t>(a);
  return i < kAxisCount ? kAxes[i] : "";
}
const char* buttonName(InputButton b) {
  auto i = static_cast<size_t>(b);
  return i < kButtonCount ? kButtons[i] : "";
}

bool axisFromName(std::string_view name, InputAxis* out) {
  for (size_t i = 0; i < kAxisCount; ++i)
    if (name == kAxes[i]) {
      if (out) *out = static_cast<InputAxis>(i);
      return true;
    }
  return false;
}

bool buttonFromName(std::string_view name, InputButton* out) {
  for (size_t i = 0; i < kButtonCount; ++i)
    if (name == kButtons[i]) {
      if (out) *out = static_cast<InputButton>(i);
      return true;
    }
  return false;
}

}  // namespace engine
