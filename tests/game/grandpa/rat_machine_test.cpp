// The rat machine in the generated house: the price of a release, the rats
// it lets out and the kicks they get, the objective it reports, the button
// that starts it, and the scratches that put the rats back.

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/data/scene_loader.h"
#include "engine/physics/components.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_effects.h"
#include "game/core/GameManager.h"
#include "game/core/GameTexts.h"
#include "game/core/ObjectiveManager.h"
#include "game/core/PlayerInventory.h"
#include "game/core/PrefsKeys.h"
#include "game/grandpa/RatMachine.h"
#include "game/player/Pick_Throw_Manager.h"
#include "tests/game/grandpa/grandpa_fixture.h"

using namespace engine;

namespace grandpa_test {
namespace {

constexpr int kRatLevel = 5;  // "Release Rats 1 time.", then "Scratch any one Object."

// The kick's angle from the rat's forward, on the floor: positive to its right.
float angleFromForward(Vec3 dir, Quat rotation) {
  Vec3 f = rotation * Vec3::forward();
  f.y = 0;
  f = f.normalized();
  const Vec3 r{f.z, 0, -f.x};  // a quarter turn clockwise seen from above
  return std::atan2(dot(dir, r), dot(dir, f)) * 57.2957795f;
}

class RatMachineScene : public GrandPaScene {
 protected:
  // The house at the rat level's objective `objective`, with `keys` keys.
  void loadHouse(int keys, int level = kRatLevel, int objective = 0) {
    PlayerPrefs::SetInt(game::PrefsKeys::TotalKeys.name, keys);
    PlayerPrefs::SetInt(game::PrefsKeys::CurrentLevel.name, level);
    PlayerPrefs::SetInt(game::PrefsKeys::CurrentObjective.name, objective);
    std::string which, error;
    ASSERT_TRUE(loadGameScene(&which, &error)) << error;
    ASSERT_EQ(which.rfind("file", 0), 0u) << "this runs on the generated game scene, not " << which;
    tick(2);
    machine = game::RatMachine::instance.get();
    ASSERT_NE(machine, nullptr) << "the house has no rat machine";
    ASSERT_GE(machine->rats.size(), 3u);
    ASSERT_EQ(machine->indicators.size(), machine->rats.size());
    for (auto& r : machine->rats) ASSERT_NE(r.get(), nullptr);
  }

  GameObject* rat(size_t i) const { return machine->rats[i].get(); }
  Rigidbody* body(size_t i) const { return rat(i)->GetComponent<Rigidbody>(); }
  bool indicatorShown(size_t i) const {
    TargetIndicator* ind = machine->indicators[i].get();
    return ind && ind->gameObject()->activeInHierarchy() && ind->enabled();
  }
  int keys() const { return game::PlayerInventory::instance->totalKeys; }
  std::string message() const {
    Text* t = game::GameManager::instance->messageText.get();
    return t && t->gameObject()->activeInHierarchy() ? t->text() : "";
  }
  std::string objective() const { return game::ObjectiveManager::instance->GetCurrentObjective(); }
  int kicks(const std::string& name) const {
    int n = 0;
    for (const TraceEvent* e : events("rat_kick"))
      if (e->str("rat") == name) ++n;
    return n;
  }
  // The baby at the machine, as the controllers' aim leaves it.
  void release() {
    machine->isPlayerNearby = true;
    machine->ReleaseRats();
  }

