#pragma once
// What an impact does to a household object or a projectile: its sound, its
// breaking into pieces, a plunger sticking to what it hit, a hit on GrandPa,
// and the throwing objectives. Only the first impact faster than
// kImpactSpeed after a pick-up counts; gentler bumps leave it ready.
//
// Own tags that matter: "Bullet" (gone 2 s after it is enabled), "Plunger"
// (sticks), "Flower" (its breaking is the flower objective). A name that
// contains "football" can score in a trigger tagged "FootBallNet".

#include "engine/audio/audio_source.h"
#include "engine/core/collision.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/physics/components.h"

namespace game {

class ThrowableObject : public engine::Behaviour {
 public:
  static constexpr float kImpactSpeed = 5;        // m/s of relative speed; an impact must exceed it
  static constexpr float kPieceLife = 2;          // seconds the pieces of a broken object stay
  static constexpr float kBulletLife = 2;         // seconds a "Bullet" lives after it is enabled
  static constexpr float kStickTime = 3;          // seconds a plunger stays stuck
  static constexpr float kFallenPlungerLife = 1;  // seconds a plunger stays after falling off
  static constexpr float kScatterForce = 5;       // explosion strength on the pieces
  static constexpr float kScatterRadius = 2;      // metres
  static constexpr float kBurstLife = 1;  // seconds the impact puff's object stays (its sparks live 0.45)

  bool hasCollided = false;     // an impact was handled since the last pick-up; later ones are ignored
  bool thrownByPlayer = false;  // set by the throw, drop and fire code; only then does GrandPa count a hit
  engine::Ref<engine::GameObject> brokenVersion;  // template: direct children are the pieces; may be empty
  engine::Ref<engine::Rigidbody> rb;              // taken when created
  engine::ClipHandle audioClip;                   // impact sound
  // Plays the impact sound, placed where the impact happens: handed over by
  // whoever picked or threw the object (the baby's source), and passed on to
  // what a thrown object strikes. Empty: the impact is silent.
  engine::Ref<engine::AudioSource> impactSource;
  int impactBurst = 18;  // sparks in the puff shown where an impact happens; 0: none

  void Awake() override;
  void OnEnable() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnTriggerEnter(engine::Collider* other) override;

  void ResetCollisionState();
  void StickToSurface(const engine::Collision& collision);
  void ScatterPieces(engine::GameObject* brokenObj);
  void UnstickAndDestroy();

 private:
  void hitGrandPa(engine::GameObject* other);
  void spawnImpactBurst();
};

}  // namespace game
