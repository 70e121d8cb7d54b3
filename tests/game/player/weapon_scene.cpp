/*
 * Adds weapons to the base player scene: gun models with their streams and muzzle points under the
 * player's body, fruit and arrow templates to shoot, the fire buttons and the pickup prompt. SetUp
 * runs the base first, because it hangs everything on that scene's player, picker and canvas, then
 * wires the parts by hand into the picker and a new pickup component. Waking the picker again
 * comes last, after its fields are filled. The remaining methods let a test lay down a pickup,
 * hold the water button and count what was fired.
 */
#include "tests/game/player/weapon_scene.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"

using namespace game;  // the game's components, by their design names

using namespace engine;

namespace player_test {

namespace {
// Pairs beginBatch with endBatch by scope, so an early return cannot leave a batch open. Copying
// is deleted because a copy would end the same batch twice.
struct Batch {
  Batch() { World::get().beginBatch(); }
  ~Batch() { World::get().endBatch(); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
};

// The position is relative to the parent, and the object is switched off only after it has been
// created and placed.
GameObject* child(const char* name, Transform* parent, Vec3 at = Vec3::zero(), bool active = true) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform()->localPosition = at;
  go->SetActive(active);
  return go;
}

GameObject* uiButton(const char* name, Transform* canvas) {
  GameObject* go = child(name, canvas, Vec3::zero(), false);
  go->AddComponent<Image>();
  go->AddComponent<Button>();
  return go;
}
}  // namespace

void WeaponScene::SetUp() {
  PlayerScene::SetUp();
  static bool registered = false;
  // The registry outlives a single test while SetUp runs for each, so the static flag keeps
  // ShockDummy from being registered twice. The handler ties the name StopShockEffect to the
  // dummy's method.
  if (!registered) {
    registry().add<ShockDummy>("GrandPa").handler("StopShockEffect", &ShockDummy::StopShockEffect);
    registered = true;
  }
  // A static pointer may still refer to the previous test's component; it is cleared before a new
  // one is added below.
  GunPickupTrigger::instance = nullptr;
  Batch batch;
  Transform* body = player->transform();
  GameObject* mount = child("Weapons", body, {0, 0.3f, 0.9f});
  launcher = child("RocketLauncher", mount->transform(), Vec3::zero(), false);
  // Local offsets add up: the mount's 0.9 and this 0.3 put the fire point 1.2 m ahead of the
  // body's origin, if nothing is scaled.
  GameObject* muzzle = child("FirePoint", launcher->transform(), {0, 0, 0.3f});
  waterGun = child("WaterGun", mount->transform(), Vec3::zero(), false);
  // Inactive under an inactive gun, so both must be switched on before the stream is live.
  waterStream = child("WaterStream", waterGun->transform(), {0, 0, 0.3f}, false);
  waterStream->tag = "WaterParticles";
  shockGun = child("ShockGun", mount->transform(), Vec3::zero(), false);
  shockStream = child("ShockStream", shockGun->transform(), {0, 0, 0.3f}, false);
  shockStream->tag = "ShockParticles";
  bow = child("Bow", mount->transform(), Vec3::zero(), false);
  GameObject* nock = child("ArrowHoldPoint", bow->transform(), {0, 0, 0.2f});
  crossbow = child("CrossBow", mount->transform(), Vec3::zero(), false);
  GameObject* nock2 = child("ArrowHoldPoint_2", crossbow->transform(), {0, 0.05f, 0.2f});

  fruit = World::get().createTemplate("Fruit");
  fruit->tag = "Bullet";
  fruit->AddComponent<Rigidbody>()->mass = 0.3f;
  fruit->AddComponent<SphereCollider>()->radius = 0.05f;
  fruit->AddComponent<ThrowableObject>();
  arrow = World::get().createTemplate("Arrow");
  auto* arrowBody = arrow->AddComponent<Rigidbody>();
  // Kinematic, so gravity and forces leave the arrow alone until something clears the flag.
  arrowBody->setKinematic(true);
  auto* shaft = arrow->AddComponent<CapsuleCollider>();
  shaft->radius = 0.02f;
  shaft->height = 0.3f;
  shaft->direction = 2;
  arrow->AddComponent<ThrowableObject>();
  arrow->AddComponent<TrailRenderer>()->emitting = false;

  // The canvas is reached through the pick button, which must therefore be its direct child.
  GameObject* canvas = pickButton->transform()->parent()->gameObject();
  playButtons = child("PlayButtons", canvas->transform());
  fireButton = uiButton("FireButton", canvas->transform());
  sprayButton = uiButton("WaterFireButton", canvas->transform());
  bulletText = child("BulletCountText", canvas->transform())->AddComponent<Text>();
  hub->GamePlayButtons = playButtons;

  panel = child("PickupPanel", canvas->transform(), Vec3::zero(), false);
  question = child("Question", panel->transform())->AddComponent<Text>();
  picture = child("Picture", panel->transform())->AddComponent<Image>();

  picker->RocketLauncher = launcher;
  picker->rocketBullet = fruit;
  picker->FireButton = fireButton;
  picker->waterBullet = waterStream;
  picker->waterGun = waterGun;
  picker->waterFireButton = sprayButton;
  picker->shockBullet = shockStream;
  picker->shockGun = shockGun;
  picker->bowModel = bow;
  picker->crossbow_2 = crossbow;
  picker->arrowTemplate = arrow;
  picker->fireSpeed = 14;
  picker->firePoint = muzzle->transform();
  picker->arrowHoldPoint = nock->transform();
  picker->arrowHoldPoint_2 = nock2->transform();
  picker->bulletCountText = bulletText;

  pickups = player->AddComponent<GunPickupTrigger>();
  pickups->pickThrowManager = picker;
  pickups->pickupPanel = panel;
  pickups->gunSprites = {"launcher", "water_gun", "shock_gun", "bow", "crossbow"};
  pickups->gunText = question;
  pickups->gunImage = picture;
  const char* parts[] = {"ArmR", "ArmL", "Head"};
  // The order of the names fixes the indices used below: 0 is the right arm, 1 the left, 2 the
  // head.
  for (int i = 0; i < 3; ++i) rigs[i] = child(parts[i], body)->AddComponent<RigWeight>();
  pickups->RightHand = rigs[0];
  pickups->LeftHand = rigs[1];
  pickups->HeadAim = rigs[2];

  grandPa = GameObject::Create("GrandPa")->AddComponent<ShockDummy>();
  // The picker took its fire button when it woke; the button came later here.
  picker->Awake();
}

// Centred 0.4 up with a side of 0.8, the box stands on y = 0 and covers x from 2.6 to 3.4. As a
// trigger it reports the player without blocking him.
GameObject* WeaponScene::makePickup(const std::string& tag, const std::string& name) {
  Batch batch;
  GameObject* go = GameObject::Create(name);
  go->tag = tag;
  go->transform()->setPosition({3, 0.4f, 0});
  auto* box = go->AddComponent<BoxCollider>();
  box->isTrigger = true;
  box->size = {0.8f, 0.8f, 0.8f};
  return go;
}

// The button stays in the given state across frames until a call with false lets it go.
void WeaponScene::holdWaterFire(bool held) {
  InputSystem::instance().script().holdButton(InputButton::WaterFire, held);
}

// Matches the exact copy name, so "Fruit" counts only "Fruit(Clone)". Inactive copies count too;
// templates and objects queued for destruction do not.
int WeaponScene::liveCopies(const std::string& name) {
  int n = 0;
  for (auto& go : World::get().objects())
    if (!go->isTemplate() && !go->destroyQueued() && go->name == name + "(Clone)") ++n;
  return n;
}

}  // namespace player_test
