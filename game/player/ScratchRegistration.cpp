/*
 * Registers Pick_Throw_Manager and supplies the two tests that keep both controllers' reach in
 * step with the orbit camera. PickAndThrow::kReach is the common measure: checkPickRange holds
 * pickRange to it, and checkCameraReach holds the camera's distance to at least kMinReachPastBaby
 * below it. Together they leave a pick at least about 0.99 m past the baby, the 1 m minimum less
 * the 0.01 m tolerance on pickRange. registerPlayerComponents runs the registration and attaches
 * the camera test.
 */
#include "game/player/ScratchRegistration.h"

#include <cmath>
#include <cstdio>

#include "engine/core/registry.h"
#include "game/player/PickAndThrow.h"
#include "game/player/Pick_Throw_Manager.h"

namespace game::detail {
using namespace engine;

namespace {
// Formats a length for the messages below. %g drops trailing zeros, so 1 reads "1 m" and 2.5 reads
// "2.5 m", and its six significant digits fit well inside the 32 bytes.
std::string metres(float m) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g m", static_cast<double>(m));
  return buf;
}

// Both controllers aim from the same camera, so they reach as far past the
// baby only when they reach as far from the camera.
std::string checkPickRange(const float& range, std::string*) {
  // The tolerance is one centimetre either way, so a value that went through decimal text still
  // passes: 0.005 off is accepted, 0.02 off is refused. A NaN fails the comparison and is refused
  // as well.
  if (std::fabs(range - PickAndThrow::kReach) <= 0.01f) return "";
  return "pickRange " + metres(range) + " differs from PickAndThrow's reach of " +
         metres(PickAndThrow::kReach) +
         " from the camera, so the two controllers would reach different distances past the baby; set it "
         "to " +
         metres(PickAndThrow::kReach);
}
}  // namespace

std::string checkCameraReach(const float& distance, std::string*) {
  // What is left past the baby is the reach less the distance. If kReach were 6, a distance of 5
  // would leave exactly 1 and pass, while 5.5 would leave 0.5 and be refused. The test for a
  // negative distance is needed on its own, because subtracting one makes the remainder larger and
  // would pass the second test.
  if (distance >= 0 && PickAndThrow::kReach - distance >= kMinReachPastBaby) return "";
  return "distance " + metres(distance) + " leaves the pick reach (" + metres(PickAndThrow::kReach) +
         " from the camera, both controllers) less than " + metres(kMinReachPastBaby) +
         " past the baby; keep the camera within " + metres(PickAndThrow::kReach - kMinReachPastBaby) +
         " of it";
}

