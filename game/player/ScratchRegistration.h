#pragma once
// The scratch controller's part of the player's registration
// (registerPlayerComponents calls it), and the check that ties the reach of
// both interaction controllers to the orbit camera's distance.

#include <string>

namespace game::detail {

// Metres past the baby that a pick reaches at the least: the camera sits
// `distance` behind it and both controllers aim PickAndThrow::kReach from the camera.
inline constexpr float kMinReachPastBaby = 1;

void registerScratchComponents();

// TouchOrbitCamera.distance as a scene gives it: "" when the reach from a
// camera that far back still ends kMinReachPastBaby past the baby.
std::string checkCameraReach(const float& distance, std::string* at);

}  // namespace game::detail
