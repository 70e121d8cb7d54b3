// The toy weapons in the real house: the water stream pushes GrandPa back
// and makes him flinch, the shock stream holds him until the spray stops,
// the five pickups stand in the rooms, bob and turn, and open their panel
// when the baby crawls into them, and the chests' controller holds weapons
// of its own.

#include <cmath>
#include <string>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/core/GameManager.h"
#include "game/player/GunPickupTrigger.h"
#include "game/player/Pick_Throw_Manager.h"
#include "tests/game/player/house_scene.h"

using namespace game;  // the game's components, by their design names

using namespace engine;

namespace player_test {
namespace {

class WeaponsInTheHouse : public HouseScene {
 protected:
  void holdWaterFire(bool held) { InputSystem::instance().script().holdButton(InputButton::WaterFire, held); }
  // The camera on `point`; an idle baby turns to look where it looks.
  void faceToward(Vec3 point) {
    orbit->aimAt(point);
    tickSeconds(0.8f);
  }
  static GameObject* findAnywhere(const std::string& path) {
    for (auto& go : World::get().objects())
      if (!go->isTemplate() && go->path() == path) return go.get();
    return nullptr;
  }
};

// GrandPa stands 2 m east of the baby in the TV lawn, the baby facing him.
constexpr Vec3 kGrandPa{4.5f, 0, 5.0f};
constexpr Vec3 kBaby{2.5f, 0, 5.0f};

TEST_F(WeaponsInTheHouse, TheWaterStreamPushesGrandPaBackAndMakesHimFlinch) {
  loadHouse();
  p.agent->Warp(kGrandPa);
  placeBaby(kBaby, 90);
  faceToward(kGrandPa + Vec3{0, 0.6f, 0});
  picker->pickWaterGun();
  holdWaterFire(true);
  const float before = grandpa_test::flatDistance(grandpaPosition(), player->transform()->position());
  ASSERT_TRUE(tickUntil(1.5f, [] { return grandpa_test::count("grandpa_hit") > 0; }))
      << "the water never hit him";
  tickSeconds(0.8f);
  holdWaterFire(false);
  tick(1);
  const float after = grandpa_test::flatDistance(grandpaPosition(), player->transform()->position());
  EXPECT_GT(after, before + 0.1f) << "pushed away from the baby";
  EXPECT_FALSE(p.grandpa->isShocked);
}

TEST_F(WeaponsInTheHouse, TheShockStreamHoldsGrandPaUntilTheSprayStops) {
  loadHouse();
  p.agent->Warp(kGrandPa);
  placeBaby(kBaby, 90);
  faceToward(kGrandPa + Vec3{0, 0.6f, 0});
  picker->pickShockGun();
  holdWaterFire(true);
  ASSERT_TRUE(tickUntil(1.5f, [this] { return p.grandpa->isShocked; })) << "the shock never reached him";
  tickSeconds(0.5f);
  EXPECT_EQ(state(), "Shock");
  EXPECT_TRUE(p.agent->isStopped());
  holdWaterFire(false);
  tick(1);
  EXPECT_FALSE(p.grandpa->isShocked) << "the release ends the shock";
  EXPECT_EQ(picker->grandPa.get(), p.grandpa) << "the shown GrandPa, with no chooser in the scene";
  EXPECT_TRUE(tickUntil(0.5f, [this] { return p.grandpa->isAngry; }));
}

// A GrandPa chosen on the menus or the tablet is the one the shock holds
// and the one the release lets go; the scene's first GrandPa stays hidden.
TEST_F(WeaponsInTheHouse, AChosenGrandPaIsShockedAndReleasedAndResumes) {
  PlayerPrefs::SetInt("SelectedGrandPaIndex", 2);
  loadHouse();
  std::string missing;
  ASSERT_TRUE(p.find(&missing)) << missing;  // the chooser's start has shown him by now
  ASSERT_EQ(p.grandpaObject->name, "GrandPa2");
  ASSERT_FALSE(findAnywhere("GrandPa")->activeSelf());
  p.grandpa->StopAllRoutines();
  p.agent->setStopped(true);
  p.agent->Warp(kGrandPa);
  placeBaby(kBaby, 90);
  faceToward(kGrandPa + Vec3{0, 0.6f, 0});
  picker->pickShockGun();
  holdWaterFire(true);
  ASSERT_TRUE(tickUntil(1.5f, [this] { return p.grandpa->isShocked; })) << "the shock never reached him";
  holdWaterFire(false);
  tick(1);
  EXPECT_EQ(picker->grandPa.get(), p.grandpa) << "the release goes to the chosen GrandPa";
  EXPECT_FALSE(p.grandpa->isShocked) << "the release ends his shock";
  EXPECT_TRUE(tickUntil(0.5f, [this] { return p.grandpa->isAngry; })) << "and he chases again";
  PlayerPrefs::resetForTests();
}

struct PlacedPickup {
  const char* name;
  const char* tag;
  const char* sprite;
  const char* question;
};

const PlacedPickup kPlaced[] = {
    {"RocketLauncherPickup", "Rocket", "launcher", "Do You want to try Fruit Launcher?"},
    {"WaterGunPickup", "WaterGun", "water_gun", "Do You want to try Water Gun?"},
    {"ShockGunPickup", "ShockGun", "shock_gun", "Do You want to try Electric Shock Gun?"},
    {"ArcheryPickup", "archery", "bow", "Do You want to try Archery?"},
    {"CrossBowPickup", "crossBow", "crossbow", "Do You want to try CrossBow?"},
};

TEST_F(WeaponsInTheHouse, EveryPickupBobsTurnsAndOpensItsPanelWhenCrawledInto) {
  loadHouse();
  GunPickupTrigger* trigger = GunPickupTrigger::instance.get();
  ASSERT_NE(trigger, nullptr);
  for (const PlacedPickup& c : kPlaced) {
    SCOPED_TRACE(c.name);
    GameObject* pickup = findAnywhere(std::string("WeaponPickups/") + c.name);
    ASSERT_NE(pickup, nullptr);
    EXPECT_TRUE(pickup->CompareTag(c.tag));
    Transform* model = pickup->transform()->Find("Model");
    ASSERT_NE(model, nullptr);
    const Vec3 at = model->localPosition;
    const Quat turned = model->localRotation;
    tickSeconds(0.4f);
    EXPECT_GT(std::fabs(model->localPosition->y - at.y), 0.01f) << "it bobs";
    EXPECT_LT(dot(model->localRotation.get(), turned), 0.999f) << "it turns";

    // Crawl in from a metre west of it.
    const Vec3 spot = pickup->transform()->position();
    placeBaby({spot.x - 1.2f, spot.y, spot.z}, 90);
    faceToward(spot + Vec3{0, 0.3f, 0});
    InputSystem::instance().script().setAxis(InputAxis::Vertical, 1);
    ASSERT_TRUE(tickUntil(3, [trigger, pickup] { return trigger->triggeredObject.get() == pickup; }))
        << "never entered";
    InputSystem::instance().script().setAxis(InputAxis::Vertical, 0);
    EXPECT_TRUE(trigger->pickupPanel->activeSelf());
    EXPECT_EQ(trigger->gunImage->sprite, c.sprite);
    EXPECT_EQ(trigger->gunText->text(), c.question);
    trigger->OnPickupConfirmed();
    EXPECT_FALSE(pickup->activeSelf());
    EXPECT_TRUE(picker->armed());
    picker->DisableAllWeapons();
    EXPECT_TRUE(pickup->activeSelf());
    tick(1);
  }
}

// A model, stream or button named by both controllers would be shown for
// both: one click would fire twice and one hold drain two guns.
TEST_F(WeaponsInTheHouse, TheChestsControllerHoldsItsOwnWeaponsButtonsAndCount) {
  loadHouse();
  auto* second = player->GetComponent<Pick_Throw_Manager>();
  ASSERT_NE(second, nullptr);
  for (const char* field : {"RocketLauncher", "waterGun", "waterBullet", "shockGun", "shockBullet",
                            "bowModel", "crossbow_2", "FireButton", "waterFireButton", "bulletCountText",
                            "firePoint", "arrowHoldPoint", "arrowHoldPoint_2"}) {
    Object* mine = referenceTarget(second, field);
    Object* theirs = referenceTarget(picker, field);
    EXPECT_NE(mine, nullptr) << field;
    EXPECT_NE(theirs, nullptr) << field;
    EXPECT_NE(mine, theirs) << field << " is shared by both controllers";
  }
  EXPECT_TRUE(second->duckSound) << "no duck sound";
  EXPECT_TRUE(second->arrowSound) << "no arrow sound";
  EXPECT_GT(second->fireSpeed, 0);
  EXPECT_EQ(second->playerCamera.get(), camera);

  second->pickRocketLauncher();
  EXPECT_TRUE(second->RocketLauncher->activeInHierarchy()) << "in the baby's hands";
  EXPECT_TRUE(second->FireButton->activeInHierarchy());
  EXPECT_EQ(second->bulletCountText->text(), "5/5");
  EXPECT_FALSE(GameManager::instance->GamePlayButtons->activeInHierarchy());
  EXPECT_TRUE(second->FireButton->GetComponent<Button>()->click());
  EXPECT_EQ(second->bulletCountText->text(), "4/5");
  EXPECT_EQ(picker->bulletCountText->text(), "");
  picker->PickBow();
  EXPECT_FALSE(second->RocketLauncher->activeSelf()) << "the pickup's bow put the chest's launcher away";
  EXPECT_EQ(second->bulletCountText->text(), "");
}

TEST_F(WeaponsInTheHouse, TheChestsShockGunHoldsGrandPaAndItsReleaseFreesHim) {
  loadHouse();
  auto* second = player->GetComponent<Pick_Throw_Manager>();
  ASSERT_NE(second, nullptr);
  p.agent->Warp(kGrandPa);
  placeBaby(kBaby, 90);
  faceToward(kGrandPa + Vec3{0, 0.6f, 0});
  second->pickShockGun();
  holdWaterFire(true);
  ASSERT_TRUE(tickUntil(1.5f, [this] { return p.grandpa->isShocked; })) << "the shock never reached him";
  EXPECT_FALSE(picker->shockBullet->activeSelf()) << "the first controller's stream";
  holdWaterFire(false);
  tick(1);
  EXPECT_FALSE(p.grandpa->isShocked) << "the release reached the GrandPa on show";
}

}  // namespace
}  // namespace player_test
