#include "tests/game/player/house_scene.h"

#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/physics/components.h"
#include "game/player/AnimalController.h"

using namespace game;  // the game's components, by their design names

using namespace engine;

namespace player_test {

void HouseScene::SetUp() {
  GrandPaScene::SetUp();
  World::get().addSystem(&InputSystem::instance());
  Input::resetForTests();
}

void HouseScene::TearDown() {
  Input::resetForTests();
  World::get().removeSystem(&InputSystem::instance());
  GrandPaScene::TearDown();
}

void HouseScene::loadHouse() {
  std::string which, error;
  ASSERT_TRUE(grandpa_test::loadGameScene(&which, &error)) << error;
  ASSERT_EQ(which.rfind("file", 0), 0u) << "the cases stand in the house's rooms, but the scene is " << which;
  std::string missing;
  ASSERT_TRUE(p.find(&missing)) << missing;
  tick();  // every Start has run: his wander is under way, so stop it
  p.grandpa->StopAllRoutines();
  p.agent->setStopped(true);
  picker = PickAndThrow::instance.get();
  ASSERT_NE(picker, nullptr);
  player = picker->gameObject();
  camera = Camera::main();
  ASSERT_NE(camera, nullptr);
  orbit = camera->GetComponent<TouchOrbitCamera>();
  ASSERT_TRUE(orbit && orbit->target);
}

void HouseScene::placeBaby(Vec3 floor, float yaw) {
  // The movement's next fixed step would walk the body on from where physics
  // last had it and undo the move: drop this frame's step.
  if (auto* walker = player->GetComponent<AnimalController>()) walker->moveDir = {};
  player->transform()->SetPositionAndRotation(floor + Vec3(0, 0.02f, 0), Quat::euler(0, yaw, 0));
  if (auto* body = player->GetComponent<Rigidbody>()) body->setVelocity({});
}

void HouseScene::press(InputButton button) { InputSystem::instance().script().pressButton(button); }

}  // namespace player_test
