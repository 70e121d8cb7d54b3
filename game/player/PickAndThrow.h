#pragma once
// The player's interaction controller: outlines what the camera aims at,
// picks it up into the hand, shows the throw arc while holding, and throws
// with the velocity the arc shows. It also starts the rat machine and opens
// chests when they are aimed at, and plays the one-shot sounds of picks,
// throws and thrown objects' impacts. The rest of the scene reaches it
// through `instance`.
//
// The throw is split in two: a pick press while holding only sets the
// "Throw" trigger; the throw clip calls ThrowObject at its release moment.
//
// Aiming a throw: the object flies to what the centre of the screen shows.
// The camera ray's first hit in front of the hand, within `throwRange`
// metres of it, is the target; the launch leaves at `throwForce` m/s
// horizontally and climbs just enough for the arc to pass through that
// point, leading a target that walks (GrandPa's agent) by its velocity over
// the flight. With nothing in range the throw is the plain one: the
// camera's horizontal aim x throwForce plus `verticalCurve` at 0.5 x
// `curveHeightMultiplier` upward. The release recomputes the launch from
// where the object really is when the clip lets go, so the preview taken
// from the hold point and the real flight meet at the same target.
// `predictedThrowVelocity` is the impulse: the launch velocity times the
// held body's mass, so every object, light or heavy, flies the arc shown.
//
// The toy weapons are WeaponSet's (WeaponSet.h); their fields are kept here,
// in the scene's field order, and the points where this controller's
// weapons differ from the other controller's are answered below: the main
// camera of the moment aims a shot, the sounds are the objective manager's
// duckSound and arrowSound (read by name), a fruit shot logs its flag, every
// equip applies style B and the pickup's hand rigs, every disable undoes
// both, and a shock stop calms the GrandPa that is shown.
//
// Input while armed: the play buttons (and with them the Pick button) are
// hidden, so a "Pick" press from a key, the mouse or a gamepad is the fire
// button's, as a tap on it would be: it fires the launcher, bow or
// crossbow and nothing is aimed at, picked, thrown or opened in that
// frame. "WaterFire" sprays. The same holds while Pick_Throw_Manager holds
// a chest's weapon: the press clicks that controller's fire button. Unarmed
// (both controllers), "Pick" is the pick button's alone.

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/text.h"
#include "game/player/WeaponSet.h"

namespace engine {
class Camera;
class Collider;
}  // namespace engine

namespace game {

class AnimalController;
class AnimationStyleSwitcher;
class TrajectoryRenderer;

class PickAndThrow : public WeaponSet<PickAndThrow> {
 public:
  static constexpr float kReach = 5;  // metres from the camera to what can be aimed at

  // The latest controller, set when it is created.
  static inline engine::Ref<PickAndThrow> instance;

