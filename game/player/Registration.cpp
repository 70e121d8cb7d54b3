/*
 * Fills the engine's type registry with the player's components, pairing each scene name with a
 * pointer to the member it stands for. Each chain builds one type: add names it, field and handler
 * extend it, and checkedBy attaches a test to the field named just before. A test returns an empty
 * string to accept a value and a sentence to refuse it. PickAndThrow and Pick_Throw_Manager both
 * go through registerWeaponHandlers, the latter from registerScratchComponents at the end.
 */
#include "game/player/Registration.h"

#include "engine/core/registry.h"
#include "game/player/AnimalController.h"
#include "game/player/AnimationStyleSwitcher.h"
#include "game/player/GunPickupTrigger.h"
#include "game/player/PickAndThrow.h"
#include "game/player/PickupBob.h"
#include "game/player/ScreenAim.h"
#include "game/player/ScratchRegistration.h"
#include "game/player/ThrowableObject.h"
#include "game/player/TouchOrbitCamera.h"
#include "game/player/TrajectoryRenderer.h"

namespace game {
using namespace engine;

void registerPlayerComponents() {
  // The function-local static keeps its value between calls, so a second call returns before it
  // adds a type twice. It is set before the first add, so a call made from within the registration
  // would return at once too.
  static bool done = false;
  if (done) return;
  done = true;

  // The quoted name and the member pointer are tied together only here: the compiler checks that
  // the member exists, but not the string. A C++ member can be renamed without touching scene data
  // as long as its string stays the same.
  registry()
      .add<AnimalController>("AnimalController")
      .field("walkSpeed", &AnimalController::walkSpeed)
      .field("runSpeed", &AnimalController::runSpeed)
      .field("rotationSpeed", &AnimalController::rotationSpeed)
      .field("jumpForce", &AnimalController::jumpForce)
      .field("groundDistance", &AnimalController::groundDistance)
      .field("groundCheck", &AnimalController::groundCheck)
      .field("canJump", &AnimalController::canJump)
      .field("groundMask", &AnimalController::groundMask)
      .field("anim", &AnimalController::anim)
      .field("rb", &AnimalController::rb)
      .field("cam", &AnimalController::cam)
      .field("moveDir", &AnimalController::moveDir)
      .field("isGrounded", &AnimalController::isGrounded)
      .field("isJumping", &AnimalController::isJumping)
      .field("currentSpeed", &AnimalController::currentSpeed)
      .field("jumpCooldown", &AnimalController::jumpCooldown)
      .field("lastJumpTime", &AnimalController::lastJumpTime);

  // distance is checked because picks are measured from the camera: the farther back it sits, the
  // less reach is left past the baby. checkedBy has to follow distance directly, and its float has
  // to match the type that checkCameraReach takes.
  registry()
      .add<TouchOrbitCamera>("TouchOrbitCamera")
      .field("target", &TouchOrbitCamera::target)
      .field("distance", &TouchOrbitCamera::distance)
      .checkedBy<float>(detail::checkCameraReach)
      .field("sensitivity", &TouchOrbitCamera::sensitivity)
      .field("pitchLimits", &TouchOrbitCamera::pitchLimits)
      .field("yaw", &TouchOrbitCamera::yaw)
      .field("pitch", &TouchOrbitCamera::pitch)
      .field("currentVelocity", &TouchOrbitCamera::currentVelocity)
      .field("desiredPosition", &TouchOrbitCamera::desiredPosition)
      .field("lookHeight", &TouchOrbitCamera::lookHeight)
      .field("shoulderOffset", &TouchOrbitCamera::shoulderOffset)
      .field("wallRise", &TouchOrbitCamera::wallRise);

  registry()
      .add<AnimationStyleSwitcher>("AnimationStyleSwitcher")
      .field("animator", &AnimationStyleSwitcher::animator)
      .field("overrideController", &AnimationStyleSwitcher::overrideController)
      .field("crawlIdle1", &AnimationStyleSwitcher::crawlIdle1)
      .field("crawlWalk", &AnimationStyleSwitcher::crawlWalk)
      .field("crawlRun", &AnimationStyleSwitcher::crawlRun)
      .field("newIdle", &AnimationStyleSwitcher::newIdle)
      .field("newWalk", &AnimationStyleSwitcher::newWalk)
      .field("newRun", &AnimationStyleSwitcher::newRun)
      .field("usingStyleA", &AnimationStyleSwitcher::usingStyleA)
      .handler("ApplyStyleA", &AnimationStyleSwitcher::ApplyStyleA)
      .handler("ApplyStyleB", &AnimationStyleSwitcher::ApplyStyleB)
      .handler("ToggleAnimationStyle", &AnimationStyleSwitcher::ToggleAnimationStyle);

  // Kept in a variable, unlike the other chains in this function, because registerWeaponHandlers
  // below goes on adding to the same entry.
  auto pick = registry().add<PickAndThrow>("PickAndThrow");
  // State that changes in play, such as heldObject and currentBullets, is registered beside the
  // settings, so it can be reached by field name too. SceneLinks::readBool finds fields by string,
  // so dropping a bool's entry would make it return its fallback with no error.
  pick.field("grandPa", &PickAndThrow::grandPa)
      .field("handRig", &PickAndThrow::handRig)
      .field("pickButtonHighlighter", &PickAndThrow::pickButtonHighlighter)
      .field("RocketLauncher", &PickAndThrow::RocketLauncher)
      .field("rocketBullet", &PickAndThrow::rocketBullet)
      .field("FireButton", &PickAndThrow::FireButton)
      .field("waterBullet", &PickAndThrow::waterBullet)
      .field("waterGun", &PickAndThrow::waterGun)
      .field("waterFireButton", &PickAndThrow::waterFireButton)
      .field("shockBullet", &PickAndThrow::shockBullet)
      .field("shockGun", &PickAndThrow::shockGun)
      .field("bowModel", &PickAndThrow::bowModel)
      .field("crossbow_2", &PickAndThrow::crossbow_2)
      .field("arrowTemplate", &PickAndThrow::arrowTemplate)
      .field("aimDot", &PickAndThrow::aimDot)
      .field("rigBlendSpeed", &PickAndThrow::rigBlendSpeed)
      .field("curveHeightMultiplier", &PickAndThrow::curveHeightMultiplier)
      .field("verticalCurve", &PickAndThrow::verticalCurve)
      .field("pickableLayer", &PickAndThrow::pickableLayer)
      .field("blockingLayers", &PickAndThrow::blockingLayers)
      .field("moveDuration", &PickAndThrow::moveDuration)
      .field("throwForce", &PickAndThrow::throwForce)
      .field("fireSpeed", &PickAndThrow::fireSpeed)
      .field("remainingWaterTime", &PickAndThrow::remainingWaterTime)
      .field("remainingShockTime", &PickAndThrow::remainingShockTime)
      .field("maxWaterTime", &PickAndThrow::maxWaterTime)
      .field("maxShockTime", &PickAndThrow::maxShockTime)
      .field("hand", &PickAndThrow::hand)
      .field("firePoint", &PickAndThrow::firePoint)
      .field("arrowHoldPoint", &PickAndThrow::arrowHoldPoint)
      .field("arrowHoldPoint_2", &PickAndThrow::arrowHoldPoint_2)
      .field("bulletCountText", &PickAndThrow::bulletCountText)
      .field("styleSwitcher", &PickAndThrow::styleSwitcher)
      .field("thirdPersonScript", &PickAndThrow::thirdPersonScript)
      .field("trajectoryRenderer", &PickAndThrow::trajectoryRenderer)
      .field("objectiveManager", &PickAndThrow::objectiveManager)
      .field("headphonePos", &PickAndThrow::headphonePos)
      .field("audioSource", &PickAndThrow::audioSource)
      .field("pickClip", &PickAndThrow::pickClip)
      .field("throwClip", &PickAndThrow::throwClip)
      .field("currentChest", &PickAndThrow::currentChest)
      .field("heldObject", &PickAndThrow::heldObject)
      .field("currentArrow", &PickAndThrow::currentArrow)
      .field("isHolding", &PickAndThrow::isHolding)
      .field("isRatMachineTargeted", &PickAndThrow::isRatMachineTargeted)
      .field("isChestTargeted", &PickAndThrow::isChestTargeted)
      .field("isFiringWater", &PickAndThrow::isFiringWater)
      .field("isFiringShock", &PickAndThrow::isFiringShock)
      .field("currentHighlighted", &PickAndThrow::currentHighlighted)
      .field("predictedThrowVelocity", &PickAndThrow::predictedThrowVelocity)
      .field("maxBullets", &PickAndThrow::maxBullets)
      .field("currentBullets", &PickAndThrow::currentBullets)
      .field("throwRange", &PickAndThrow::throwRange)
      .handler("ThrowObject", &PickAndThrow::ThrowObject)
      .handler("TryPickUp", &PickAndThrow::TryPickUp)
      .handler("DisableHighlight", &PickAndThrow::DisableHighlight);
  // registerScratchComponents makes the same call for Pick_Throw_Manager, so a change to
  // registerWeaponHandlers has to suit both types.
  registerWeaponHandlers(pick);

  registry()
      .add<GunPickupTrigger>("GunPickupTrigger")
      .field("triggeredObject", &GunPickupTrigger::triggeredObject)
      .field("pickedGun", &GunPickupTrigger::pickedGun)
      .field("pickThrowManager", &GunPickupTrigger::pickThrowManager)
      .field("pickupPanel", &GunPickupTrigger::pickupPanel)
      .field("gunSprites", &GunPickupTrigger::gunSprites)
      .checkedBy<std::vector<std::string>>([](const std::vector<std::string>& v,
                                              std::string*) -> std::string {
        // The count has to match exactly: a list one short and a list one long are both refused,
        // and the strings themselves are not looked at. The 5 in the message is plain text,
        // separate from kWeapons, so the two have to change together.
        return v.size() == GunPickupTrigger::kWeapons ? "" : "needs one picture for each of the 5 weapons";
      })
      .field("gunText", &GunPickupTrigger::gunText)
      .field("gunImage", &GunPickupTrigger::gunImage)
      .field("RightHand", &GunPickupTrigger::RightHand)
      .field("LeftHand", &GunPickupTrigger::LeftHand)
      .field("HeadAim", &GunPickupTrigger::HeadAim)
      .handler("OnPickupConfirmed", &GunPickupTrigger::OnPickupConfirmed)
      .handler("OnPickupCancelled", &GunPickupTrigger::OnPickupCancelled)
      .handler("EnableGunAfterDelay", &GunPickupTrigger::EnableGunAfterDelay)
      .handler("SetWeight", &GunPickupTrigger::SetWeight);

  // Added with no fields: StreamAim holds no settings and works out its aim anew from the main
  // camera in each LateUpdate.
  registry().add<StreamAim>("StreamAim");

  // rest_ and phase_ are not entered, as Start and Update work them out. A period of 0 or less has
  // no check here and leaves the model still, since Update returns early on it.
  registry()
      .add<PickupBob>("PickupBob")
      .field("model", &PickupBob::model)
      .field("height", &PickupBob::height)
      .field("period", &PickupBob::period)
      .field("turnSpeed", &PickupBob::turnSpeed);

  // Awake overwrites rb with the object's own Rigidbody, whatever was set before it. impactBurst
  // has no check here because spawnImpactBurst skips values of 0 or less and caps larger ones at
  // 200.
  registry()
      .add<ThrowableObject>("ThrowableObject")
      .field("hasCollided", &ThrowableObject::hasCollided)
      .field("thrownByPlayer", &ThrowableObject::thrownByPlayer)
      .field("brokenVersion", &ThrowableObject::brokenVersion)
      .field("rb", &ThrowableObject::rb)
      .field("audioClip", &ThrowableObject::audioClip)
      .field("impactSource", &ThrowableObject::impactSource)
      .field("impactBurst", &ThrowableObject::impactBurst)
      .handler("ResetCollisionState", &ThrowableObject::ResetCollisionState)
      .handler("UnstickAndDestroy", &ThrowableObject::UnstickAndDestroy);

  registry()
      .add<TrajectoryRenderer>("TrajectoryRenderer")
      .field("lr", &TrajectoryRenderer::lr)
      .field("resolution", &TrajectoryRenderer::resolution)
      .field("timeStep", &TrajectoryRenderer::timeStep)
      .field("gravity", &TrajectoryRenderer::gravity)
      .handler("HideTrajectory", &TrajectoryRenderer::HideTrajectory);

  // This function has no once-only guard of its own and counts on done above; a separate call
  // would add Pick_Throw_Manager a second time.
  detail::registerScratchComponents();
}

}  // namespace game
