#pragma once
// The named axes and buttons the game reads. Names are the ones scene data,
// scripts and game code use ("Horizontal", "Jump").

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

enum class InputAxis : uint8_t { Horizontal, Vertical, MouseX, MouseY, Count };
enum class InputButton : uint8_t { Jump, Pick, Scratch, WaterFire, Run, Count };

constexpr size_t kAxisCount = static_cast<size_t>(InputAxis::Count);
constexpr size_t kButtonCount = static_cast<size_t>(InputButton::Count);

// "Mouse X" for InputAxis::MouseX.
const char* axisName(InputAxis axis);
const char* buttonName(InputButton button);
// False when the name is not one of ours (exact spelling, as the game uses them).
bool axisFromName(std::string_view name, InputAxis* out);
bool buttonFromName(std::string_view name, InputButton* out);

// Look axes carry a per-frame movement rather than a held position.
constexpr bool isDeltaAxis(InputAxis a) { return a == InputAxis::MouseX || a == InputAxis::MouseY; }

}  // namespace engine