  engine::Ref<engine::Behaviour> grandPa;  // the GrandPa a shock stop calms, looked up at every stop
  engine::Ref<engine::RigWeight> handRig;  // reaches the hand toward a held object, weight 0..1
  engine::Ref<engine::GameObject> pickButtonHighlighter;  // shown while something is aimed at; may be empty
  engine::Ref<engine::GameObject> RocketLauncher;
  engine::Ref<engine::GameObject> rocketBullet;  // template
  engine::Ref<engine::GameObject> FireButton;
  engine::Ref<engine::GameObject> waterBullet;
  engine::Ref<engine::GameObject> waterGun;
  engine::Ref<engine::GameObject> waterFireButton;
  engine::Ref<engine::GameObject> shockBullet;
  engine::Ref<engine::GameObject> shockGun;
  engine::Ref<engine::GameObject> bowModel;
  engine::Ref<engine::GameObject> crossbow_2;
  engine::Ref<engine::GameObject> arrowTemplate;  // template
  engine::Ref<engine::GameObject> aimDot;         // aim mark, shown while nothing is held
  float rigBlendSpeed = 5;                        // 1/s: how fast the hand rig follows
  float curveHeightMultiplier = 5;                // scales verticalCurve into m/s
  engine::AnimationCurve verticalCurve;           // evaluated at 0.5: the upward part of a throw
  engine::LayerMask pickableLayer = engine::LayerMask::none();  // "Player" is always left out
  // What stops the aim short of a pickable: walls, floors, furniture. A hit
  // on one of these first means nothing is aimed at, so nothing behind a
  // wall glows or can be picked.
  engine::LayerMask blockingLayers = engine::Layers::getMask({"Default", "Ground", "Wall"});
  float moveDuration = 0.3f;            // seconds to bring a picked object to the hand
  float throwForce = 10;                // m/s along the camera's horizontal aim
  float fireSpeed = 0;                  // m/s of projectiles
  float remainingWaterTime = 0;         // seconds
  float remainingShockTime = 0;         // seconds
  float maxWaterTime = 3;               // seconds
  float maxShockTime = 3;               // seconds
  engine::Ref<engine::Transform> hand;  // hold point; start of the arc
  engine::Ref<engine::Transform> firePoint;
  engine::Ref<engine::Transform> arrowHoldPoint;
  engine::Ref<engine::Transform> arrowHoldPoint_2;
  engine::Ref<engine::Text> bulletCountText;
  engine::Ref<AnimationStyleSwitcher> styleSwitcher;  // style B on pick
  engine::Ref<AnimalController> thirdPersonScript;    // its anim gets the "Throw" trigger
  engine::Ref<TrajectoryRenderer> trajectoryRenderer;
  engine::Ref<engine::Behaviour> objectiveManager;
  engine::Ref<engine::Transform> headphonePos;   // read by the game scene hub
  engine::Ref<engine::AudioSource> audioSource;  // one-shot sounds
  engine::ClipHandle pickClip;                   // plays when something is picked up; may be empty
  engine::ClipHandle throwClip;                  // plays as it leaves the hand; may be empty
  engine::Ref<engine::Behaviour> currentChest;   // the ChestManager last aimed at; the hub opens it
  engine::Ref<engine::GameObject> heldObject;
  engine::Ref<engine::GameObject> currentArrow;
  bool isHolding = false;
  bool isRatMachineTargeted = false;  // the next pick press starts the rat machine
  bool isChestTargeted = false;       // the next pick press opens currentChest
  bool isFiringWater = false;
  bool isFiringShock = false;
  engine::Ref<engine::GameObject> currentHighlighted;  // its outline is on
  engine::Vec3 predictedThrowVelocity;  // kg m/s: the throw's impulse, recomputed every frame while holding
  int maxBullets = 5;
  int currentBullets = 0;
  float throwRange = 12;  // metres, horizontal from the hand: farther than this the plain throw

  void Awake() override;
  void Update() override;

  void SoundPlay(const engine::ClipHandle& clip);
  // The same sound heard from `position` (metres, world) rather than from the
  // baby: an impact where it happened, with audioSource's distance settings.
  void SoundPlay(const engine::ClipHandle& clip, engine::Vec3 position);
  void ThrowObject();

  void HighlightPickable();
  void pickBtnFunctionality();
  void TryPickUp();
  void EnableOutline(engine::GameObject* obj);
  void DisableHighlight();
  engine::Routine MoveToHand(engine::Ref<engine::GameObject> obj);

 private:
  friend class WeaponSet<PickAndThrow>;
  // How this controller's weapons differ (WeaponSet.h), in PickAndThrowWeapons.cpp.
  engine::Camera* shotCamera();
  engine::ClipHandle duckClip();
  engine::ClipHandle arrowClip();
  void playShotSound(const engine::ClipHandle& clip) { SoundPlay(clip); }
  void projectileLaunched(ThrowableObject& projectile, bool isRocket);
  void weaponEquipped();
  void weaponDisabled();
  void allWeaponsDisabled() { weaponDisabled(); }
  engine::Component* shockGrandPa();
  engine::Collider* nockedArrowGuard(bool crossbow);
  void putAwayOtherWeapons();
  engine::ClipHandle objectiveClip(std::string_view field);

  void blendHandRig();
  void aim();
  // The camera ray against the pickable and the blocking layers; false when
  // nothing pickable is in reach or a blocker is hit first.
  bool castAim(engine::Camera* cam, engine::GameObject** hitObject, engine::Collider** hitCollider) const;
  // What the centre of the screen shows in front of `from` within
  // throwRange, and its horizontal velocity (m/s) when it walks or rolls.
  bool findThrowTarget(engine::Vec3 from, engine::Vec3* point, engine::Vec3* velocity) const;
  // Launch velocity (m/s) of a throw that leaves from `from`.
  engine::Vec3 launchVelocity(engine::Vec3 from) const;
  float heldMass() const;  // kg; 1 for a held object without a body
  static void setOutline(engine::GameObject* obj, bool on);
};

extern template class WeaponSet<PickAndThrow>;  // instantiated in PickAndThrowWeapons.cpp

}  // namespace game
