#pragma once
// The player scene with the toy weapons: the five models on the baby (their
// muzzle, hold points and streams), the fruit and arrow templates, the fire
// and spray buttons, the shot count, the play buttons the hub hides, the
// pickup trigger with its panel and rigs, and a GrandPa stand-in that
// counts the shock stops it is told.

#include <string>

#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/player/GunPickupTrigger.h"
#include "tests/game/player/player_scene.h"

namespace player_test {

// Registered as "GrandPa": what the shock gun's stop reaches by name.
class ShockDummy : public engine::Behaviour {
 public:
  int stops = 0;
  void StopShockEffect() { ++stops; }
};

class WeaponScene : public PlayerScene {
 protected:
  void SetUp() override;

  // A pickup trigger volume tagged `tag` and named `name`, 3 m to the side.
  engine::GameObject* makePickup(const std::string& tag, const std::string& name);
  // The trigger contact of the player walking into `pickup`.
  void enter(engine::GameObject* pickup) {
    pickups->OnTriggerEnter(pickup->GetComponent<engine::Collider>());
  }
  void holdWaterFire(bool held);
  // The live copies of a template, by the name Instantiate gives them.
  static int liveCopies(const std::string& name);

  engine::GameObject* launcher = nullptr;
  engine::GameObject* waterGun = nullptr;
  engine::GameObject* shockGun = nullptr;
  engine::GameObject* bow = nullptr;
  engine::GameObject* crossbow = nullptr;
  engine::GameObject* waterStream = nullptr;
  engine::GameObject* shockStream = nullptr;
  engine::GameObject* fireButton = nullptr;
  engine::GameObject* sprayButton = nullptr;
  engine::GameObject* playButtons = nullptr;
  engine::Text* bulletText = nullptr;
  engine::GameObject* fruit = nullptr;  // template
  engine::GameObject* arrow = nullptr;  // template
  GunPickupTrigger* pickups = nullptr;
  engine::GameObject* panel = nullptr;
  engine::Text* question = nullptr;
  engine::Image* picture = nullptr;
  engine::RigWeight* rigs[3] = {};
  ShockDummy* grandPa = nullptr;
};

}  // namespace player_test
