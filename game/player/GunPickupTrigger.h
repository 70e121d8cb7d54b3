#pragma once
// The weapon pickups, from the player's side: walking into a pickup (a
// trigger contact between the player and an object with one of the five
// weapon tags) opens a panel asking whether to try that weapon; confirming
// equips it on the player's PickAndThrow and hides the pickup until the
// weapon is gone. It also holds the three rigs that put the baby's hands
// and head on a held weapon (weight 1) and take them off again (0).
//
// The tag picks the weapon; a word in the pickup's name picks the picture
// and the question (a name with none of the words leaves the panel as it
// was, and the tag still decides what is equipped):
//
//   tag        name word  picture  question
//   Rocket     Rocket     0        "Do You want to try Fruit Launcher?"
//   WaterGun   Water      1        "Do You want to try Water Gun?"
//   ShockGun   Shock      2        "Do You want to try Electric Shock Gun?"
//   archery    Archery    3        "Do You want to try Archery?"
//   crossBow   CrossBow   4        "Do You want to try CrossBow?"
//
// Only the pickup confirmed last comes back when a weapon goes.

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace game {

class PickAndThrow;

class GunPickupTrigger : public engine::Behaviour {
 public:
  static constexpr int kWeapons = 5;  // rows of the table above; gunSprites holds one picture each

  // Set when the trigger starts; the weapon code reaches it here.
  static inline engine::Ref<GunPickupTrigger> instance;

  engine::Ref<engine::GameObject> triggeredObject;  // pickup entered last; cleared by a cancel
  engine::Ref<engine::GameObject> pickedGun;        // pickup confirmed last; hidden while its weapon is held
  engine::Ref<PickAndThrow> pickThrowManager;       // receives the weapon
  engine::Ref<engine::GameObject> pickupPanel;      // the question, a confirm and a cancel button
  std::vector<std::string> gunSprites;              // UI sprite names by picture index
  engine::Ref<engine::Text> gunText;                // the question
  engine::Ref<engine::Image> gunImage;              // the weapon's picture
  engine::Ref<engine::RigWeight> RightHand;
  engine::Ref<engine::RigWeight> LeftHand;
  engine::Ref<engine::RigWeight> HeadAim;

  void Start() override;
  void OnTriggerEnter(engine::Collider* other) override;

  void OnPickupConfirmed();
  void OnPickupCancelled();
  void EnableGunAfterDelay();  // shows pickedGun again, at once
  void SetWeight(int value);   // 0 or 1, on all three rigs
  // Puts gunSprites[index] into gunImage and `text` into gunText; an index
  // outside gunSprites leaves the picture with a log line.
  void videos_Text(int index, const std::string& text);
};

}  // namespace game
