// What a player sees of an impact in the game scene: sparks where a thrown
// object strikes anything, and "Bonk!" over GrandPa's head when it strikes
// him, both gone again a moment later.

#include <algorithm>

#include "engine/core/transform.h"
#include "engine/ui/ui_effects.h"
#include "game/player/ThrowableObject.h"
#include "tests/game/grandpa/grandpa_fixture.h"

using namespace game;  // the game's components, by their design names

using namespace engine;

namespace grandpa_test {
namespace {

struct ImpactCase {
  const char* name;
  bool atGrandPa;  // else straight down onto the floor beside him
  bool pops;
};

class HitFeedback : public GrandPaScene, public ::testing::WithParamInterface<ImpactCase> {
 protected:
  void loadHouse() {
    SceneManager::setBuildTable({BuildEntry{kGameSceneIndex, "Game", "scenes/game.json", {}}});
    std::string error;
    ASSERT_TRUE(SceneManager::loadNow(kGameSceneIndex, &error)) << error;
    std::string missing;
    ASSERT_TRUE(p.find(&missing)) << missing;
  }
  static GameObject* liveNamed(const std::string& name) {
    for (const auto& go : World::get().objects())
      if (go->name == name && !go->destroyQueued() && !go->isTemplate()) return go.get();
    return nullptr;
  }
};

TEST_P(HitFeedback, AnImpactSparksAndOnlyAHitOnGrandPaPops) {
  const ImpactCase& c = GetParam();
  loadHouse();
  GameObject* popObject = liveNamed("HitPop");
  ASSERT_NE(popObject, nullptr) << "the HUD has no HitPop";
  auto* pop = popObject->GetComponent<UIWorldPop>();
  ASSERT_NE(pop, nullptr);
  ASSERT_FALSE(popObject->activeSelf()) << "hidden until a hit";
  ASSERT_EQ(p.grandpa->hitPop.get(), pop) << "GrandPa does not know his pop";

  tickSeconds(0.5f);
  GameObject* vase = liveNamed("Vase_02");
  ASSERT_NE(vase, nullptr);
  auto* toy = vase->GetComponent<ThrowableObject>();
  auto* body = vase->GetComponent<Rigidbody>();
  ASSERT_TRUE(toy && body);
  // From 1.5 m east of him at chest height, straight at him; or from 1 m above the floor 1.5 m off.
  Vec3 g = grandpaPosition();
  Vec3 from = c.atGrandPa ? g + Vec3(1.5f, 1.1f, 0) : g + Vec3(1.5f, 1.0f, 1.5f);
  vase->transform()->setPosition(from);
  body->setVelocity(c.atGrandPa ? Vec3(-9, 0, 0) : Vec3(0, -9, 0));
  body->setAngularVelocity(Vec3::zero());
  toy->ResetCollisionState();
  toy->thrownByPlayer = true;
  const int sparksPerBurst = toy->impactBurst;  // the vase breaks: gone after the impact

  ASSERT_TRUE(tickUntil(1, [] { return count("impact_burst") > 0; })) << "no impact";
  const TraceEvent* burst = events("impact_burst")[0];
  EXPECT_EQ(burst->str("object"), "Vase_02");
  // Sparks at the vase's place, where it struck.
  Vec3 at{static_cast<float>(number(burst, "x")), static_cast<float>(number(burst, "y")),
          static_cast<float>(number(burst, "z"))};
  EXPECT_LT(distance(at, c.atGrandPa ? g + Vec3(0.35f, 1.1f, 0) : g + Vec3(1.5f, 0.1f, 1.5f)), 0.6f);
  EXPECT_EQ(count("grandpa_hit"), c.pops ? 1 : 0);
  EXPECT_EQ(count("ui_pop"), c.pops ? 1 : 0);
  EXPECT_EQ(popObject->activeSelf(), c.pops);

  // The puff is a live emitter with its sparks in the air, and goes a second later.
  tick();
  GameObject* puff = liveNamed("ImpactBurst");
  ASSERT_NE(puff, nullptr);
  auto* sparks = puff->GetComponent<ParticleSystem>();
  ASSERT_NE(sparks, nullptr);
  EXPECT_GT(sparks->particleCount(), 0);
  EXPECT_LE(sparks->particleCount(), sparksPerBurst);
  tickSeconds(ThrowableObject::kBurstLife + 0.1f);
  EXPECT_EQ(liveNamed("ImpactBurst"), nullptr);
  // The pop lasts its duration and hides itself.
  EXPECT_FALSE(popObject->activeSelf());
  if (c.pops) {
    const auto& all = Trace::captured();
    auto shown = std::find_if(all.begin(), all.end(), [](const TraceEvent& e) {
      return e.type == "shown" && e.str("path") == "Canvas/HitPop";
    });
    auto hidden = std::find_if(all.begin(), all.end(), [](const TraceEvent& e) {
      return e.type == "hidden" && e.str("path") == "Canvas/HitPop";
    });
    ASSERT_NE(shown, all.end());
    ASSERT_NE(hidden, all.end());
    EXPECT_NEAR(hidden->time - shown->time, pop->duration, 2 * kFrame);
  }
}

INSTANTIATE_TEST_SUITE_P(GameScene, HitFeedback,
                         ::testing::Values(ImpactCase{"OnGrandPa", true, true},
                                           ImpactCase{"OnTheFloor", false, false}),
                         [](const ::testing::TestParamInfo<ImpactCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace grandpa_test