// Has to run once only; the guard is in registerPlayerComponents, which calls this last.
void registerScratchComponents() {
  // Kept in a variable so that registerWeaponHandlers can extend this same entry once the fields
  // and handlers are in.
  auto scratch = registry().add<Pick_Throw_Manager>("Pick_Throw_Manager");
  // In this chain expects and checkedBy qualify the field just before them, so a field slipped in
  // between would take over the condition. For example, checkedBy<float> belongs to pickRange and
  // would no longer test it if holdPosition were moved ahead of it.
  scratch.field("granny", &Pick_Throw_Manager::granny)
      .expects("GrandPa")
      .field("pickableLayer", &Pick_Throw_Manager::pickableLayer)
      .field("interactionLayers", &Pick_Throw_Manager::interactionLayers)
      .field("pickSprite", &Pick_Throw_Manager::pickSprite)
      .field("throwSprite", &Pick_Throw_Manager::throwSprite)
      .field("FireButton", &Pick_Throw_Manager::FireButton)
      .field("waterFireButton", &Pick_Throw_Manager::waterFireButton)
      .field("chestOpenBtn", &Pick_Throw_Manager::chestOpenBtn)
      .field("RatMachineButton", &Pick_Throw_Manager::RatMachineButton)
      .field("catRightHand", &Pick_Throw_Manager::catRightHand)
      .field("scratchBtn", &Pick_Throw_Manager::scratchBtn)
      .field("scratchPNG", &Pick_Throw_Manager::scratchPNG)
      .field("scratchParticleEffect", &Pick_Throw_Manager::scratchParticleEffect)
      .field("RocketLauncher", &Pick_Throw_Manager::RocketLauncher)
      .field("rocketBullet", &Pick_Throw_Manager::rocketBullet)
      .field("waterGun", &Pick_Throw_Manager::waterGun)
      .field("waterBullet", &Pick_Throw_Manager::waterBullet)
      .field("shockGun", &Pick_Throw_Manager::shockGun)
      .field("shockBullet", &Pick_Throw_Manager::shockBullet)
      .field("bowModel", &Pick_Throw_Manager::bowModel)
      .field("crossbow_2", &Pick_Throw_Manager::crossbow_2)
      .field("arrowTemplate", &Pick_Throw_Manager::arrowTemplate)
      .field("bulletCountText", &Pick_Throw_Manager::bulletCountText)
      .field("maxBullets", &Pick_Throw_Manager::maxBullets)
      .field("maxWaterTime", &Pick_Throw_Manager::maxWaterTime)
      .field("maxShockTime", &Pick_Throw_Manager::maxShockTime)
      .field("pickRange", &Pick_Throw_Manager::pickRange)
      .checkedBy<float>(checkPickRange)
      .field("holdPosition", &Pick_Throw_Manager::holdPosition)
      .field("firePoint", &Pick_Throw_Manager::firePoint)
      .field("arrowHoldPoint", &Pick_Throw_Manager::arrowHoldPoint)
      .field("arrowHoldPoint_2", &Pick_Throw_Manager::arrowHoldPoint_2)
      .field("pickDropButton", &Pick_Throw_Manager::pickDropButton)
      .field("throwForce", &Pick_Throw_Manager::throwForce)
      .field("fireSpeed", &Pick_Throw_Manager::fireSpeed)
      .field("playerCamera", &Pick_Throw_Manager::playerCamera)
      .field("heldObject", &Pick_Throw_Manager::heldObject)
      .field("scratchableObject", &Pick_Throw_Manager::scratchableObject)
      .field("heldObjectRb", &Pick_Throw_Manager::heldObjectRb)
      .field("currentBullets", &Pick_Throw_Manager::currentBullets)
      .field("currentScratches", &Pick_Throw_Manager::currentScratches)
      .field("remainingWaterTime", &Pick_Throw_Manager::remainingWaterTime)
      .field("remainingShockTime", &Pick_Throw_Manager::remainingShockTime)
      .field("currentChest", &Pick_Throw_Manager::currentChest)
      .expects("ChestManager")
      .field("isFiringWater", &Pick_Throw_Manager::isFiringWater)
      .field("isFiringShock", &Pick_Throw_Manager::isFiringShock)
      .field("currentArrow", &Pick_Throw_Manager::currentArrow)
      .field("objectiveManager", &Pick_Throw_Manager::objectiveManager)
      .expects("ObjectiveManager")
      .field("ratMachine", &Pick_Throw_Manager::ratMachine)
      .expects("RatMachine")
      .field("scratchSound", &Pick_Throw_Manager::scratchSound)
      .field("duckSound", &Pick_Throw_Manager::duckSound)
      .field("arrowSound", &Pick_Throw_Manager::arrowSound)
      .field("audioSource", &Pick_Throw_Manager::audioSource)
      .handler("HandlePickDrop", &Pick_Throw_Manager::HandlePickDrop)
      .handler("TryPickObject", &Pick_Throw_Manager::TryPickObject)
      .handler("DropObject", &Pick_Throw_Manager::DropObject)
      .handler("Scratch", &Pick_Throw_Manager::Scratch)
      .handler("CheckForPickable", &Pick_Throw_Manager::CheckForPickable)
      .handler("DisableScratchHand", &Pick_Throw_Manager::DisableScratchHand);
  // The chests' weapon rewards call the equip routines by these names.
  registerWeaponHandlers(scratch);
}

}  // namespace game::detail
