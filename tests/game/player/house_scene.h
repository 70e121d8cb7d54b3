#pragma once
// The real game scene (assets/scenes/game.json) for the player's scenarios
// that are about how the game plays in the house: the camera's framing near
// walls and furniture, and throws at GrandPa across the TV lawn. GrandPa's
// wander is stopped when the scene loads, so he stays where a test puts him;
// input comes through the engine's script controls, as a replay feeds it.

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/render/components.h"
#include "game/player/PickAndThrow.h"
#include "game/player/TouchOrbitCamera.h"
#include "tests/game/grandpa/grandpa_fixture.h"

using namespace game;  // the game's components, by their design names

namespace player_test {

class HouseScene : public grandpa_test::GrandPaScene {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads the game scene from its file (never the stand-in: the cases are
  // placed in its rooms) and finds the player's parts.
  void loadHouse();

  // Puts the baby on the floor at `floor` (metres, y the floor height),
  // facing `yaw` degrees, at rest.
  void placeBaby(engine::Vec3 floor, float yaw);
  void press(engine::InputButton button);
  // The point the camera orbits (the baby's head).
  engine::Vec3 orbitCentre() const { return orbit->target->position(); }

  engine::GameObject* player = nullptr;
  PickAndThrow* picker = nullptr;
  TouchOrbitCamera* orbit = nullptr;
  engine::Camera* camera = nullptr;
};

}  // namespace player_test
