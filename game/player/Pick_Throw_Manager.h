#pragma once
// The player's second interaction controller: scratching, and a pick and drop
// of its own. It runs beside PickAndThrow on the baby, with its own on-screen
// buttons: pick/drop, scratch, open the chest, start the rat machine.
//
// Every frame, while it carries nothing, it asks what the centre of the
// screen shows within `pickRange` (CheckForPickable) and shows the buttons
// that fit: a pickable (scratch, and pick/drop when it is tagged "Pickable"
// and not a rat), GrandPa
// (scratch), the rat machine, a closed chest.
//
// Scratching shows the cat's paw and the scratch image for 0.35 s and plays
// the scratch sound. GrandPa scratched gets angry; a rat is scratched away
// (and when the last one is gone the machine takes them all back); an
// ordinary object is scratched away too, and every second scratch in a row
// angers GrandPa. A football cannot be scratched.
//
// Who owns which press (one press never acts twice): PickAndThrow owns the
// "Pick" input (keyboard, gamepad and the HUD's pick button); this
// controller never reads it and picks or drops only when its own
// pickDropButton is clicked (the scene binds the click to HandlePickDrop). It
// owns the "Scratch" input (Q, the gamepad's east button, the HUD's scratch
// button). The chest and rat-machine buttons are only shown and hidden here;
// the scene binds their clicks to the hub's OpenChest and the rat machine's
// ReleaseRats. The baby has one free hand: neither controller picks while the
// other carries something.
//
// A drop throws the object at what the centre of the screen shows within
// 100 m (past the object itself and the baby), or along the camera's aim
// when nothing is there.
//
// The toy weapons are WeaponSet's (WeaponSet.h), the same routines as
// PickAndThrow's; a chest's reward equips them here by their handler names
// (pickRocketLauncher, pickWaterGun, pickShockGun). Where this controller's
// weapons differ: shots follow playerCamera, the duck and arrow sounds are
// its own fields, a fruit shot writes no log line, the baby's crawl style
// and hand rigs are left alone, a shock stop calms `granny` (or, with none
// set, the GrandPa on show), and a nocked arrow of either bow keeps clear
// of the baby's capsule.
//
// Its weapons are its own objects, with their own fire and spray buttons
// and shot count: a shared model would be "shown" for both controllers
// and one click would fire from both, a shared spray gun would drain on
// both. The two never hold a weapon at once: equipping either puts away
// the other's weapon. A "Pick" press while this controller is armed is its
// fire button's; PickAndThrow, the one reader of "Pick", passes it on.

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/physics/components.h"
#include "engine/render/components.h"
#include "engine/ui/text.h"
#include "game/player/WeaponSet.h"

namespace game {

class Pick_Throw_Manager : public WeaponSet<Pick_Throw_Manager> {
 public:
  static constexpr float kMoveSeconds = 0.3f;          // to bring a picked object to the hold point
  static constexpr float kScratchHandSeconds = 0.35f;  // the paw and the image stay up this long
  static constexpr float kDropRayLength = 100;         // metres from the camera a drop aims through
  static constexpr float kEffectSeconds = 3;           // a scratch effect's copy is gone after this
  static constexpr int kScratchesToAnger = 2;          // ordinary scratches in a row that anger GrandPa

  // The latest controller, set when it starts.
  static inline engine::Ref<Pick_Throw_Manager> instance;

