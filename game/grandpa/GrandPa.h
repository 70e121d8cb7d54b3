#pragma once
// GrandPa: wanders from room to room along authored waypoints, sits on his
// seat in the TV lawn, gets angry when the baby annoys him, chases it with a
// proximity bar, and catches it if it stays close. His reactions to thrown
// objects, water and shocks all end in GetAngry, the one place that stops
// his other routines and starts a fresh chase.

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/nav/nav_agent.h"
#include "engine/render/components.h"

namespace engine {
class Slider;
class Image;
class UIWorldPop;
}  // namespace engine

namespace game {

class GrandPa : public engine::Behaviour {
 public:
  engine::Ref<engine::NavMeshAgent> agent;
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::RigWeight> rightHandRig;
  engine::Ref<engine::RigWeight> leftHandRig;
  engine::Ref<engine::Transform> baby;  // chase target
  engine::Ref<engine::GameObject> dummyBaby;
  engine::Ref<engine::Camera> grandpaCamera;
  engine::Ref<engine::Camera> babyCamera;
  engine::Ref<engine::GameObject> damagePNG;
  engine::Ref<engine::GameObject> fadeInImage;
  engine::Ref<engine::GameObject> pariticleBang;
  engine::Ref<engine::GameObject> PlayerControls;
  engine::Ref<engine::Slider> chaseFillSlider;
  engine::Ref<engine::UIWorldPop> hitPop;  // "Bonk!" over his head on every flinch; optional
  float maxChaseDistance = 20;             // metres: beyond this he gives up
  float minChaseDistance = 6;              // metres: below this he catches the baby
  std::vector<engine::Ref<engine::Transform>> KitchenWaypoints;
  std::vector<engine::Ref<engine::Transform>> TVLawnWaypoints;
  std::vector<engine::Ref<engine::Transform>> BedRoomWaypoints;
  std::vector<engine::Ref<engine::Transform>> LaundryRoomWaypoints;
  std::vector<std::vector<engine::Ref<engine::Transform>>>
      allLocations;  // kitchen, TV lawn, bedroom, laundry
  std::vector<engine::Ref<engine::Transform>> currentWaypoints;
  bool isAngry = false;
  bool isAttacking = false;
  bool isShocked = false;
  engine::RoutineHandle chaseRoutine;
  engine::RoutineHandle shockRoutine;
  engine::Ref<engine::AudioSource> audioSource;
  engine::ClipHandle angry;
  engine::ClipHandle hit;
  engine::ClipHandle babyLaugh;

  void Start() override;
  void Update() override;
  void OnParticleCollision(engine::GameObject* emitter) override;

  void GetAngry();
  void SelectTool(int index);
  void GetHit();
  void StopShockEffect();
  void DealDamage();

  // What a player (and a test) can see him doing.
  std::string mood() const;

 private:
  engine::Routine Wander();
  engine::Routine Visit(std::vector<engine::Ref<engine::Transform>> route);
  engine::Routine WaitForAnimation(std::string state);
  engine::Routine Chase();
  engine::Routine UpdateBar(float target);
  engine::Routine Catch();
  engine::Routine ResumeAfter(float seconds);
  engine::Routine PushBack(engine::Vec3 direction);
  engine::Routine ShockLoop();

  // The red burst over his head, shown while he is angry so a player sees
  // his mood without reading anything (found by name; optional).
  engine::Ref<engine::GameObject> angerMark_;

  void setBool(const char* name, bool v);
  void setTrigger(const char* name);
  void play(const char* state);
  void stopAgent();
};

}  // namespace game
