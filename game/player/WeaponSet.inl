// The weapon routines of WeaponSet.h. Included by each controller's weapon
// source file, which instantiates WeaponSet for its own class; nothing else
// includes it.

#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/components.h"
#include "engine/render/components.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/core/GameManager.h"
#include "game/core/GameTexts.h"
#include "game/core/ObjectiveManager.h"
#include "game/player/GunPickupTrigger.h"
#include "game/player/ScreenAim.h"
#include "game/player/ThrowableObject.h"
#include "game/player/WeaponSet.h"

namespace game {

namespace weapon_detail {
// The play buttons the hub hides while a weapon is held.
inline void showGamePlayButtons(bool on) {
  if (GameManager* hub = GameManager::instance.get())
    if (engine::GameObject* buttons = hub->GamePlayButtons.get()) buttons->SetActive(on);
}
// Where a shot goes: along the camera's line, from the muzzle toward the
// point under the centre dot (ScreenAim.h); the muzzle's own forward
// without a camera, so a shot still leaves the weapon.
inline engine::Vec3 shotDirection(const engine::Camera* cam, const engine::Transform* muzzle) {
  if (cam) return screenAimDirection(cam, muzzle ? muzzle->position() : cam->transform()->position());
  engine::Vec3 f = muzzle ? muzzle->forward() : engine::Vec3::zero();
  return f.magnitude() > 0.00001f ? f.normalized() : engine::Vec3::zero();
}
}  // namespace weapon_detail

template <class C>
bool WeaponSet<C>::armed() const {
  const C& c = self();
  for (const engine::GameObject* m :
       {c.RocketLauncher.get(), c.waterGun.get(), c.shockGun.get(), c.bowModel.get(), c.crossbow_2.get()})
    if (shown(m)) return true;
  return false;
}

template <class C>
void WeaponSet<C>::listenToFireButton() {
  if (fireButtonListened_) return;
  engine::GameObject* go = self().FireButton.get();
  engine::Button* button = go ? go->template GetComponent<engine::Button>() : nullptr;
  if (!button) return;
  button->addListener(this, &WeaponSet::FireWeapon);
  fireButtonListened_ = true;
}

template <class C>
void WeaponSet<C>::EquipWeapon(engine::GameObject* weapon, engine::GameObject* fireButton) {
  DisableAllWeapons();
  // Before the play buttons go: the other's disable brings them back.
  self().putAwayOtherWeapons();
  setShown(weapon, true);
  setShown(fireButton, true);
  weapon_detail::showGamePlayButtons(false);
}

template <class C>
void WeaponSet<C>::pickRocketLauncher() {
  C& c = self();
  EquipWeapon(c.RocketLauncher.get(), c.FireButton.get());
  c.currentBullets = c.maxBullets;
  UpdateBulletUI();
  c.weaponEquipped();
}

template <class C>
void WeaponSet<C>::pickWaterGun() {
  C& c = self();
  EquipWeapon(c.waterGun.get(), c.waterFireButton.get());
  c.remainingWaterTime = c.maxWaterTime;
  c.weaponEquipped();
}

template <class C>
void WeaponSet<C>::pickShockGun() {
  C& c = self();
  EquipWeapon(c.shockGun.get(), c.waterFireButton.get());
  c.remainingShockTime = c.maxShockTime;
  c.weaponEquipped();
}

template <class C>
void WeaponSet<C>::PickBow() {
  C& c = self();
  EquipWeapon(c.bowModel.get(), c.FireButton.get());
  InstantiateArrow();
  c.currentBullets = c.maxBullets;
  UpdateBulletUI();
  c.weaponEquipped();
}

template <class C>
void WeaponSet<C>::PickCrossBow_2() {
  C& c = self();
  EquipWeapon(c.crossbow_2.get(), c.FireButton.get());
  InstantiateArrowCrossBow_2();
  c.currentBullets = c.maxBullets;
  UpdateBulletUI();
  c.weaponEquipped();
}

template <class C>
void WeaponSet<C>::FireWeapon() {
  C& c = self();
  if (shown(c.RocketLauncher.get()))
    FireRocket();
  else if (shown(c.bowModel.get()))
    FireArrow();
  else if (shown(c.crossbow_2.get()))
    FireArrow_2();
}

template <class C>
void WeaponSet<C>::FireRocket() {
  C& c = self();
  if (!shown(c.RocketLauncher.get()) || c.currentBullets <= 0) return;
  engine::Transform* muzzle = c.firePoint.get();
  if (!c.rocketBullet || !muzzle) {
    engine::Log::warning("WeaponSet on '" + name() +
                         "': set rocketBullet and firePoint to fire the launcher; nothing was fired");
    return;
  }
  engine::GameObject* fruit =
      engine::Instantiate(c.rocketBullet.get(), muzzle->position(), muzzle->rotation());
  if (auto* body = fruit->template GetComponent<engine::Rigidbody>())
    body->setVelocity(weapon_detail::shotDirection(c.shotCamera(), muzzle) * c.fireSpeed);
  c.playShotSound(c.duckClip());
  c.currentBullets -= 1;
  if (auto* throwable = fruit->template GetComponent<ThrowableObject>()) {
    throwable->thrownByPlayer = true;
    c.projectileLaunched(*throwable, true);
  }
  engine::Trace::record("weapon_shot", {{"weapon", std::string("RocketLauncher")}});
  UpdateBulletUI();
  if (isCurrentObjective(texts::kUseRocketLauncher)) completeCurrentObjective();
  if (c.currentBullets <= 0) DisableRocketLauncher();
}

template <class C>
void WeaponSet<C>::nockArrow(engine::Transform* holdPoint, bool crossbow) {
  C& c = self();
  if (c.currentArrow) return;
  if (!c.arrowTemplate || !holdPoint) {
    engine::Log::warning("WeaponSet on '" + name() + "': set arrowTemplate and " +
                         (crossbow ? "arrowHoldPoint_2" : "arrowHoldPoint") + " to nock an arrow");
    return;
  }
  engine::GameObject* arrow =
      engine::Instantiate(c.arrowTemplate.get(), holdPoint->position(), holdPoint->rotation());
  c.currentArrow = arrow;
  arrow->transform()->SetParent(holdPoint, true);
  engine::Collider* own = arrow->template GetComponent<engine::Collider>();
  engine::Collider* guard = c.nockedArrowGuard(crossbow);
  if (own && guard) engine::Physics::IgnoreCollision(own, guard);
  // The ignored pair alone does not keep a kinematic arrow carried by the
  // moving baby from shoving it, so the nocked arrow takes no part in
  // physics until it is shot, as a held object does.
  if (own) own->setEnabled(false);
}

template <class C>
void WeaponSet<C>::InstantiateArrow() {
  nockArrow(self().arrowHoldPoint.get(), false);
}

template <class C>
void WeaponSet<C>::InstantiateArrowCrossBow_2() {
  nockArrow(self().arrowHoldPoint_2.get(), true);
}

template <class C>
void WeaponSet<C>::fireArrow(bool crossbow) {
  C& c = self();
  engine::GameObject* arrow = c.currentArrow.get();
  if (!arrow || c.currentBullets <= 0) return;
  if (auto* throwable = arrow->template GetComponent<ThrowableObject>()) {
    throwable->thrownByPlayer = true;
    c.projectileLaunched(*throwable, false);
  }
  engine::Transform* t = arrow->transform();
  t->SetParent(nullptr, true);
  auto* body = arrow->template GetComponent<engine::Rigidbody>();
  if (body) body->setKinematic(false);
  if (auto* own = arrow->template GetComponent<engine::Collider>()) own->setEnabled(true);
  t->localScale = t->localScale.get() * 2.0f;
  if (body)
    body->AddForce(weapon_detail::shotDirection(c.shotCamera(), t) * c.fireSpeed, engine::ForceMode::Impulse);
  // Its streak shows from the moment it leaves the string, not while nocked.
  if (auto* trail = arrow->template GetComponent<engine::TrailRenderer>()) trail->emitting = true;
  c.playShotSound(c.arrowClip());
  c.currentArrow = nullptr;
  c.currentBullets -= 1;
  engine::Trace::record("weapon_shot", {{"weapon", std::string(crossbow ? "crossbow_2" : "bowModel")}});
  UpdateBulletUI();
  engine::Destroy(arrow, kArrowLife);
  if (crossbow)
    this->Invoke(&WeaponSet::InstantiateArrowCrossBow_2, kReloadDelay);
  else
    this->Invoke(&WeaponSet::InstantiateArrow, kReloadDelay);
  if (c.currentBullets <= 0) {
    if (crossbow)
      DisableCrossBow_2();
    else
      DisableCrossBow();
  }
}

template <class C>
void WeaponSet<C>::FireArrow() {
  fireArrow(false);
}

template <class C>
void WeaponSet<C>::FireArrow_2() {
  fireArrow(true);
}

template <class C>
void WeaponSet<C>::StartWaterGun() {
  C& c = self();
  if (c.isFiringWater || c.remainingWaterTime <= 0) return;
  c.isFiringWater = true;
  setShown(c.waterBullet.get(), true);
  this->StartRoutine(DrainWaterTime());
}

template <class C>
void WeaponSet<C>::StartShockGun() {
  C& c = self();
  if (c.isFiringShock || c.remainingShockTime <= 0) return;
  c.isFiringShock = true;
  setShown(c.shockBullet.get(), true);
  this->StartRoutine(DrainShockTime());
}

template <class C>
engine::Routine WeaponSet<C>::DrainWaterTime() {
  C& c = self();
  while (c.isFiringWater && c.remainingWaterTime > 0) {
    c.remainingWaterTime -= engine::Time::deltaTime;
    co_await engine::NextFrame();
  }
  if (c.remainingWaterTime > 0) co_return;  // let go with time left: kept for the next press
  if (isCurrentObjective(texts::kUseWaterGun)) completeCurrentObjective();
  StopWaterGun();
  DisableWaterGun();
}

template <class C>
engine::Routine WeaponSet<C>::DrainShockTime() {
  C& c = self();
  while (c.isFiringShock && c.remainingShockTime > 0) {
    c.remainingShockTime -= engine::Time::deltaTime;
    co_await engine::NextFrame();
  }
  if (c.remainingShockTime > 0) co_return;
  StopShockGun();
  DisableShockGun();
  if (isCurrentObjective(texts::kUseElectricGun)) completeCurrentObjective();
}

template <class C>
void WeaponSet<C>::StopWaterGun() {
  C& c = self();
  c.isFiringWater = false;
  setShown(c.waterBullet.get(), false);
}

template <class C>
void WeaponSet<C>::StopShockGun() {
  C& c = self();
  c.isFiringShock = false;
  setShown(c.shockBullet.get(), false);
  if (engine::Component* grandPa = c.shockGrandPa()) engine::callHandler(grandPa, "StopShockEffect", {});
}

template <class C>
void WeaponSet<C>::disableWeapon(engine::GameObject* model, engine::GameObject* fireButton, bool clearsText) {
  C& c = self();
  setShown(model, false);
  setShown(fireButton, false);
  weapon_detail::showGamePlayButtons(true);
  if (clearsText && c.bulletCountText) c.bulletCountText->setText("");
  if (GunPickupTrigger* pickup = GunPickupTrigger::instance.get()) pickup->EnableGunAfterDelay();
  c.weaponDisabled();
}

template <class C>
void WeaponSet<C>::DisableRocketLauncher() {
  disableWeapon(self().RocketLauncher.get(), self().FireButton.get(), true);
}

template <class C>
void WeaponSet<C>::DisableWaterGun() {
  // A gun put away mid-spray (another weapon equipped while the button is
  // held) takes its stream with it.
  if (self().isFiringWater) StopWaterGun();
  disableWeapon(self().waterGun.get(), self().waterFireButton.get(), false);
}

template <class C>
void WeaponSet<C>::DisableShockGun() {
  if (self().isFiringShock) StopShockGun();
  disableWeapon(self().shockGun.get(), self().waterFireButton.get(), false);
}

template <class C>
void WeaponSet<C>::DisableCrossBow() {
  disableWeapon(self().bowModel.get(), self().FireButton.get(), true);
}

template <class C>
void WeaponSet<C>::DisableCrossBow_2() {
  disableWeapon(self().crossbow_2.get(), self().FireButton.get(), true);
}

template <class C>
void WeaponSet<C>::DisableAllWeapons() {
  C& c = self();
  if (shown(c.RocketLauncher.get())) DisableRocketLauncher();
  if (shown(c.waterGun.get())) DisableWaterGun();
  if (shown(c.shockGun.get())) DisableShockGun();
  if (shown(c.bowModel.get())) DisableCrossBow();
  if (shown(c.crossbow_2.get())) DisableCrossBow_2();
  c.allWeaponsDisabled();
}

template <class C>
void WeaponSet<C>::UpdateBulletUI() {
  C& c = self();
  if (c.bulletCountText)
    c.bulletCountText->setText(std::to_string(c.currentBullets) + "/" + std::to_string(c.maxBullets));
}

template <class C>
void WeaponSet<C>::sprayWithWaterFire() {
  C& c = self();
  const bool gun = shown(c.waterGun.get()) || shown(c.shockGun.get());
  if (!gun && !c.isFiringWater && !c.isFiringShock) return;
  if (engine::Input::GetButton("WaterFire")) {
    if (shown(c.waterGun.get()))
      StartWaterGun();
    else if (shown(c.shockGun.get()))
      StartShockGun();
  }
  if (engine::Input::GetButtonUp("WaterFire")) {
    StopWaterGun();
    StopShockGun();
  }
}

template <class C>
bool WeaponSet<C>::clickFireButton() {
  if (!armed()) return false;
  engine::GameObject* go = self().FireButton.get();
  if (engine::Button* button = go ? go->template GetComponent<engine::Button>() : nullptr) button->click();
  return true;
}

template <class C>
bool WeaponSet<C>::fireWithPickPress() {
  if (!armed() || !engine::Input::GetButtonDown("Pick")) return false;
  return clickFireButton();
}

}  // namespace game
