#pragma once
// The weapon pickups' questions and the weapon log line, written once, one
// `inline constexpr std::string_view kName = "text";` a line (the scene
// generator may read them as it reads game/core/GameTexts.h).

#include <string_view>

namespace game::texts {

inline constexpr std::string_view kTryFruitLauncher = "Do You want to try Fruit Launcher?";
inline constexpr std::string_view kTryWaterGun = "Do You want to try Water Gun?";
inline constexpr std::string_view kTryShockGun = "Do You want to try Electric Shock Gun?";
inline constexpr std::string_view kTryArchery = "Do You want to try Archery?";
inline constexpr std::string_view kTryCrossBow = "Do You want to try CrossBow?";

inline constexpr std::string_view kLogThrownByPlayer = "ThrownByPlayer";

}  // namespace game::texts
