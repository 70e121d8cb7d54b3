/*
 * Turns a trigger contact into a question and its answer into an equipped weapon. The kKinds table
 * serves both steps: the tag decides whether a contact counts and what is equipped, the name only
 * what the panel shows. triggeredObject carries the pickup from contact to answer, and pickedGun
 * keeps it from the confirm until EnableGunAfterDelay shows it again.
 */
#include "game/player/GunPickupTrigger.h"
#include "game/core/GameTexts.h"

#include <array>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/physics/components.h"
#include "game/player/PickAndThrow.h"

namespace game {
using namespace engine;

namespace {
// One weapon per row. `equip` points to a member of the base WeaponSet<PickAndThrow>, because a
// pointer to a method declared in PickAndThrow itself would not convert to this type.
struct PickupKind {
  std::string_view tag;
  std::string_view nameWord;
  int picture;
  std::string_view question;
  void (WeaponSet<PickAndThrow>::*equip)();
};

// In the order the tags and the names are tried: the first match wins.
const std::array<PickupKind, GunPickupTrigger::kWeapons> kKinds = {{
    {"Rocket", "Rocket", 0, texts::kTryFruitLauncher, &PickAndThrow::pickRocketLauncher},
    {"WaterGun", "Water", 1, texts::kTryWaterGun, &PickAndThrow::pickWaterGun},
    {"ShockGun", "Shock", 2, texts::kTryShockGun, &PickAndThrow::pickShockGun},
    {"archery", "Archery", 3, texts::kTryArchery, &PickAndThrow::PickBow},
    {"crossBow", "CrossBow", 4, texts::kTryCrossBow, &PickAndThrow::PickCrossBow_2},
}};

const PickupKind* kindByTag(const GameObject* go) {
  for (const PickupKind& k : kKinds)
    if (go->CompareTag(k.tag)) return &k;
  return nullptr;
}

// Matches a case-sensitive part of the name: "WaterGun (2)" contains "Water", but "Crossbow" does
// not contain "CrossBow".
const PickupKind* kindByName(const GameObject* go) {
  for (const PickupKind& k : kKinds)
    if (go->name.find(k.nameWord) != std::string::npos) return &k;
  return nullptr;
}
}  // namespace

void GunPickupTrigger::Start() { instance = this; }

void GunPickupTrigger::OnTriggerEnter(Collider* other) {
  GameObject* go = other ? other->gameObject() : nullptr;
  if (!go || !kindByTag(go)) return;
  // Entering a second pickup before answering replaces the first, so a confirm equips the one
  // entered last.
  triggeredObject = go;
  if (const PickupKind* k = kindByName(go)) videos_Text(k->picture, std::string(k->question));
  if (pickupPanel) pickupPanel->SetActive(true);
  Trace::record("pickup_offered", {{"object", go->name}});
}

void GunPickupTrigger::OnPickupConfirmed() {
  // With no pickup remembered, for instance after a cancel, confirming just closes the panel.
  if (GameObject* go = triggeredObject.get()) {
    // Set before the equip: the equip's disabling of the weapon held before
    // shows this pickup, and the hide below puts it away again.
    pickedGun = go;
    if (const PickupKind* k = kindByTag(go)) {
      if (PickAndThrow* picker = pickThrowManager.get())
        (picker->*(k->equip))();
      else
        Log::warning("GunPickupTrigger on '" + name() + "': pickThrowManager is not set; no weapon equipped");
    }
    go->SetActive(false);
  }
  if (pickupPanel) pickupPanel->SetActive(false);
}

void GunPickupTrigger::OnPickupCancelled() {
  if (pickupPanel) pickupPanel->SetActive(false);
  // pickedGun is left alone, so refusing a new weapon does not lose the hidden pickup of the one
  // confirmed before.
  triggeredObject = nullptr;
}

void GunPickupTrigger::EnableGunAfterDelay() {
  if (GameObject* go = pickedGun.get()) go->SetActive(true);
}

void GunPickupTrigger::SetWeight(int value) {
  for (RigWeight* rig : {RightHand.get(), LeftHand.get(), HeadAim.get()})
    if (rig) rig->weight = mathf::clamp01(static_cast<float>(value));
}

void GunPickupTrigger::videos_Text(int index, const std::string& text) {
  // The sign is tested before the cast, since -1 as size_t would be a huge number. With five
  // sprites, 0 to 4 pass.
  if (index >= 0 && static_cast<size_t>(index) < gunSprites.size()) {
    if (gunImage) gunImage->sprite = gunSprites[static_cast<size_t>(index)];
  } else {
    Log::info("GunPickupTrigger: picture " + std::to_string(index) + " is outside gunSprites (" +
              std::to_string(gunSprites.size()) + "); the picture stays");
  }
  if (gunText) gunText->setText(text);
}

}  // namespace game