  game::RatMachine* machine = nullptr;
};

struct PriceCase {
  const char* name;
  int keys;
  int price;
  bool released;
  int keysAfter;
};

class ReleasePrice : public RatMachineScene, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(ReleasePrice, PaysOrRefusesWithTheMessage) {
  const PriceCase& c = GetParam();
  loadHouse(c.keys);
  machine->requiredKeys = c.price;
  release();
  tick(1);
  EXPECT_EQ(keys(), c.keysAfter);
  EXPECT_EQ(PlayerPrefs::GetInt(game::PrefsKeys::TotalKeys.name, -1), c.keysAfter) << "kept for the next run";
  EXPECT_EQ(message() == game::texts::kNotEnoughKeysMachine, !c.released);
  for (size_t i = 0; i < machine->rats.size(); ++i) {
    SCOPED_TRACE(rat(i)->name);
    EXPECT_EQ(body(i)->kinematic(), !c.released);
    EXPECT_EQ(indicatorShown(i), c.released);
    EXPECT_EQ(kicks(rat(i)->name), c.released ? 1 : 0);
  }
  // The release is what meets the objective: a refused one leaves it current.
  EXPECT_EQ(objective(), c.released ? game::texts::kScratchObject : game::texts::kReleaseRats);
}

INSTANTIATE_TEST_SUITE_P(Keys, ReleasePrice,
                         ::testing::Values(PriceCase{"ExactlyThePrice", 3, 3, true, 0},
                                           PriceCase{"OneShort", 2, 3, false, 2},
                                           PriceCase{"NoKeys", 0, 3, false, 0},
                                           PriceCase{"MoreThanEnough", 7, 3, true, 4},
                                           PriceCase{"Free", 0, 0, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RatMachineScene, NothingHappensUntilTheBabyIsAtTheMachine) {
  loadHouse(3);
  machine->ReleaseRats();
  tick(1);
  EXPECT_EQ(keys(), 3);
  EXPECT_TRUE(body(0)->kinematic());
  EXPECT_EQ(count("rat_kick"), 0);
  EXPECT_EQ(objective(), game::texts::kReleaseRats);
}

TEST_F(RatMachineScene, ReleaseUnderAnotherObjectiveReportsNothing) {
  loadHouse(3, 0, 0);  // the first level: the football
  const std::string before = objective();
  ASSERT_NE(before, game::texts::kReleaseRats);
  release();
  tick(1);
  EXPECT_EQ(count("rat_kick"), static_cast<int>(machine->rats.size()));
  EXPECT_EQ(objective(), before);
}

struct KickCase {
  uint64_t seed;
  float ratYaw;  // degrees the rats are turned before the release
};

class KickDirection : public RatMachineScene, public ::testing::WithParamInterface<KickCase> {};

TEST_P(KickDirection, OncePerReleaseWithinFortyRightAndTwentyLeftOfForward) {
  loadHouse(3);
  const KickCase& c = GetParam();
  for (auto& r : machine->rats) r->transform()->setRotation(Quat::euler(0, c.ratYaw, 0));
  Random::initState(c.seed);
  release();
  std::vector<const TraceEvent*> kicksNow = events("rat_kick");
  ASSERT_EQ(kicksNow.size(), machine->rats.size());
  for (const TraceEvent* e : kicksNow) {
    SCOPED_TRACE(e->str("rat"));
    const Vec3 dir{static_cast<float>(number(e, "x")), static_cast<float>(number(e, "y")),
                   static_cast<float>(number(e, "z"))};
    EXPECT_NEAR(dir.magnitude(), 1, 1e-4f);
    EXPECT_EQ(dir.y, 0) << "along the floor";
    const float a = angleFromForward(dir, Quat::euler(0, c.ratYaw, 0));
    EXPECT_GE(a, -20.01f);
    EXPECT_LE(a, 40.01f);
    EXPECT_NEAR(a, number(e, "angle") + 90, 0.05f) << "the drawn angle turns the right vector clockwise";
  }
  // The impulse is the kick: each rat leaves along it at force / mass.
  tick(1);
  for (size_t i = 0; i < machine->rats.size(); ++i) {
    SCOPED_TRACE(rat(i)->name);
    Vec3 v = body(i)->velocity();
    v.y = 0;
    const TraceEvent* e = kicksNow[i];
    const Vec3 dir{static_cast<float>(number(e, "x")), 0, static_cast<float>(number(e, "z"))};
    ASSERT_GT(v.magnitude(), 0.5f * machine->forceMultiplier / body(i)->mass);
    EXPECT_GT(dot(v.normalized(), dir), 0.97f);
  }
  // One kick each with the default of one move, however long they run.
  tickSeconds(3);
  for (auto& r : machine->rats) EXPECT_EQ(kicks(r->name), 1) << r->name;
}

INSTANTIATE_TEST_SUITE_P(Seeds, KickDirection,
                         ::testing::Values(KickCase{1, 0}, KickCase{7, 0}, KickCase{42, 90},
                                           KickCase{1234, -135}, KickCase{99991, 180},
                                           KickCase{0xdeadbeef, 33}));

struct TumbleCase {
  const char* what;
  Vec3 euler;  // degrees: pitch, yaw, roll
};

// A rat that tumbled while out is still kicked along the floor, never up or
// down, and still no further than the range from where it faces.
TEST(RatKick, TurnedRatsAreKickedAlongTheFloor) {
  const TumbleCase cases[] = {
      {"level, facing north", {0, 0, 0}},
      {"level, facing west", {0, -90, 0}},
      {"on its side", {0, 30, 90}},
      {"rolled a little", {0, 60, 35}},
      {"nose down", {70, -20, 0}},
      {"on its back", {0, 120, 180}},
      {"standing on its tail", {-90, 45, 0}},
  };
  for (const TumbleCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Quat q = Quat::euler(c.euler);
    for (float angle : {game::RatMachine::kKickMinDeg, -80.0f, game::RatMachine::kKickMaxDeg}) {
      const Vec3 dir = game::RatMachine::kickDirection(q, angle);
      EXPECT_NEAR(dir.magnitude(), 1, 1e-4f);
      EXPECT_NEAR(dir.y, 0, 1e-6f);
    }
  }
  // Level rats: the ends of the range are exactly 40 degrees right and 20 left.
  const Quat level = Quat::euler(0, 25, 0);
  EXPECT_NEAR(angleFromForward(game::RatMachine::kickDirection(level, -50), level), 40, 0.01f);
  EXPECT_NEAR(angleFromForward(game::RatMachine::kickDirection(level, -110), level), -20, 0.01f);
  EXPECT_NEAR(angleFromForward(game::RatMachine::kickDirection(level, -90), level), 0, 0.01f);
}

TEST_F(RatMachineScene, ReleaseWhileRatsAreOutKicksThemAgainForThePriceAgain) {
  loadHouse(7);
  release();
  tickSeconds(1);
  const Vec3 out = rat(0)->transform()->position();
  release();
  EXPECT_EQ(keys(), 1);
  for (auto& r : machine->rats) EXPECT_EQ(kicks(r->name), 2) << r->name;
  EXPECT_EQ(count("rats_released"), 2);
  // A third is refused: one key left.
  release();
  EXPECT_EQ(keys(), 1);
  EXPECT_EQ(message(), game::texts::kNotEnoughKeysMachine);
  for (auto& r : machine->rats) EXPECT_EQ(kicks(r->name), 2) << r->name;
  EXPECT_NE(out, machine->ratStartPositions[0].position) << "the second kick found rat 0 out of the machine";
}

TEST_F(RatMachineScene, ScratchingTheLastActiveRatPutsThemAllBack) {
  loadHouse(3);
  release();
  tickSeconds(1.5f);
  auto* ptm = game::Pick_Throw_Manager::instance.get();
  ASSERT_NE(ptm, nullptr);
  ASSERT_EQ(ptm->ratMachine.get(), machine) << "the scratch controller knows the machine";
  const size_t n = machine->rats.size();
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(rat(i)->name);
    ptm->scratchableObject = rat(i);
    ptm->Scratch();
    if (i + 1 < n) {
      EXPECT_FALSE(rat(i)->activeSelf()) << "scratched away";
      EXPECT_FALSE(askHandler<bool>(machine, "AreAllRatsDisabled").value_or(true));
      EXPECT_EQ(count("rats_reset"), 0);
    }
  }
  EXPECT_EQ(count("rats_reset"), 1);
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(rat(i)->name);
    EXPECT_TRUE(rat(i)->activeSelf());
    EXPECT_EQ(rat(i)->transform()->position(), machine->ratStartPositions[i].position);
    EXPECT_TRUE(body(i)->kinematic());
    EXPECT_EQ(body(i)->velocity(), Vec3::zero());
    EXPECT_FALSE(indicatorShown(i));
  }
  // They wait there: a few seconds later nobody has moved.
  tickSeconds(2);
  for (size_t i = 0; i < n; ++i)
    EXPECT_LT(distance(rat(i)->transform()->position(), machine->ratStartPositions[i].position), 1e-3f);
}

TEST_F(RatMachineScene, HiddenRatsAndRatsWithoutABodyStayPut) {
  loadHouse(6);
  // Rat 0 was scratched away during an earlier run; rat 1 has lost its body.
  rat(0)->SetActive(false);
  Destroy(body(1));
  tick(1);
  ASSERT_EQ(body(1), nullptr);
  const Vec3 at1 = rat(1)->transform()->position();
  release();
  tickSeconds(1);
  EXPECT_EQ(keys(), 3) << "the release is paid whatever the rats";
  EXPECT_EQ(kicks(rat(0)->name), 0);
  EXPECT_FALSE(indicatorShown(0));
  EXPECT_EQ(kicks(rat(1)->name), 0);
  EXPECT_FALSE(indicatorShown(1));
  EXPECT_EQ(rat(1)->transform()->position(), at1);
  EXPECT_EQ(kicks(rat(2)->name), 1);
  EXPECT_TRUE(indicatorShown(2));
  // Hidden while out: its indicator draws nothing, and the next release passes it by.
  rat(2)->SetActive(false);
  tick(1);
  EXPECT_FALSE(machine->indicators[2]->placement().show);
  release();
  EXPECT_EQ(kicks(rat(2)->name), 1);
}

TEST_F(RatMachineScene, TheRatButtonReleasesOnceTheObjectiveHasPassed) {
  loadHouse(3, kRatLevel, 1);  // the release objective is behind
  ASSERT_EQ(objective(), game::texts::kScratchObject);
  auto* ptm = game::Pick_Throw_Manager::instance.get();
  ASSERT_NE(ptm, nullptr);
  GameObject* button = ptm->RatMachineButton.get();
  ASSERT_NE(button, nullptr);
  auto* click = button->GetComponent<Button>();
  ASSERT_NE(click, nullptr);
  EXPECT_FALSE(button->activeInHierarchy());
  // The scratch controller's aim on the machine, from where the baby's camera
  // would be: it shows the button and marks the baby near.
  Camera* cam = ptm->playerCamera.get();
  ASSERT_NE(cam, nullptr);
  const Vec3 front = machine->transform()->position() + Vec3{0, 0.9f, 2.2f};
  cam->transform()->setPosition(front);
  cam->transform()->setRotation(
      Quat::lookRotation(machine->transform()->position() + Vec3{0, 0.4f, 0} - front));
  ptm->CheckForPickable();
  EXPECT_TRUE(button->activeInHierarchy());
  EXPECT_TRUE(machine->isPlayerNearby);
  EXPECT_EQ(ptm->scratchableObject.get(), nullptr) << "the machine is not a thing to scratch away";
  EXPECT_TRUE(click->click());
  tick(1);
  EXPECT_EQ(keys(), 0);
  for (size_t i = 0; i < machine->rats.size(); ++i) {
    EXPECT_FALSE(body(i)->kinematic()) << rat(i)->name;
    EXPECT_TRUE(indicatorShown(i)) << rat(i)->name;
  }
  EXPECT_EQ(objective(), game::texts::kScratchObject) << "nothing more to report";
}

// A chest is worked like the machine: the second hand's aim offers to open
// it, never to scratch it away (it sits on the machine's layer, not "Pickable").
TEST_F(RatMachineScene, TheSecondHandOpensAChestAndNeverScratchesIt) {
  loadHouse(3, kRatLevel, 1);
  auto* ptm = game::Pick_Throw_Manager::instance.get();
  ASSERT_NE(ptm, nullptr);
  GameObject* chest = nullptr;
  for (const auto& go : World::get().objects())
    if (go->name == "Chest0" && go->CompareTag("Chest")) chest = go.get();
  ASSERT_NE(chest, nullptr);
  chest->SetActive(true);
  tick(1);
  Camera* cam = ptm->playerCamera.get();
  ASSERT_NE(cam, nullptr);
  const Vec3 above = chest->transform()->position() + Vec3{0, 2.0f, 0.6f};
  cam->transform()->setPosition(above);
  cam->transform()->setRotation(
      Quat::lookRotation(chest->transform()->position() + Vec3{0, 0.3f, 0} - above));
  ptm->CheckForPickable();
  ASSERT_NE(ptm->chestOpenBtn.get(), nullptr);
  EXPECT_TRUE(ptm->chestOpenBtn->activeInHierarchy());
  EXPECT_EQ(ptm->scratchableObject.get(), nullptr);
  ASSERT_NE(ptm->scratchBtn.get(), nullptr);
  EXPECT_FALSE(ptm->scratchBtn->activeInHierarchy());
  ptm->Scratch();
  EXPECT_TRUE(chest->activeSelf()) << "a scratch leaves the chest standing";
}

// A machine the loader and --validate refuse, each for its one fault.
TEST_F(GrandPaScene, MachineFieldsOutOfRangeAreRefusedWhenLoading) {
  struct Case {
    const char* label;
    std::string fields;
    std::string fault;  // the start of the one fault; "" loads
  };
  const std::string at = "rats.json: /objects/2/components/0/";
  const std::string twoRats = R"("rats": ["@Rat0", "@Rat1"], )";
  const Case cases[] = {
      {"Sound", twoRats + R"("indicators": ["@Mark0", "@Mark1"], "maxMoves": 3, "requiredKeys": 0)", ""},
      {"NoIndicators", twoRats + R"("indicators": [])", ""},
      {"OneIndicatorForTwoRats", twoRats + R"("indicators": ["@Mark0"])",
       at + "indicators: one indicator for each of the 2 rats, found 1"},
      {"NegativeKick", R"("forceMultiplier": -1)", at + "forceMultiplier: a kick's impulse is 0 or more"},
      {"NegativeMoves", R"("maxMoves": -1)", at + "maxMoves: kicks per rat are 0..20, found -1"},
      {"EndlessMoves", R"("maxMoves": 1000)", at + "maxMoves: kicks per rat are 0..20, found 1000"},
      {"NegativePrice", R"("requiredKeys": -3)", at + "requiredKeys: a price in keys is 0 or more, found -3"},
      {"NearbyFromTheStart", R"("isPlayerNearby": true)", at + "isPlayerNearby: set when the baby aims"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string text =
        R"({"objects": [{"name": "Rat0", "components": [{"type": "Rigidbody"}]}, {"name": "Rat1"},)"
        R"( {"name": "Machine", "components": [{"type": "RatMachine", )" +
        c.fields +
        R"(}]}, {"name": "Mark0", "components": [{"type": "TargetIndicator"}]},)"
        R"( {"name": "Mark1", "components": [{"type": "TargetIndicator"}]}]})";
    std::vector<data::LoadError> errors;
    auto prepared = data::prepareSceneText(text, "rats.json", &errors);
    if (prepared) World::get().destroyBundle(prepared.bundle);
    if (c.fault.empty()) {
      EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].text());
      continue;
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text().rfind(c.fault, 0), 0u) << errors[0].text();
  }
}

}  // namespace
}  // namespace grandpa_test
