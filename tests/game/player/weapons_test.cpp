// The toy weapons on the baby's controller: equipping, shots and their
// count, the spray guns' time, the bow's reload, the objectives, which
// press belongs to whom, and what every disable gives back.

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/registry.h"
#include "engine/input/input_system.h"
#include "engine/prefs/player_prefs.h"
#include "game/core/SelectPlayer.h"
#include "tests/game/player/weapon_scene.h"

using namespace game;  // the game's components, by their design names

using namespace engine;

namespace player_test {
namespace {

// The shot sounds as the objective manager keeps them: fields read by name.
class ShotSounds : public Behaviour {
 public:
  // Both clips start unset; the sound test fills them before it hands the component to the
  // controller.
  ClipHandle duckSound;
  ClipHandle arrowSound;
};

class Weapons : public WeaponScene {
 protected:
  void SetUp() override {
    WeaponScene::SetUp();
    static bool registered = false;
    // SetUp runs before every test, but the registry entry is made once per process. The field
    // strings matter as much as the members, since the controller finds the clips by those names.
    if (!registered) {
      registry()
          .add<ShotSounds>("ShotSounds")
          .field("duckSound", &ShotSounds::duckSound)
          .field("arrowSound", &ShotSounds::arrowSound);
      registered = true;
    }
    // Cleared before the first frame, so that nothing starting in it reads a GrandPa index or
    // another choice stored by an earlier test.
    PlayerPrefs::resetForTests();
    tick(1);  // the pickup trigger and the style switcher start
  }
  void TearDown() override {
    PlayerPrefs::resetForTests();
    WeaponScene::TearDown();
  }
  // The click itself must be accepted even when no shot comes of it, as in the middle of a bow
  // reload. A failed ASSERT here leaves only this helper; the calling test goes on.
  void clickFire() { ASSERT_TRUE(fireButton->GetComponent<Button>()->click()); }
  std::string count() const { return bulletText->text(); }
};

TEST_F(Weapons, FiveLauncherShotsCountDownAndTheFifthPutsTheLauncherAway) {
  GameObject* pickup = makePickup("Rocket", "RocketLauncherPickup");
  tick(1);
  // The contact is handed straight to the trigger, so the baby need not cover the 3 m to the
  // volume. The confirm then equips the weapon of the pickup just entered.
  enter(pickup);
  pickups->OnPickupConfirmed();
  EXPECT_FALSE(pickup->activeSelf()) << "the pickup hides while its weapon is held";
  EXPECT_TRUE(launcher->activeSelf());
  EXPECT_TRUE(fireButton->activeSelf());
  EXPECT_FALSE(playButtons->activeSelf());
  EXPECT_EQ(count(), "5/5");
  // No frame has run since the confirm, so full weight here means the rigs are switched at once
  // rather than blended in.
  for (float w : {rigs[0]->weight, rigs[1]->weight, rigs[2]->weight}) EXPECT_EQ(w, 1);
  EXPECT_EQ(styles->overrideController->get("crawl_walk"), styles->newWalk) << "style B while armed";

  // The list stops at the fourth shot. The fifth never shows "0/5": it empties the text and puts
  // the launcher away, so it is checked on its own below.
  const char* after[] = {"4/5", "3/5", "2/5", "1/5"};
  for (const char* expected : after) {
    clickFire();
    EXPECT_EQ(count(), expected);
    EXPECT_TRUE(launcher->activeSelf());
    tick(1);
  }
  // Each shot leaves one copy, and the few frames run so far are well inside the two seconds a
  // fruit lives.
  EXPECT_EQ(liveCopies("Fruit"), 4);
  clickFire();
  // The fifth shot puts it all away in the same step.
  EXPECT_FALSE(launcher->activeSelf());
  EXPECT_FALSE(fireButton->activeSelf());
  EXPECT_EQ(count(), "");
  EXPECT_TRUE(playButtons->activeSelf());
  EXPECT_TRUE(pickup->activeSelf()) << "the pickup is back in the house";
  for (float w : {rigs[0]->weight, rigs[1]->weight, rigs[2]->weight}) EXPECT_EQ(w, 0);
  EXPECT_EQ(styles->overrideController->get("crawl_walk"), styles->crawlWalk) << "style A once it is gone";
  // Putting the launcher away does not take back the fruit already in the air.
  EXPECT_EQ(liveCopies("Fruit"), 5);
  EXPECT_EQ(picker->currentBullets, 0);
}

TEST_F(Weapons, AFruitFliesAlongTheCameraAsAThrownProjectile) {
  // A camera looking exactly along +z makes the expected direction of the shot easy to read from
  // single velocity components.
  placeCamera({0, 1, -3}, Vec3{0, 0, 1});
  picker->pickRocketLauncher();
  clickFire();
  GameObject* shot = nullptr;
  // A copy carries its template's name with "(Clone)" added, which keeps the template itself out
  // of the match. The loop does not stop at a hit, which is harmless with a single shot fired.
  for (auto& go : World::get().objects())
    if (go->name == "Fruit(Clone)") shot = go.get();
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(shot->GetComponent<ThrowableObject>()->thrownByPlayer);
  EXPECT_EQ(shot->GetComponent<ThrowableObject>()->impactSource.get(), audio) << "heard through the baby";
  // Read before any frame runs, so gravity has not yet bent the launch velocity.
  Vec3 v = shot->GetComponent<Rigidbody>()->velocity();
  EXPECT_NEAR(v.magnitude(), 14, 1e-3);
  // With a speed of 14, more than 13.9 along z leaves under about 1.7 m/s across it (the root of
  // 196 - 193.2). As x is held near zero below, only a slight rise or fall is allowed.
  EXPECT_GT(v.z, 13.9f) << "along the camera's line";
  EXPECT_NEAR(v.x, 0, 1e-3);
  // "Bullet": gone two seconds after it is out.
  tickSeconds(2.1f);
  EXPECT_EQ(liveCopies("Fruit"), 0);
}

TEST_F(Weapons, TheLauncherObjectiveCompletesOnTheFirstShotWhileItIsCurrent) {
  objectives.set(texts::kUseRocketLauncher);
  picker->pickRocketLauncher();
  EXPECT_EQ(objectives.completed(), 0) << "equipping is not using";
  clickFire();
  EXPECT_EQ(objectives.completed(), 1);

  objectives.set(texts::kUseWaterGun);
  // One of five shots is spent, so this click really fires; the count stays at 1 because the
  // current objective is the water gun's.
  clickFire();
  EXPECT_EQ(objectives.completed(), 1) << "another objective is left alone";
}

TEST_F(Weapons, WaterSpraysOnlyWhileHeldAndRunsOutAfterThreeSecondsOfSpraying) {
  objectives.set(texts::kUseWaterGun);
  picker->pickWaterGun();
  EXPECT_TRUE(sprayButton->activeSelf());
  EXPECT_FALSE(fireButton->activeSelf());
  holdWaterFire(true);
  tickSeconds(1);
  EXPECT_TRUE(waterStream->activeSelf());
  // One second of the three is used. The tolerance absorbs the frame steps.
  EXPECT_NEAR(picker->remainingWaterTime, 2, 0.05f);
  holdWaterFire(false);
  // The release is acted on in an update, so a frame must pass before the stream is seen to stop.
  tick(1);
  EXPECT_FALSE(waterStream->activeSelf());
  EXPECT_FALSE(picker->isFiringWater);
  tickSeconds(1);
  EXPECT_NEAR(picker->remainingWaterTime, 2, 0.05f) << "the time left waits for the next press";

  holdWaterFire(true);
  // About 2 s are left. Spraying 1.9 s stops just short of the end and the next 0.2 s crosses it,
  // so the two groups of checks bracket the moment the gun runs out.
  tickSeconds(1.9f);
  EXPECT_TRUE(waterGun->activeSelf());
  EXPECT_EQ(objectives.completed(), 0) << "completes only when the time runs out";
  tickSeconds(0.2f);
  EXPECT_FALSE(waterGun->activeSelf());
  EXPECT_FALSE(waterStream->activeSelf());
  EXPECT_FALSE(sprayButton->activeSelf());
  EXPECT_TRUE(playButtons->activeSelf());
  EXPECT_EQ(objectives.completed(), 1);
  holdWaterFire(false);
  tick(2);
}

// Letting go of the spray stops both streams and calms GrandPa's shock,
// whichever gun is held; with no spray gun a release is nobody's business.
struct ReleaseCase {
  const char* label;
  const char* equip;  // the equip handler, by name; nullptr: unarmed
  int stops;
};

class SprayRelease : public Weapons, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(SprayRelease, LettingGoCallsStopShockEffectOnlyWithASprayGun) {
  const ReleaseCase& c = GetParam();
  if (c.equip) {
    // A misspelt handler name must fail here. Otherwise the baby would stay unarmed and the
    // launcher's row, which expects 0 stops, would pass without testing anything.
    ASSERT_TRUE(callHandler(picker, c.equip, {}));
  }
  holdWaterFire(true);
  // Far less than the three seconds of spray, so any stop counted comes from the release and not
  // from the gun running out.
  tickSeconds(0.5f);
  holdWaterFire(false);
  // The second frame shows that the stop is sent once for a release, not again on every frame the
  // button is up.
  tick(2);
  EXPECT_EQ(grandPa->stops, c.stops);
  EXPECT_FALSE(waterStream->activeSelf());
  EXPECT_FALSE(shockStream->activeSelf());
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Guns, SprayRelease,
    ::testing::Values(ReleaseCase{"WaterGun", "pickWaterGun", 1}, ReleaseCase{"ShockGun", "pickShockGun", 1},
                      ReleaseCase{"Launcher", "pickRocketLauncher", 0}, ReleaseCase{"Unarmed", nullptr, 0}),
    [](const ::testing::TestParamInfo<ReleaseCase>& i) { return std::string(i.param.label); });

TEST_F(Weapons, TheShockGunRunsOutStopsGrandPasShockThenCompletes) {
  objectives.set(texts::kUseElectricGun);
  picker->pickShockGun();
  holdWaterFire(true);
  tick(1);
  EXPECT_TRUE(shockStream->activeSelf());
  // Together with the frame above this passes the three seconds with the button still down, so the
  // single stop counted below comes from running out.
  tickSeconds(3.1f);
  EXPECT_FALSE(shockGun->activeSelf());
  EXPECT_EQ(grandPa->stops, 1);
  EXPECT_EQ(objectives.completed(), 1);
  EXPECT_EQ(picker->grandPa.get(), grandPa) << "the GrandPa found is kept";
  holdWaterFire(false);
  tick(1);
  EXPECT_EQ(grandPa->stops, 1) << "the gun is gone: the release has nothing to stop";
}

TEST_F(Weapons, EquippingTheBowPutsTheShockGunAwayAndNocksAnArrow) {
  picker->pickShockGun();
  // The button stays down through the switch to the bow, so the stream can only have been ended by
  // putting the gun away, not by a release.
  holdWaterFire(true);
  tick(2);
  picker->PickBow();
  EXPECT_FALSE(shockGun->activeSelf());
  EXPECT_FALSE(shockStream->activeSelf()) << "a gun put away takes its stream along";
  EXPECT_FALSE(sprayButton->activeSelf());
  EXPECT_TRUE(bow->activeSelf());
  EXPECT_TRUE(fireButton->activeSelf());
  EXPECT_EQ(count(), "5/5");
  ASSERT_TRUE(picker->currentArrow);
  EXPECT_EQ(picker->currentArrow->transform()->parent(), picker->arrowHoldPoint.get());
  // Kinematic while nocked: the arrow follows its hold point instead of falling under gravity.
  EXPECT_TRUE(picker->currentArrow->GetComponent<Rigidbody>()->kinematic());
  holdWaterFire(false);
  tick(1);
}

TEST_F(Weapons, ABowShotReloadsHalfASecondLaterAndAPressBeforeFiresNothing) {
  placeCamera({0, 1, -3}, Vec3{0, 0, 1});
  picker->PickBow();
  // Kept now because the shot clears currentArrow, and the flying arrow is inspected afterwards.
  GameObject* first = picker->currentArrow.get();
  clickFire();
  EXPECT_EQ(count(), "4/5");
  EXPECT_FALSE(picker->currentArrow);
  EXPECT_EQ(first->transform()->parent(), nullptr);
  EXPECT_FALSE(first->GetComponent<Rigidbody>()->kinematic());
  EXPECT_TRUE(first->GetComponent<ThrowableObject>()->thrownByPlayer);
  EXPECT_TRUE(first->GetComponent<TrailRenderer>()->emitting);
  EXPECT_NEAR(first->transform()->localScale->x, 2, 1e-4) << "the arrow doubles as it leaves";
  EXPECT_GT(first->GetComponent<Rigidbody>()->velocity().z, 10);

  tickSeconds(0.3f);
  clickFire();
  EXPECT_EQ(count(), "4/5") << "nothing nocked, nothing fired";
  // 0.3 + 0.25 = 0.55 s after the shot, just past the half second. Had the empty click restarted
  // the wait, the arrow would be due only at 0.8 s and the next check would fail.
  tickSeconds(0.25f);
  ASSERT_TRUE(picker->currentArrow);
  clickFire();
  EXPECT_EQ(count(), "3/5");
}

TEST_F(Weapons, TheReloadAfterTheLastShotLeavesAnArrowForTheNextBow) {
  picker->PickBow();
  for (int i = 0; i < 5; ++i) {
    clickFire();
    // Longer than the half-second reload, so every click finds an arrow nocked.
    tickSeconds(0.55f);
  }
  EXPECT_FALSE(bow->activeSelf());
  ASSERT_TRUE(picker->currentArrow) << "the delayed reload ran on the hidden bow";
  GameObject* waiting = picker->currentArrow.get();
  // One arrow from the equip and one from each of five reloads make six: five fired and one
  // waiting. Unlike the fruit, the first is still there 2.75 s after its shot.
  EXPECT_EQ(liveCopies("Arrow"), 6);
  picker->PickBow();
  EXPECT_EQ(picker->currentArrow.get(), waiting) << "no second arrow";
  EXPECT_EQ(liveCopies("Arrow"), 6);
  clickFire();
  EXPECT_EQ(waiting->transform()->parent(), nullptr) << "the waiting arrow is the next one fired";
}

TEST_F(Weapons, TheCrossbowUsesItsOwnHoldPointAndPutsItselfAway) {
  picker->PickCrossBow_2();
  ASSERT_TRUE(picker->currentArrow);
  EXPECT_EQ(picker->currentArrow->transform()->parent(), picker->arrowHoldPoint_2.get());
  for (int i = 0; i < 5; ++i) {
    clickFire();
    tickSeconds(0.55f);
  }
  EXPECT_FALSE(crossbow->activeSelf());
  EXPECT_EQ(count(), "");
  ASSERT_TRUE(picker->currentArrow);
  // The last reload still goes to the crossbow's own point, although the crossbow is already
  // hidden.
  EXPECT_EQ(picker->currentArrow->transform()->parent(), picker->arrowHoldPoint_2.get());
}

TEST_F(Weapons, ANockedArrowNeverPushesTheBaby) {
  // The hold point sits inside the baby's capsule here: the arrow rides
  // the hands without shoving the body it is held by.
  picker->arrowHoldPoint->localPosition = {0, 0, -0.9f};
  Vec3 before = player->transform()->position();
  picker->PickBow();
  tickSeconds(1);
  // The start position is not taken again for the crossbow, so the 5 cm allowance covers the drift
  // of both halves together.
  EXPECT_LT(distance(player->transform()->position(), before), 0.05f);
  picker->PickCrossBow_2();
  tickSeconds(1);
  EXPECT_LT(distance(player->transform()->position(), before), 0.05f);
}

// One press acts once: armed, a "Pick" press is the fire button's and the
// pick handling never sees it; unarmed, it is the pick button's alone.
TEST_F(Weapons, APickPressWhileArmedFiresOnceAndPicksNothing) {
  placeCamera({10, 0.2f, 0}, Vec3::forward());
  GameObject* vase = makePickable("Vase", {10, 0.2f, 2.2f});
  tick(2);
  // A precondition: unless the vase could be picked at this moment, finding nothing picked later
  // would prove nothing about the armed press.
  ASSERT_EQ(picker->currentHighlighted.get(), vase);
  picker->pickRocketLauncher();
  tick(1);
  EXPECT_FALSE(picker->currentHighlighted) << "nothing is aimed at while armed";
  press("Pick");
  tick(1);
  EXPECT_EQ(count(), "4/5") << "exactly one shot";
  EXPECT_FALSE(picker->heldObject) << "and nothing picked";
  EXPECT_EQ(liveCopies("Fruit"), 1);

  // A spray gun has no fire button: the press does nothing at all.
  picker->pickWaterGun();
  press("Pick");
  tick(2);
  EXPECT_FALSE(picker->heldObject);

  picker->DisableAllWeapons();
  // The vase has to be aimed at again before a press can pick it, so frames run between disarming
  // and pressing.
  tick(2);
  press("Pick");
  tick(1);
  EXPECT_EQ(picker->heldObject.get(), vase) << "unarmed, the press picks again";
}

TEST_F(Weapons, DisableAllWeaponsResetsTheRigsAndStyleEvenUnarmed) {
  // Weights and style are set by hand with no weapon equipped, so the reset cannot depend on
  // finding one to put away.
  pickups->SetWeight(1);
  styles->ApplyStyleB();
  picker->DisableAllWeapons();
  for (float w : {rigs[0]->weight, rigs[1]->weight, rigs[2]->weight}) EXPECT_EQ(w, 0);
  EXPECT_EQ(styles->overrideController->get("crawl_walk"), styles->crawlWalk);
}

TEST_F(Weapons, TheShotsPlayTheObjectiveManagersDuckAndArrowSounds) {
  Audio::get().setMasterVolume(1);
  auto* sounds = GameObject::Create("Sounds")->AddComponent<ShotSounds>();
  sounds->duckSound = AudioClip::make("duck_shot", 1, std::vector<float>(2205, 0.1f));
  sounds->arrowSound = AudioClip::make("arrow_shot", 1, std::vector<float>(2205, 0.1f));
  // The controller needs no real objective manager for its sounds: any component with the two
  // named fields will do.
  picker->objectiveManager = sounds;
  auto played = [](const std::string& clip) {
    int n = 0;
    for (const auto& e : Trace::captured())
      if (e.type == "sound" && e.str("clip") == clip) ++n;
    return n;
  };
  picker->pickRocketLauncher();
  clickFire();
  picker->PickBow();
  clickFire();
  // Exactly one each: neither shot plays the other's clip, and equipping plays neither.
  EXPECT_EQ(played("duck_shot"), 1);
  EXPECT_EQ(played("arrow_shot"), 1);
}

// The GrandPa a shock stop calms: the chooser's at the stored index, GrandPa
// 0 of its list for an index outside it (the one the chooser shows then), or
// with no chooser the one shown in the scene.
struct ChooserCase {
  const char* label;
  bool chooser;
  int index;
  int firstStops, secondStops;
};

class ShockGrandPa : public Weapons, public ::testing::WithParamInterface<ChooserCase> {};

TEST_P(ShockGrandPa, IsTheChosenOneOrTheShownOne) {
  const ChooserCase& c = GetParam();
  ShockDummy* second = GameObject::Create("GrandPa_2")->AddComponent<ShockDummy>();
  if (c.chooser) {
    // The game's own chooser, read by name as the shock gun reads it (not
    // started: the list alone is what the lookup reads).
    auto* chooser = GameObject::Create("SelectPlayer")->AddComponent<SelectPlayer>();
    // Two entries make 0 and 1 the valid indices; the rows with 5 and -1 fall outside on either
    // side and go to the first.
    chooser->grandPa = {grandPa->gameObject(), second->gameObject()};
  }
  // Stored before the shock gun is used, because the controller keeps the GrandPa it has once
  // found.
  PlayerPrefs::SetInt("SelectedGrandPaIndex", c.index);
  picker->pickShockGun();
  // Called directly, with no spraying first, so each case sends one stop and only its receiver
  // differs.
  picker->StopShockGun();
  EXPECT_EQ(grandPa->stops, c.firstStops);
  EXPECT_EQ(second->stops, c.secondStops);
}

INSTANTIATE_TEST_SUITE_P(
    Lookup, ShockGrandPa,
    ::testing::Values(ChooserCase{"ChosenSecond", true, 1, 0, 1}, ChooserCase{"ChosenFirst", true, 0, 1, 0},
                      ChooserCase{"IndexPastTheList", true, 5, 1, 0},
                      ChooserCase{"NegativeIndex", true, -1, 1, 0}, ChooserCase{"NoChooser", false, 1, 1, 0}),
    [](const ::testing::TestParamInfo<ChooserCase>& i) { return std::string(i.param.label); });

// Names are resolved at run time, so a routine missing from the registration would still build and
// fail only when something called it. This list catches that.
TEST_F(Weapons, TheWeaponRoutinesAreHandlersByName) {
  for (const char* h : {"pickRocketLauncher",
                        "pickWaterGun",
                        "pickShockGun",
                        "PickBow",
                        "PickCrossBow_2",
                        "FireWeapon",
                        "FireRocket",
                        "FireArrow",
                        "FireArrow_2",
                        "InstantiateArrow",
                        "InstantiateArrowCrossBow_2",
                        "StartWaterGun",
                        "StopWaterGun",
                        "StartShockGun",
                        "StopShockGun",
                        "DisableRocketLauncher",
                        "DisableWaterGun",
                        "DisableShockGun",
                        "DisableCrossBow",
                        "DisableCrossBow_2",
                        "DisableAllWeapons",
                        "UpdateBulletUI"})
    EXPECT_TRUE(registry().find("PickAndThrow")->findHandler(h)) << h;
  // As the console's `call` reaches them.
  EXPECT_TRUE(player->SendMessage("PickBow"));
  // No frame runs in between: the message has equipped the bow by the time it returns.
  EXPECT_TRUE(bow->activeSelf());
}

}  // namespace
}  // namespace player_test