  // Angered by scratches; the shock gun's GrandPa. Empty: the scene's shown GrandPa.
  engine::Ref<engine::Behaviour> granny;
  engine::LayerMask pickableLayer = engine::LayerMask::none();      // what can be picked (and scratched)
  engine::LayerMask interactionLayers = engine::LayerMask::none();  // what the aim test sees, walls included
  engine::Ref<engine::GameObject> pickSprite;                       // pick icon of the pick/drop button
  engine::Ref<engine::GameObject> throwSprite;                      // throw icon of the pick/drop button
  engine::Ref<engine::GameObject> FireButton;
  engine::Ref<engine::GameObject> waterFireButton;
  engine::Ref<engine::GameObject> chestOpenBtn;           // shown while a closed chest is aimed at
  engine::Ref<engine::GameObject> RatMachineButton;       // shown while the rat machine is aimed at
  engine::Ref<engine::GameObject> catRightHand;           // the paw, shown during a scratch
  engine::Ref<engine::GameObject> scratchBtn;             // shown while something scratchable is aimed at
  engine::Ref<engine::GameObject> scratchPNG;             // the scratch image, shown during a scratch
  engine::Ref<engine::GameObject> scratchParticleEffect;  // template; may be empty
  engine::Ref<engine::GameObject> RocketLauncher;
  engine::Ref<engine::GameObject> rocketBullet;  // template
  engine::Ref<engine::GameObject> waterGun;
  engine::Ref<engine::GameObject> waterBullet;
  engine::Ref<engine::GameObject> shockGun;
  engine::Ref<engine::GameObject> shockBullet;
  engine::Ref<engine::GameObject> bowModel;
  engine::Ref<engine::GameObject> crossbow_2;
  engine::Ref<engine::GameObject> arrowTemplate;  // template
  engine::Ref<engine::Text> bulletCountText;
  int maxBullets = 5;
  float maxWaterTime = 3;                       // seconds
  float maxShockTime = 3;                       // seconds
  float pickRange = 3;                          // metres from the camera: the aim and pick rays
  engine::Ref<engine::Transform> holdPosition;  // where a picked object is carried
  engine::Ref<engine::Transform> firePoint;
  engine::Ref<engine::Transform> arrowHoldPoint;
  engine::Ref<engine::Transform> arrowHoldPoint_2;
  engine::Ref<engine::GameObject> pickDropButton;
  float throwForce = 10;                     // N s: the drop's impulse
  float fireSpeed = 0;                       // m/s of projectiles
  engine::Ref<engine::Camera> playerCamera;  // origin of every ray; the main camera at start
  engine::Ref<engine::GameObject> heldObject;
  engine::Ref<engine::GameObject> scratchableObject;  // what the next scratch hits
  engine::Ref<engine::Rigidbody> heldObjectRb;
  int currentBullets = 0;
  int currentScratches = 0;                     // scratches counted toward angering GrandPa
  float remainingWaterTime = 0;                 // seconds
  float remainingShockTime = 0;                 // seconds
  engine::Ref<engine::Behaviour> currentChest;  // the ChestManager last aimed at
  bool isFiringWater = false;
  bool isFiringShock = false;
  engine::Ref<engine::GameObject> currentArrow;
  engine::Ref<engine::Behaviour> objectiveManager;  // may be empty: no objective is reported
  engine::Ref<engine::Behaviour> ratMachine;        // may be empty: rats are never put back
  engine::ClipHandle scratchSound;
  engine::ClipHandle duckSound;
  engine::ClipHandle arrowSound;
  engine::Ref<engine::AudioSource> audioSource;  // one-shot sounds

  void Start() override;
  void Update() override;

  void HandlePickDrop();  // the pick/drop button's click
  void TryPickObject();
  void DropObject();
  void Scratch();
  void CheckForPickable();
  engine::Routine SmoothMoveToHand(engine::Ref<engine::GameObject> obj, engine::Ref<engine::Transform> hold);
  void DisableScratchHand();  // also called 0.35 s after each scratch

 private:
  friend class WeaponSet<Pick_Throw_Manager>;
  // How this controller's weapons differ (WeaponSet.h), in ScratchWeapons.cpp.
  engine::Camera* shotCamera() { return playerCamera.get(); }
  engine::ClipHandle duckClip() const { return duckSound; }
  engine::ClipHandle arrowClip() const { return arrowSound; }
  void playShotSound(const engine::ClipHandle& clip);
  void projectileLaunched(ThrowableObject& projectile, bool isRocket);
  void weaponEquipped() {}
  void weaponDisabled() {}
  void allWeaponsDisabled() {}
  engine::Component* shockGrandPa() { return grannyToAnger(); }
  engine::Collider* nockedArrowGuard(bool crossbow);
  void putAwayOtherWeapons();

  // The ray from playerCamera along its aim; false without a camera or a hit.
  bool castAim(float length, engine::LayerMask mask, engine::GameObject** hit) const;
  // Where a drop goes: at the first thing past the held object and the baby, else the aim.
  engine::Vec3 dropDirection(engine::GameObject* held) const;
  engine::Collider* playerCollider() const;
  engine::Behaviour* grannyToAnger() const;
  bool otherHandFull() const;  // PickAndThrow carries something
  void scratchAway(engine::GameObject* target);
  void setButtons(bool pickDrop, bool scratch, bool ratMachine, bool chest);
};

extern template class WeaponSet<Pick_Throw_Manager>;  // instantiated in ScratchWeapons.cpp

}  // namespace game
