// Pick_Throw_Manager's side of the weapon set: the points where its weapons
// differ from PickAndThrow's (see WeaponSet.h and Pick_Throw_Manager.h).

#include "engine/physics/components.h"
#include "game/player/PickAndThrow.h"
#include "game/player/Pick_Throw_Manager.h"
#include "game/player/ThrowableObject.h"
#include "game/player/WeaponSet.inl"

namespace game {
using namespace engine;

template class WeaponSet<Pick_Throw_Manager>;

void Pick_Throw_Manager::playShotSound(const ClipHandle& clip) {
  if (audioSource && clip) audioSource->PlayOneShot(clip);
}

void Pick_Throw_Manager::projectileLaunched(ThrowableObject& projectile, bool) {
  // Its impact is heard through the baby's source, as a dropped object's is.
  projectile.impactSource = audioSource;
}

Collider* Pick_Throw_Manager::nockedArrowGuard(bool) {
  GameObject* go = gameObject();
  return go ? go->GetComponent<CapsuleCollider>() : nullptr;
}

void Pick_Throw_Manager::putAwayOtherWeapons() {
  // One weapon in the baby's hands: a chest's weapon replaces a pickup's.
  if (PickAndThrow* first = PickAndThrow::instance.get(); first && first->armed()) first->DisableAllWeapons();
}

}  // namespace game
