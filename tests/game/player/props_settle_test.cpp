// The house's props start asleep where the scene places them, so each must be
// placed where it would come to rest anyway: woken all at once and left to
// settle, none moves by more than a centimetre, and none falls or sinks. The
// football is the exception to sleeping when the first level asks for it:
// the level start puts it on its spawn point and stills it, which wakes it;
// it must still stay where it is.

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/physics/components.h"
#include "game/core/GameTexts.h"
#include "game/core/ObjectiveManager.h"
#include "tests/game/player/house_scene.h"

using namespace engine;

namespace player_test {
namespace {

using PropsAtRest = HouseScene;

TEST_F(PropsAtRest, EveryPropIsPlacedWhereItSettles) {
  loadHouse();
  GameObject* props = GameObject::Find("Props");
  ASSERT_NE(props, nullptr);
  struct Prop {
    GameObject* object;
    Rigidbody* body;
    Vec3 placed;
  };
  std::vector<Prop> all;
  for (Transform* child : props->transform()->children()) {
    auto* body = child->gameObject()->GetComponent<Rigidbody>();
    if (!body) continue;
    const bool setUp =
        child->gameObject()->name == "football" && game::isCurrentObjective(game::texts::kFootballInNet);
    if (!setUp) {
      EXPECT_TRUE(body->IsSleeping()) << child->gameObject()->name << " should start asleep";
    }
    all.push_back({child->gameObject(), body, child->position()});
  }
  ASSERT_GE(all.size(), 20u);
  for (const Prop& p : all) p.body->WakeUp();
  tickSeconds(5);
  for (const Prop& p : all) {
    const Vec3 moved = p.object->transform()->position() - p.placed;
    EXPECT_LT(moved.magnitude(), 0.01f) << p.object->name << " settles " << moved.x << ", " << moved.y << ", "
                                        << moved.z << " m from where it is placed";
  }
}

}  // namespace
}  // namespace player_test
