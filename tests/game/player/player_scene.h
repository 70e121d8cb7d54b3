#pragma once
// A small headless scene for the player tests: a floor, the baby (body,
// capsule, movement, state machine, pick controller, hand, arc), the orbit
// camera tagged "MainCamera", and helpers that make pickables and step the
// world at 60 frames per second. Input comes from the engine's script
// controls, as a replay would feed it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/physics/components.h"
#include "engine/render/components.h"
#include "game/core/ChestManager.h"
#include "game/core/GameManager.h"
#include "game/core/GameTexts.h"
#include "game/core/ObjectiveManager.h"
#include "game/player/AnimalController.h"
#include "game/player/AnimationStyleSwitcher.h"
#include "game/player/PickAndThrow.h"
#include "game/player/ThrowableObject.h"
#include "game/player/TouchOrbitCamera.h"
#include "game/player/TrajectoryRenderer.h"

namespace player_test {

using namespace game;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kPlayerLayer = 8;
constexpr int kPickableLayer = 9;

// Counts fixed steps, so a test can tell how many physics steps a body has had.
class StepCounter : public engine::Behaviour {
 public:
  int steps = 0;
  void FixedUpdate() override { ++steps; }
};

// Stands in for GrandPa's hit reaction: counts GetHit calls.
class HitDummy : public engine::Behaviour {
 public:
  int hits = 0;
  void GetHit() { ++hits; }
};

// The rat machine as the player reads it: registered under its scene name
// with the fields the player touches.
class RatMachineDummy : public engine::Behaviour {
 public:
  bool isPlayerNearby = false;
  int released = 0;
  void ReleaseRats() { ++released; }
};

// The scene's objective manager with one sentence at a time, and the count
// of completions across sentences.
class SceneObjectives {
 public:
  void create();  // inside the scene's batch
  void set(std::string_view sentence);
  int completed() const;
  bool escapedFromGranny() const { return game::ObjectiveManager::Obj_escapedFromGranny; }

 private:
  engine::Ref<game::ObjectiveManager> manager_;
  int before_ = 0;  // completions of earlier sentences
};

class PlayerScene : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Steps the world `frames` frames of 1/60 s.
  void tick(int frames = 1);
  void tickSeconds(float seconds) { tick(static_cast<int>(seconds / kFrame + 0.5f)); }

  // Input for the next frames (held until changed) and one-frame presses.
  void setAxis(const char* name, float value);
  void press(const char* button);  // down for the next frame only
  void holdKeyShift(bool held);

  engine::GameObject* makeBox(const std::string& name, engine::Vec3 position, engine::Vec3 size, bool dynamic,
                              float mass = 1);
  // A dynamic box on the pickable layer tagged "Pickable", with an outline and a ThrowableObject.
  engine::GameObject* makePickable(const std::string& name, engine::Vec3 position, float size = 0.4f,
                                   int layer = kPickableLayer);
  // A template (for brokenVersion) with `pieces` small dynamic boxes as children.
  engine::GameObject* makeBrokenTemplate(int pieces);

  // Puts the camera so it looks along `forward` from `eye` (the orbit camera is switched off).
  void placeCamera(engine::Vec3 eye, engine::Vec3 forward);

  engine::GameObject* player = nullptr;
  engine::Rigidbody* playerBody = nullptr;
  AnimalController* controller = nullptr;
  engine::Animator* animator = nullptr;
  PickAndThrow* picker = nullptr;
  AnimationStyleSwitcher* styles = nullptr;
  engine::Transform* hand = nullptr;
  engine::GameObject* camera = nullptr;
  TouchOrbitCamera* orbit = nullptr;
  TrajectoryRenderer* arc = nullptr;
  engine::LineRenderer* arcLine = nullptr;
  engine::GameObject* pickButton = nullptr;
  engine::GameObject* aimDot = nullptr;
  engine::AudioSource* audio = nullptr;
  StepCounter* stepCounter = nullptr;
  SceneObjectives objectives;
  game::GameManager* hub = nullptr;  // opens chests; asks the inventory for keys
  // How often the hub tried to open a chest that was aimed at (it holds no
  // keys, so none opens).
  static int chestOpenAttempts();
};

}  // namespace player_test
