// PickAndThrow's side of the weapon set: the points where its weapons
// differ from the other controller's (see WeaponSet.h).

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/physics/components.h"
#include "engine/render/components.h"
#include "game/core/GameTexts.h"
#include "game/core/ObjectiveManager.h"
#include "game/core/PrefsKeys.h"
#include "game/core/SceneCalls.h"
#include "game/player/AnimationStyleSwitcher.h"
#include "game/player/GunPickupTrigger.h"
#include "game/player/PickAndThrow.h"
#include "game/player/Pick_Throw_Manager.h"
#include "game/player/ThrowableObject.h"
#include "game/player/WeaponSet.inl"

namespace game {
using namespace engine;

template class WeaponSet<PickAndThrow>;

Camera* PickAndThrow::shotCamera() { return Camera::main(); }

ClipHandle PickAndThrow::objectiveClip(std::string_view field) {
  // The objective manager keeps the shot sounds; read by name so that its
  // other fields are its own business.
  Component* manager = objectiveManager ? static_cast<Component*>(objectiveManager.get())
                                        : static_cast<Component*>(ObjectiveManager::instance.get());
  const ClipHandle* clip = fieldValue<ClipHandle>(manager, field);
  return clip ? *clip : ClipHandle{};
}

ClipHandle PickAndThrow::duckClip() { return objectiveClip("duckSound"); }
ClipHandle PickAndThrow::arrowClip() { return objectiveClip("arrowSound"); }

void PickAndThrow::projectileLaunched(ThrowableObject& projectile, bool isRocket) {
  projectile.impactSource = audioSource;  // its impact is heard through the baby's source
  if (isRocket)
    Log::info(std::string(texts::kLogThrownByPlayer) + " " + (projectile.thrownByPlayer ? "True" : "False"));
}

namespace {
AnimationStyleSwitcher* styles(PickAndThrow& c) {
  if (AnimationStyleSwitcher* s = AnimationStyleSwitcher::Instance.get()) return s;
  return c.styleSwitcher.get();
}
}  // namespace

void PickAndThrow::weaponEquipped() {
  if (AnimationStyleSwitcher* s = styles(*this)) s->ApplyStyleB();
  if (GunPickupTrigger* pickup = GunPickupTrigger::instance.get()) pickup->SetWeight(1);
}

void PickAndThrow::weaponDisabled() {
  if (GunPickupTrigger* pickup = GunPickupTrigger::instance.get()) pickup->SetWeight(0);
  if (AnimationStyleSwitcher* s = styles(*this)) s->ApplyStyleA();
}

Component* PickAndThrow::shockGrandPa() {
  // The chosen GrandPa is the one of the baby-and-GrandPa chooser's list at
  // the stored index (GrandPa 0 for an index outside it, as the chooser
  // shows); without that chooser, the GrandPa that is shown in the scene.
  Component* found = nullptr;
  if (Component* chooser = findInScene("SelectPlayer")) {
    if (auto* list = fieldValue<std::vector<Ref<GameObject>>>(chooser, "grandPa")) {
      const int index = PrefsKeys::SelectedGrandPaIndex.get();
      if (index >= 0 && static_cast<size_t>(index) < list->size()) {
        found = findComponent((*list)[static_cast<size_t>(index)].get(), "GrandPa");
      } else if (!list->empty()) {
        // The chooser shows GrandPa 0 for such an index: the shock must calm him.
        Log::info("PickAndThrow: SelectedGrandPaIndex " + std::to_string(index) + " is outside the " +
                  std::to_string(list->size()) + " GrandPas of SelectPlayer; GrandPa 0 is used");
        found = findComponent(list->front().get(), "GrandPa");
      }
    }
  }
  if (!found) found = findInScene("GrandPa");
  grandPa = dynamic_cast<Behaviour*>(found);
  return found;
}

void PickAndThrow::putAwayOtherWeapons() {
  // One weapon in the baby's hands: a pickup's weapon replaces a chest's.
  if (Pick_Throw_Manager* second = Pick_Throw_Manager::instance.get(); second && second->armed())
    second->DisableAllWeapons();
}

Collider* PickAndThrow::nockedArrowGuard(bool crossbow) {
  // The bow's arrow keeps clear of the baby's sphere, the crossbow's of its
  // capsule; a baby with no sphere guards the bow's arrow with its capsule,
  // or the nocked arrow (kinematic, in the hands) would shove the baby.
  GameObject* go = gameObject();
  if (!crossbow)
    if (Collider* sphere = go->GetComponent<SphereCollider>()) return sphere;
  return go->GetComponent<CapsuleCollider>();
}

}  // namespace game
