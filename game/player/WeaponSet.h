#pragma once
// The five toy weapons: the fruit launcher (its routines, fields and
// objective call it the rocket launcher), the water gun, the shock gun, the
// bow and the crossbow. One weapon at a time: equipping one disables the
// others, and a weapon is gone once its shots or its spray time run out.
//
// One implementation for every interaction controller that carries the
// weapons. A controller derives from WeaponSet<Itself> and keeps the weapon
// fields as its own members, under the names the scene sets, in its own
// field order:
//   RocketLauncher, rocketBullet (template), FireButton, waterBullet, waterGun,
//   waterFireButton, shockBullet, shockGun, bowModel, crossbow_2,
//   arrowTemplate (template), fireSpeed (m/s), remainingWaterTime,
//   remainingShockTime, maxWaterTime, maxShockTime (seconds), firePoint,
//   arrowHoldPoint, arrowHoldPoint_2, bulletCountText, currentArrow,
//   isFiringWater, isFiringShock, maxBullets, currentBullets.
// It answers the points where controllers differ (the policy), as members
// the weapon set may call:
//   engine::Camera* shotCamera();                 whose forward a shot follows
//   engine::ClipHandle duckClip(), arrowClip();    the shot sounds
//   void playShotSound(const engine::ClipHandle&);
//   void projectileLaunched(ThrowableObject&, bool isRocket);  after a shot is marked
//   void weaponEquipped();                         after every equip
//   void weaponDisabled();                         after every disable routine
//   void allWeaponsDisabled();                     at the end of DisableAllWeapons
//   engine::Component* shockGrandPa();             the GrandPa a shock stop calms
//   engine::Collider* nockedArrowGuard(bool crossbow);  player collider the nocked arrow ignores
//   void putAwayOtherWeapons();                    the other controller's weapon, at every equip
//
// The baby holds one weapon at a time across controllers as well: every
// equip has the other controller put its weapon away (putAwayOtherWeapons),
// so no "WaterFire" hold drains two guns and the one armed controller is
// the one a "Pick" press fires.
//
// Shown is equipped: a weapon model that is active is the weapon held, and
// a spray stream that is active is spraying. The pickup that gave a weapon
// comes back through GunPickupTrigger::instance whenever a weapon goes.
//
// Input: FireButton's click runs FireWeapon (added as a listener when the
// controller is created). The "WaterFire" button sprays while held
// (keys F or the right mouse button, RB or RT on a gamepad, and the
// on-screen waterFireButton that holds it on touch); see sprayWithWaterFire.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"

namespace game {

class ThrowableObject;

template <class Controller>
class WeaponSet : public engine::Behaviour {
 public:
  static constexpr float kReloadDelay = 0.5f;  // seconds from a bow or crossbow shot to the next arrow
  // Seconds a shot arrow stays: an arrow is no "Bullet" (a nocked one must
  // stay), so its timer starts when it leaves the bow.
  static constexpr float kArrowLife = 6;

  void EquipWeapon(engine::GameObject* weapon, engine::GameObject* fireButton);
  void pickRocketLauncher();
  void pickWaterGun();
  void pickShockGun();
  void PickBow();
  void PickCrossBow_2();

  void FireWeapon();
  void FireRocket();
  void FireArrow();
  void FireArrow_2();
  void InstantiateArrow();
  void InstantiateArrowCrossBow_2();

  void StartWaterGun();
  void StopWaterGun();
  void StartShockGun();
  void StopShockGun();
  engine::Routine DrainWaterTime();
  engine::Routine DrainShockTime();

  void DisableRocketLauncher();
  void DisableWaterGun();
  void DisableShockGun();
  void DisableCrossBow();
  void DisableCrossBow_2();
  void DisableAllWeapons();
  void UpdateBulletUI();

  // True while any weapon model is shown.
  bool armed() const;
  // A press of the fire button as a tap on it would be (refused while the
  // button is hidden, so a spray gun ignores it). True when armed: the press
  // was the weapon's, so whoever passed it on leaves it alone.
  bool clickFireButton();

 protected:
  // Adds FireWeapon to FireButton's click; once per controller.
  void listenToFireButton();
  // The per-frame "WaterFire" handling: held, the equipped spray gun sprays;
  // released, both streams stop. Nothing happens while no spray gun is
  // shown and no stream is on: a release with nothing to stop would still
  // calm GrandPa's shock, which is the shock gun's business only.
  void sprayWithWaterFire();
  // A "Pick" press while armed is the fire button's (clickFireButton).
  // True when the press was the weapon's, so the caller leaves it alone:
  // one press never both fires and picks.
  bool fireWithPickPress();

 private:
  Controller& self() { return static_cast<Controller&>(*this); }
  const Controller& self() const { return static_cast<const Controller&>(*this); }
  static bool shown(const engine::GameObject* go) { return go && go->activeSelf(); }
  static void setShown(engine::GameObject* go, bool on) {
    if (go) go->SetActive(on);
  }
  // The shared steps of the disable routines.
  void disableWeapon(engine::GameObject* model, engine::GameObject* fireButton, bool clearsText);
  void nockArrow(engine::Transform* holdPoint, bool crossbow);
  void fireArrow(bool crossbow);
  bool fireButtonListened_ = false;
};

// The weapon routines as handlers of `b`, under their own names.
template <class T>
void registerWeaponHandlers(engine::TypeBuilder<T>& b) {
  b.handler("pickRocketLauncher", &T::pickRocketLauncher)
      .handler("pickWaterGun", &T::pickWaterGun)
      .handler("pickShockGun", &T::pickShockGun)
      .handler("PickBow", &T::PickBow)
      .handler("PickCrossBow_2", &T::PickCrossBow_2)
      .handler("FireWeapon", &T::FireWeapon)
      .handler("FireRocket", &T::FireRocket)
      .handler("FireArrow", &T::FireArrow)
      .handler("FireArrow_2", &T::FireArrow_2)
      .handler("InstantiateArrow", &T::InstantiateArrow)
      .handler("InstantiateArrowCrossBow_2", &T::InstantiateArrowCrossBow_2)
      .handler("StartWaterGun", &T::StartWaterGun)
      .handler("StopWaterGun", &T::StopWaterGun)
      .handler("StartShockGun", &T::StartShockGun)
      .handler("StopShockGun", &T::StopShockGun)
      .handler("DisableRocketLauncher", &T::DisableRocketLauncher)
      .handler("DisableWaterGun", &T::DisableWaterGun)
      .handler("DisableShockGun", &T::DisableShockGun)
      .handler("DisableCrossBow", &T::DisableCrossBow)
      .handler("DisableCrossBow_2", &T::DisableCrossBow_2)
      .handler("DisableAllWeapons", &T::DisableAllWeapons)
      .handler("UpdateBulletUI", &T::UpdateBulletUI);
}

}  // namespace game
