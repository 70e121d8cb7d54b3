// The weapon pickups: the panel's picture and question by the pickup's
// name, the weapon by its tag, cancel and confirm, and the pickup coming
// back when its weapon is gone.

#include <string>

#include "tests/game/player/weapon_scene.h"

using namespace game;  // the game's components, by their design names

using namespace engine;

namespace player_test {
namespace {

// Each test starts after one whole frame, so the scene's components have already been through an
// update before a pickup is made or entered.
class Pickups : public WeaponScene {
 protected:
  void SetUp() override {
    WeaponScene::SetUp();
    tick(1);
  }
};

struct PickupCase {
  const char* tag;
  const char* name;
  const char* sprite;
  const char* question;
  // The table is built before any scene exists, so a case names the field of PickAndThrow and not
  // an object. The test applies it to the live picker with ->*, for example
  // &PickAndThrow::waterGun.
  engine::Ref<GameObject> PickAndThrow::*weapon;  // the model the tag equips
};

class PickupPanel : public Pickups, public ::testing::WithParamInterface<PickupCase> {};

// Follows one pickup through its whole life: entering opens the panel, confirming hides the pickup
// and shows the weapon, and disabling the weapons brings the pickup back.
TEST_P(PickupPanel, ShowsTheWeaponsPictureAndQuestionAndConfirmEquipsIt) {
  const PickupCase& c = GetParam();
  GameObject* pickup = makePickup(c.tag, c.name);
  tick(1);
  enter(pickup);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(picture->sprite, c.sprite);
  EXPECT_EQ(question->text(), c.question);
  EXPECT_EQ(pickups->triggeredObject.get(), pickup);

  // Confirming moves the pickup into pickedGun as well as hiding it. That reference is what the
  // return at the end of the test depends on.
  pickups->OnPickupConfirmed();
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(pickup->activeSelf());
  EXPECT_EQ(pickups->pickedGun.get(), pickup);
  EXPECT_TRUE((picker->*c.weapon)->activeSelf());
  EXPECT_EQ(pickups->triggeredObject.get(), pickup) << "a confirm keeps what was entered";

  picker->DisableAllWeapons();
  EXPECT_TRUE(pickup->activeSelf()) << "back in the house once the weapon is gone";
}

// The tag doubles as the test's name, so a new row needs a tag that no other row has and that
// holds only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PickupPanel,
    ::testing::Values(PickupCase{"Rocket", "RocketLauncherPickup", "launcher",
                                 "Do You want to try Fruit Launcher?", &PickAndThrow::RocketLauncher},
                      PickupCase{"WaterGun", "WaterGunPickup", "water_gun", "Do You want to try Water Gun?",
                                 &PickAndThrow::waterGun},
                      PickupCase{"ShockGun", "ShockGunPickup", "shock_gun",
                                 "Do You want to try Electric Shock Gun?", &PickAndThrow::shockGun},
                      PickupCase{"archery", "ArcheryPickup", "bow", "Do You want to try Archery?",
                                 &PickAndThrow::bowModel},
                      PickupCase{"crossBow", "CrossBowPickup", "crossbow", "Do You want to try CrossBow?",
                                 &PickAndThrow::crossbow_2}),
    [](const ::testing::TestParamInfo<PickupCase>& i) { return std::string(i.param.tag); });

// Cancelling clears triggeredObject, while confirming leaves it set. The second half relies on
// that: with the reference empty, a confirm must not arm the picker.
TEST_F(Pickups, CancelLeavesThePickupAndForgetsIt) {
  GameObject* pickup = makePickup("WaterGun", "WaterGunPickup");
  tick(1);
  enter(pickup);
  pickups->OnPickupCancelled();
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(pickup->activeSelf());
  EXPECT_FALSE(pickups->triggeredObject);
  // A confirm with nothing entered only closes the panel.
  panel->SetActive(true);
  pickups->OnPickupConfirmed();
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(picker->armed());
}

// The pickup's name picks the picture and question, and its tag picks the weapon. Here they
// disagree: the tag is "Rocket", but no weapon word is in "ToyOnTheShelf".
TEST_F(Pickups, ANameWithoutAWeaponWordKeepsThePanelAsItWasAndTheTagStillDecides) {
  GameObject* water = makePickup("WaterGun", "WaterGunPickup");
  GameObject* odd = makePickup("Rocket", "ToyOnTheShelf");
  tick(1);
  // Entering and cancelling the water gun first leaves a known picture and question behind, so the
  // checks below can tell "left alone" from "empty".
  enter(water);
  pickups->OnPickupCancelled();
  enter(odd);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(picture->sprite, "water_gun") << "the previous picture stays";
  EXPECT_EQ(question->text(), "Do You want to try Water Gun?");
  pickups->OnPickupConfirmed();
  EXPECT_TRUE(launcher->activeSelf()) << "the tag is what is equipped";
  EXPECT_FALSE(waterGun->activeSelf());
}

TEST_F(Pickups, OtherTagsOpenNothing) {
  // The name holds a weapon word, but the tag is no weapon's, so the pickup must be refused before
  // the name matters.
  GameObject* vase = makePickup("Pickable", "RocketVase");
  tick(1);
  enter(vase);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(pickups->triggeredObject);
}

// pickedGun holds a single pickup. Confirming the crossbow replaces the water gun's, so disabling
// the weapons brings back the crossbow's pickup and leaves the other hidden.
TEST_F(Pickups, SwitchingWeaponsThroughPickupsRemembersOnlyTheLastOne) {
  GameObject* water = makePickup("WaterGun", "WaterGunPickup");
  GameObject* cross = makePickup("crossBow", "CrossBowPickup");
  tick(1);
  enter(water);
  pickups->OnPickupConfirmed();
  enter(cross);
  pickups->OnPickupConfirmed();
  EXPECT_FALSE(waterGun->activeSelf());
  EXPECT_TRUE(crossbow->activeSelf());
  EXPECT_FALSE(water->activeSelf()) << "the water gun's pickup stays hidden";
  EXPECT_FALSE(cross->activeSelf());
  picker->DisableAllWeapons();
  EXPECT_TRUE(cross->activeSelf());
  EXPECT_FALSE(water->activeSelf());
}

TEST_F(Pickups, UsingUpTheWaterGunShowsItsPickupAgainAtOnce) {
  GameObject* water = makePickup("WaterGun", "WaterGunPickup");
  tick(1);
  enter(water);
  pickups->OnPickupConfirmed();
  holdWaterFire(true);
  // The two waits are 174 and 12 frames, so the checks sit at 2.9 s and 3.1 s of held fire, on
  // either side of the moment the water runs out.
  tickSeconds(2.9f);
  EXPECT_FALSE(water->activeSelf());
  tickSeconds(0.2f);
  EXPECT_TRUE(water->activeSelf());
  holdWaterFire(false);
  tick(1);
}

// The other tests call enter() directly. This one drives the forward axis until the body meets a
// pickup 1 m ahead, so the physics contact itself has to open the panel.
TEST_F(Pickups, WalkingIntoAPickupOpensThePanelThroughTheTriggerContact) {
  GameObject* pickup = makePickup("archery", "ArcheryPickup");
  pickup->transform()->setPosition({0, 0.4f, 1.0f});
  setAxis("Vertical", 1);
  tickSeconds(1.5f);
  setAxis("Vertical", 0);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(pickups->triggeredObject.get(), pickup);
}

TEST_F(Pickups, PicturesOutsideTheListAndRigWeightsStayInRange) {
  // With a single picture in the list, index 3 is past its end and -1 is before its start. Both
  // must leave the picture alone, and index 3 still changes the question.
  pickups->gunSprites = {"launcher"};
  picture->sprite = "launcher";
  pickups->videos_Text(3, "Do You want to try Archery?");
  EXPECT_EQ(picture->sprite, "launcher") << "no picture 3: the picture stays";
  EXPECT_EQ(question->text(), "Do You want to try Archery?");
  pickups->videos_Text(-1, "x");
  EXPECT_EQ(picture->sprite, "launcher");
  // Weights are clamped to 0..1: 7 becomes 1 and -2 becomes 0. Checking rigs[0] and then rigs[2]
  // shows that the call reaches more than the first rig.
  pickups->SetWeight(7);
  EXPECT_EQ(rigs[0]->weight, 1);
  pickups->SetWeight(-2);
  EXPECT_EQ(rigs[2]->weight, 0);
}

}  // namespace
}  // namespace player_test
