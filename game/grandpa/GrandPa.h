#pragma once
// GrandPa: wanders from room to room along authored waypoints, sits on his
// seat in the TV lawn, gets angry when the baby annoys him, chases it with a
// proximity bar, and catches it if it stays close. His reactions to thrown
// objects, water and shocks all end in GetAngry, the one place that stops
// his other routines and starts a fresh chase.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/nav/nav_agent.h"
#include "engine/render/components.h"
#include "game/core/ShowTextSequentially.h"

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
  engine::ClipHandle chaseCue;  // once as each chase sets off: the player's signal to run; optional
  // The tip line, told what made him angry as each chase begins; optional.
  engine::Ref<ShowTextSequentially> tipLine;

  // The mark over his head, one look a mood; Hidden while he is calm.
  enum class Mark : uint8_t { Hidden, Angry, Chasing, Shocked };
  // What set him off, for the tip line.
  enum class AngerCause : uint8_t { None, Throw, Water, Shock, ScratchHim, Scratches };

  void Start() override;
  void Update() override;
  void LateUpdate() override;  // the mark faces the camera, after the clips moved his head
  void OnParticleCollision(engine::GameObject* emitter) override;

  void GetAngry();
  // GetAngry, with what made him angry: "throw", "water", "shock", "scratch"
  // (he was scratched) or "scratches" (his things were).
  void GetAngryFrom(std::string cause);
  // The shock gun's hold, as its particles reach him.
  void GetShocked();
  void SelectTool(int index);
  void GetHit();
  void StopShockEffect();
  void DealDamage();

  // What a player (and a test) can see him doing.
  std::string mood() const;
  Mark mark() const;
  static const char* markName(Mark m);  // "hidden", "angry", "chasing", "shocked"
  // The mark on (the default) or off: while off it stays hidden, whatever his mood.
  void ShowMark() { markShown_ = true; }
  void HideMark() { markShown_ = false; }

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

  // The mark over his head, so that a player sees his mood without reading
  // anything (found by name; optional): a red vein mark while he is angry or
  // flinching, "!!" while he runs after the baby, a bolt while the shock holds him.
  engine::Ref<engine::GameObject> angerMark_;
  engine::Ref<engine::GameObject> markLooks_[3];  // Angry, Chase, Shocked children of the mark
  Mark shownMark_ = Mark::Hidden;
  bool markShown_ = true;
  bool chasing_ = false;    // this chase has set off (its first step ran)
  bool flinching_ = false;  // hit, and about to get angry again
  AngerCause cause_ = AngerCause::None;

  void flinch(AngerCause cause);
  void sayCause();
  void showMark();

  void setBool(const char* name, bool v);
  void setTrigger(const char* name);
  void play(const char* state);
  void stopAgent();
};

}  // namespace game
