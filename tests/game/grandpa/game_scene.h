#pragma once
// Scenes made in code for GrandPa's scenarios, the soak run and the frame
// benchmark. No test framework in here: the benchmark builds it too.
//
// The small scene: a 30 x 20 m floor of boxes with border walls and one
// partition, four short rooms of waypoints around the middle, GrandPa with
// everything his behaviour reaches (agent, kinematic body, capsule, state
// machine and a rig for its clips, the catch camera, hand rigs, the baby he
// holds, the proximity bar), the hub with its fail panel, the play camera and
// the baby as a bare point the tests move about.
//
// The whole game (fullGame): the same floor with the crawling baby in place
// of the bare point (body, capsule, movement, state machine, pick and throw,
// throw arc, orbit camera) and a room of throwables, some that break.
//
// loadGameScene() prefers the real game scene (assets/scenes/game.json,
// build index 2) and falls back on the whole-game stand-in while that file
// does not hold a playable house yet.

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/components.h"
#include "engine/render/components.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "game/core/GameManager.h"
#include "game/core/ObjectiveManager.h"
#include "game/grandpa/GrandPa.h"

namespace grandpa_test {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kGameSceneIndex = 2;
constexpr const char* kThrowObjective = "Throw any object at GrandPa 1 time and do not get caught.";

// Every engine and game component type, the scene loader and the asset root
// (the source tree's assets folder). Safe to call before every test.
void registerEverything();

struct SceneOptions {
  bool routes = true;         // false: every room is empty, so GrandPa stands where he starts
  bool laundryEmpty = false;  // the laundry room has no waypoint
  engine::Vec3 grandpaStart{0, 0, 0};
  engine::Vec3 babyStart{-13, 0, -8};
  bool fullGame = false;  // the crawling baby with pick and throw, and props
};

// Waypoint positions (metres, on the floor) and facings (degrees about Y) of the four rooms.
struct Waypoint {
  engine::Vec3 position;
  float yaw = 0;
};
const std::vector<std::vector<Waypoint>>& roomWaypoints();  // kitchen, TV lawn, bedroom, laundry

// Builds the scene; call it from a scene builder (inside the load's batch).
void buildScene(const SceneOptions& options);

// Loads buildScene(options) as build index kGameSceneIndex. False with a message.
bool loadScene(const SceneOptions& options, std::string* error);

// The real game scene when it loads and holds a GrandPa, else the whole-game
// stand-in. `which` says which one ("file" or "stand-in") and why.
bool loadGameScene(std::string* which, std::string* error);

// What a scene holds, looked up in the live scene by name and tag.
struct SceneParts {
  engine::GameObject* grandpaObject = nullptr;
  game::GrandPa* grandpa = nullptr;
  engine::NavMeshAgent* agent = nullptr;
  engine::Animator* animator = nullptr;
  engine::Transform* baby = nullptr;
  engine::Slider* bar = nullptr;
  engine::Image* barFill = nullptr;
  engine::GameObject* failPanel = nullptr;
  engine::Camera* babyCamera = nullptr;
  engine::Camera* grandpaCamera = nullptr;
  engine::Animator* catchCameraAnimator = nullptr;
  engine::GameObject* dummyBaby = nullptr;
  engine::GameObject* playerControls = nullptr;
  engine::RigWeight* leftHand = nullptr;
  engine::RigWeight* rightHand = nullptr;
  game::GameManager* gameManager = nullptr;
  game::ObjectiveManager* objectives = nullptr;

  // Fills the parts from the GrandPa that is shown and his own references;
  // false naming the first part that is missing.
  bool find(std::string* missing);
};

// A static box filling min..max (world metres).
engine::BoxCollider* makeWall(const std::string& name, engine::Vec3 min, engine::Vec3 max,
                              engine::Transform* parent = nullptr);

}  // namespace grandpa_test
