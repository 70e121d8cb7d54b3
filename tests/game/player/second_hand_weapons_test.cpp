// The toy weapons on the second controller, as a chest's reward equips them
// (by the handler's name): full ammunition in the hands, shots along its own
// camera with its own sounds, the objectives, the GrandPa a shock stop
// calms, and the wiring that keeps every press to one controller: its own
// weapon objects and buttons, and one weapon in the baby's hands at a time.

#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/components.h"
#include "game/player/Pick_Throw_Manager.h"
#include "tests/game/player/weapon_scene.h"

using namespace game;  // the game's components, by their design names

using namespace engine;

namespace player_test {
namespace {

// Opens a world batch when built and closes it when destroyed, so leaving the scope by any path
// still closes it. Copying is deleted because a copy would end the same batch a second time.
struct Batch {
  Batch() { World::get().beginBatch(); }
  ~Batch() { World::get().endBatch(); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
};

// The position is local to the parent, so a muzzle or stream offset moves with its gun. The object
// is created first and only then switched on or off, so a hidden child still exists and can be
// wired by pointer.
GameObject* child(const char* name, Transform* parent, Vec3 at = Vec3::zero(), bool active = true) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform()->localPosition = at;
  go->SetActive(active);
  return go;
}

// The second controller's own set, built as the scene builds it: the same
// five models under another object, its own buttons and shot count.
struct SecondSet {
  // These names repeat the fixture's own fields on purpose: in the tests a bare launcher or
  // fireButton belongs to the first controller, and s.launcher or s.fireButton to the second.
  // Dropping the s. still compiles but checks the wrong controller.
  GameObject *launcher, *waterGun, *shockGun, *bow, *crossbow;
  GameObject *waterStream, *shockStream;
  GameObject *fireButton, *sprayButton;
  Text* count;
};

// Members are public: the tables' checks read them.
class SecondHand : public WeaponScene {
 public:
  // The base scene must be built first, because the code below uses its player, fireButton, fruit,
  // arrow and audio.
  void SetUp() override {
    WeaponScene::SetUp();
    PlayerPrefs::resetForTests();
    // The instance is static and outlives a test, so it is cleared before this test's component is
    // added. Otherwise the instance check in ChestReward could meet a pointer from an earlier
    // test.
    Pick_Throw_Manager::instance = nullptr;
    // Lives until the end of SetUp, so the batch closes only after the last field of ptm has been
    // assigned.
    Batch batch;
    GameObject* mount = child("SecondWeapons", player->transform(), {0, 0.3f, 0.9f});
    Transform* m = mount->transform();
    // The five models start hidden, so a model that is active later was shown by an equip.
    s.launcher = child("RocketLauncher", m, Vec3::zero(), false);
    GameObject* muzzle = child("FirePoint", s.launcher->transform(), {0, 0, 0.3f});
    s.waterGun = child("WaterGun", m, Vec3::zero(), false);
    s.waterStream = child("WaterStream", s.waterGun->transform(), {0, 0, 0.3f}, false);
    s.shockGun = child("ShockGun", m, Vec3::zero(), false);
    s.shockStream = child("ShockStream", s.shockGun->transform(), {0, 0, 0.3f}, false);
    s.bow = child("Bow", m, Vec3::zero(), false);
    GameObject* nock = child("ArrowHoldPoint", s.bow->transform(), {0, 0, 0.2f});
    s.crossbow = child("CrossBow", m, Vec3::zero(), false);
    GameObject* nock2 = child("ArrowHoldPoint_2", s.crossbow->transform(), {0, 0.05f, 0.2f});
    // This fireButton is the first controller's. The second set's buttons and count go under the
    // same canvas, as siblings.
    Transform* canvas = fireButton->transform()->parent();
    auto button = [canvas](const char* name) {
      GameObject* go = child(name, canvas, Vec3::zero(), false);
      go->AddComponent<Image>();
      go->AddComponent<Button>();
      return go;
    };
    s.fireButton = button("SecondFireButton");
    s.sprayButton = button("SecondWaterFireButton");
    s.count = child("SecondBulletCountText", canvas)->AddComponent<Text>();

    // The component is added first and wired field by field afterwards, still inside the batch.
    // Each model, button and stream comes from s, while the fruit and arrow templates and the
    // audio source are shared with the base scene.
    ptm = player->AddComponent<Pick_Throw_Manager>();
    ptm->RocketLauncher = s.launcher;
    ptm->rocketBullet = fruit;
    ptm->FireButton = s.fireButton;
    ptm->waterGun = s.waterGun;
    ptm->waterBullet = s.waterStream;
    ptm->waterFireButton = s.sprayButton;
    ptm->shockGun = s.shockGun;
    ptm->shockBullet = s.shockStream;
    ptm->bowModel = s.bow;
    ptm->crossbow_2 = s.crossbow;
    ptm->arrowTemplate = arrow;
    // The launcher test expects more than 10 along the camera's axis, so lowering this speed to 10
    // or less would break that check.
    ptm->fireSpeed = 14;
    ptm->firePoint = muzzle->transform();
    ptm->arrowHoldPoint = nock->transform();
    ptm->arrowHoldPoint_2 = nock2->transform();
    ptm->bulletCountText = s.count;
    ptm->pickRange = PickAndThrow::kReach;
    ptm->audioSource = audio;
    // The two clip names are what played() searches for, so they must differ from each other and
    // from the names of the first controller's clips.
    ptm->duckSound = AudioClip::make("second_duck", 1, std::vector<float>(2205, 0.1f));
    ptm->arrowSound = AudioClip::make("second_arrow", 1, std::vector<float>(2205, 0.1f));
  }
  // Preferences are reset here as well as in SetUp, so values saved by this test do not reach a
  // later test that uses another fixture.
  void TearDown() override {
    PlayerPrefs::resetForTests();
    WeaponScene::TearDown();
  }
  void start() { tick(1); }  // the pickup trigger, the style switcher and the controller start

  // An equip routine called by its name, as a chest's reward calls it.
  void equipByName(const char* handler) { ASSERT_TRUE(callHandler(ptm, handler, {})) << handler; }
  static bool click(GameObject* button) { return button->GetComponent<Button>()->click(); }
  // Counts matches in the whole captured trace, not since the last call, so a test that fires
  // twice must expect the running total.
  static int played(const std::string& clip) {
    int n = 0;
    for (const auto& e : Trace::captured())
      if (e.type == "sound" && e.str("clip") == clip) ++n;
    return n;
  }
  // The message must match exactly; a log line with anything added to it is not counted.
  static int logged(const std::string& message) {
    int n = 0;
    for (const auto& e : Trace::captured())
      if (e.type == "log" && e.str("message") == message) ++n;
    return n;
  }
  std::vector<GameObject*> firstModels() const { return {launcher, waterGun, shockGun, bow, crossbow}; }
  // Compares the clip now overriding crawl_walk with the switcher's own crawlWalk, so it turns
  // false as soon as another clip is put in that slot.
  bool styleA() const { return styles->overrideController->get("crawl_walk") == styles->crawlWalk; }
  // The weights are compared exactly, which suits an end value such as 0 but not a weight that is
  // still blending.
  bool rigsAt(float w) const { return rigs[0]->weight == w && rigs[1]->weight == w && rigs[2]->weight == w; }

  Pick_Throw_Manager* ptm = nullptr;
  // Value-initialised, so the pointers are null until SetUp fills them.
  SecondSet s{};
};

// ---- a chest's weapon in the hands ---------------------------------------------

struct ChestCase {
  const char* reward;
  const char* handler;
  // Pointers to members, because the table is built before any fixture exists. The test applies
  // them to its own set, as in s.*c.model.
  GameObject* SecondSet::*model;
  GameObject* SecondSet::*button;
  GameObject* SecondSet::*otherButton;
  // Ammunition is counted in rounds for the launcher and in seconds for the sprays, so each row
  // brings its own check and is handed the fixture to read.
  std::function<void(const SecondHand&)> full;
};
// GoogleTest finds this by argument lookup and prints the reward's name for a failing case instead
// of the struct's raw bytes.
void PrintTo(const ChestCase& c, std::ostream* os) { *os << c.reward; }

// The launcher fires from the fire button, while the water and shock guns share the spray button,
// so the two button columns swap between the first row and the others.
const ChestCase kChestCases[] = {
    {"RocketLauncher", "pickRocketLauncher", &SecondSet::launcher, &SecondSet::fireButton,
     &SecondSet::sprayButton,
     [](const SecondHand& t) {
       EXPECT_EQ(t.ptm->currentBullets, 5);
       EXPECT_EQ(t.s.count->text(), "5/5");
     }},
    {"WaterGun", "pickWaterGun", &SecondSet::waterGun, &SecondSet::sprayButton, &SecondSet::fireButton,
     [](const SecondHand& t) { EXPECT_FLOAT_EQ(t.ptm->remainingWaterTime, 3); }},
    {"ShockGun", "pickShockGun", &SecondSet::shockGun, &SecondSet::sprayButton, &SecondSet::fireButton,
     [](const SecondHand& t) { EXPECT_FLOAT_EQ(t.ptm->remainingShockTime, 3); }},
};

class ChestReward : public SecondHand, public ::testing::WithParamInterface<ChestCase> {};

TEST_P(ChestReward, PutsTheWeaponInTheHandsFullAndHidesThePlayButtons) {
  const ChestCase& c = GetParam();
  start();
  // SetUp cleared the instance before adding ptm, so a match here means this test's component
  // registered itself.
  ASSERT_EQ(Pick_Throw_Manager::instance.get(), ptm);
  equipByName(c.handler);
  EXPECT_TRUE((s.*c.model)->activeSelf());
  EXPECT_TRUE((s.*c.button)->activeSelf());
  EXPECT_FALSE((s.*c.otherButton)->activeSelf());
  EXPECT_FALSE(playButtons->activeSelf());
  EXPECT_TRUE(ptm->armed());
  c.full(*this);
  // The first controller's set stays put away, its count empty.
  for (GameObject* m : firstModels()) EXPECT_FALSE(m->activeSelf()) << m->name;
  EXPECT_FALSE(fireButton->activeSelf());
  EXPECT_FALSE(sprayButton->activeSelf());
  EXPECT_EQ(bulletText->text(), "");
  // Neither the crawl style nor the hand rigs are this controller's business.
  EXPECT_TRUE(styleA());
  EXPECT_TRUE(rigsAt(0));
  // Putting the weapon away must undo the equip: the model hides and the play buttons return.
  ptm->DisableAllWeapons();
  EXPECT_FALSE((s.*c.model)->activeSelf());
  EXPECT_TRUE(playButtons->activeSelf());
  EXPECT_TRUE(styleA());
}

INSTANTIATE_TEST_SUITE_P(Rewards, ChestReward, ::testing::ValuesIn(kChestCases),
                         [](const auto& i) { return std::string(i.param.reward); });

// ---- its shots and sprays ------------------------------------------------------

TEST_F(SecondHand, ALauncherShotCountsDownAlongItsOwnCameraAndCompletesTheObjective) {
  Audio::get().setMasterVolume(1);
  start();
  // Set before the equip, so that an objective completed by merely taking the launcher would show
  // up in the zero check below.
  objectives.set(texts::kUseRocketLauncher);
  // Its shots follow playerCamera, whatever the main camera is doing.
  GameObject* side = GameObject::Create("SideCamera");
  side->AddComponent<Camera>();
  side->transform()->setPosition({-3, 0.8f, 0});
  // The camera looks along +x, which lets the velocity check further down read x alone.
  side->transform()->setRotation(Quat::lookRotation(Vec3::right(), Vec3::up()));
  ptm->playerCamera = side->GetComponent<Camera>();
  equipByName("pickRocketLauncher");
  EXPECT_EQ(objectives.completed(), 0) << "equipping is not using";
  ASSERT_TRUE(click(s.fireButton));
  EXPECT_EQ(s.count->text(), "4/5");
  EXPECT_EQ(objectives.completed(), 1);
  // Only one shot has been fired so far, so a single clone can match. After more shots the loop
  // would keep the last one it met.
  GameObject* shot = nullptr;
  for (auto& go : World::get().objects())
    if (go->name == "Fruit(Clone)") shot = go.get();
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(shot->GetComponent<ThrowableObject>()->thrownByPlayer);
  EXPECT_EQ(shot->GetComponent<ThrowableObject>()->impactSource.get(), audio);
  EXPECT_GT(shot->GetComponent<Rigidbody>()->velocity().x, 10) << "along playerCamera";
  EXPECT_EQ(played("second_duck"), 1) << "its own duck sound";
  EXPECT_EQ(logged("ThrownByPlayer True"), 0) << "no log line on this controller's shot";

  // The first click left 4/5, so these three leave 3, 2 and 1. The fifth is clicked separately
  // because it empties the count text and hides the launcher instead of showing 0/5.
  for (const char* after : {"3/5", "2/5", "1/5"}) {
    ASSERT_TRUE(click(s.fireButton));
    EXPECT_EQ(s.count->text(), after);
  }
  ASSERT_TRUE(click(s.fireButton));
  EXPECT_FALSE(s.launcher->activeSelf()) << "the fifth puts it away";
  EXPECT_FALSE(s.fireButton->activeSelf());
  EXPECT_EQ(s.count->text(), "");
  EXPECT_TRUE(playButtons->activeSelf());
  EXPECT_EQ(liveCopies("Fruit"), 5);
}

TEST_F(SecondHand, ItsBowAndCrossbowPlayItsOwnArrowSound) {
  Audio::get().setMasterVolume(1);
  start();
  // The crossbow is equipped while the bow still has four rounds. Reading 4/5 again after one shot
  // shows that each equip starts from a full five.
  for (const char* equip : {"PickBow", "PickCrossBow_2"}) {
    SCOPED_TRACE(equip);
    equipByName(equip);
    ASSERT_TRUE(ptm->currentArrow);
    ASSERT_TRUE(click(s.fireButton));
    EXPECT_EQ(s.count->text(), "4/5");
    tickSeconds(0.6f);
  }
  // One shot from each weapon makes two.
  EXPECT_EQ(played("second_arrow"), 2);
}

TEST_F(SecondHand, WaterDrainsOnlyItsGunAndCompletesItsObjectiveWhenItRunsOut) {
  start();
  // The first controller sprayed half a second and kept the rest.
  picker->pickWaterGun();
  holdWaterFire(true);
  tickSeconds(0.5f);
  holdWaterFire(false);
  // The release is read on a tick, and this one also gives the first of the two GrandPa stops
  // counted later.
  tick(1);
  const float firstLeft = picker->remainingWaterTime;
  ASSERT_NEAR(firstLeft, 2.5f, 0.05f);

  objectives.set(texts::kUseWaterGun);
  equipByName("pickWaterGun");
  EXPECT_FALSE(waterGun->activeSelf()) << "the chest's gun replaces the pickup's";
  holdWaterFire(true);
  tickSeconds(1);
  EXPECT_TRUE(s.waterStream->activeSelf());
  EXPECT_FALSE(waterStream->activeSelf()) << "one hold, one stream";
  EXPECT_NEAR(ptm->remainingWaterTime, 2, 0.05f);
  EXPECT_FLOAT_EQ(picker->remainingWaterTime, firstLeft) << "the hold drained the put-away gun";
  holdWaterFire(false);
  tick(1);
  EXPECT_FALSE(s.waterStream->activeSelf());
  EXPECT_EQ(grandPa->stops, 2) << "each release calms GrandPa once, from the gun held";
  holdWaterFire(true);
  // Stops just short of empty, with about 0.1 s left, to show that the objective is still open
  // while the gun has water.
  tickSeconds(1.9f);
  EXPECT_TRUE(s.waterGun->activeSelf());
  EXPECT_EQ(objectives.completed(), 0) << "completes only when the time runs out";
  tickSeconds(0.2f);
  EXPECT_FALSE(s.waterGun->activeSelf());
  EXPECT_FALSE(s.sprayButton->activeSelf());
  EXPECT_TRUE(playButtons->activeSelf());
  EXPECT_EQ(objectives.completed(), 1);
  EXPECT_FLOAT_EQ(picker->remainingWaterTime, firstLeft);
  // The button is still held although the gun is gone, so it is let go before the test ends.
  holdWaterFire(false);
  tick(2);
}

TEST_F(SecondHand, TheShockGunRunsOutAndCompletesTheElectricObjective) {
  start();
  objectives.set(texts::kUseElectricGun);
  equipByName("pickShockGun");
  holdWaterFire(true);
  tick(1);
  EXPECT_TRUE(s.shockStream->activeSelf());
  EXPECT_FALSE(shockStream->activeSelf());
  // With the tick before it, this passes the full 3 s while the button stays down, so the single
  // stop counted below comes from running out, not from a release.
  tickSeconds(3.1f);
  EXPECT_FALSE(s.shockGun->activeSelf());
  EXPECT_EQ(objectives.completed(), 1);
  EXPECT_EQ(grandPa->stops, 1);
  holdWaterFire(false);
  tick(1);
  EXPECT_EQ(grandPa->stops, 1) << "gone: the release has nothing to stop";
}

// ---- the GrandPa a shock stop calms --------------------------------------------

struct GrannyCase {
  const char* label;
  bool grannySet;     // `granny` names the second GrandPa
  bool firstShown;    // the first GrandPa is on show
  // Each row adds up to one stop: a shock release reaches one GrandPa, not both.
  int first, second;  // stops each receives
};

class ShockStop : public SecondHand, public ::testing::WithParamInterface<GrannyCase> {};

// With granny set, the second dummy is calmed even though the first is on show. Without it the
// first is calmed if shown, and the second if the first is hidden.
TEST_P(ShockStop, ReachesGrannyElseTheShownGrandPa) {
  const GrannyCase& c = GetParam();
  start();
  ShockDummy* other = GameObject::Create("GrandPa_2")->AddComponent<ShockDummy>();
  if (c.grannySet) ptm->granny = other;
  grandPa->gameObject()->SetActive(c.firstShown);
  equipByName("pickShockGun");
  holdWaterFire(true);
  // Far less than the 3 s supply, so the one stop comes from the release and not from running out.
  tickSeconds(0.3f);
  holdWaterFire(false);
  tick(1);
  EXPECT_EQ(grandPa->stops, c.first);
  EXPECT_EQ(other->stops, c.second);
}

INSTANTIATE_TEST_SUITE_P(Lookup, ShockStop,
                         ::testing::Values(GrannyCase{"Granny", true, true, 0, 1},
                                           GrannyCase{"NoGrannyTheFirstShown", false, true, 1, 0},
                                           GrannyCase{"NoGrannyTheFirstHidden", false, false, 0, 1}),
                         [](const auto& i) { return std::string(i.param.label); });

// ---- one weapon in the hands, one owner a press --------------------------------

struct SwapCase {
  const char* label;
  const char* pickupTag;  // the first weapon is a pickup's (on PickAndThrow); nullptr: a chest's
  const char* first;      // a chest's first equip (a pickup's follows from its tag)
  const char* then;       // the equip on the other controller
  bool sprayingFirst;     // "WaterFire" held when the second equip comes
  // Only a shock gun put away while spraying counts here. A water gun put away in mid-spray makes
  // no call, although letting go of its button does.
  int calms;              // StopShockEffect calls the put-away weapon makes
};
void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.label; }

class OneWeapon : public SecondHand, public ::testing::WithParamInterface<SwapCase> {};

// One controller is armed, by pickup or by chest, and the equip named in then is called on the
// other. The checks then cover who is armed, what is shown, and that the loser's buttons, count
// and streams are cleared.
TEST_P(OneWeapon, EquippingEitherControllerPutsAwayTheOthersWeapon) {
  const SwapCase& c = GetParam();
  start();
  const bool chestFirst = c.pickupTag == nullptr;
  GameObject* pickup = nullptr;
  if (chestFirst) {
    equipByName(c.first);
  } else {
    // A pickup is taken in steps: create it, tick, enter its trigger, confirm. The check that it
    // is hidden proves it was really taken before the swap begins.
    pickup = makePickup(c.pickupTag, "Pickup");
    tick(1);
    enter(pickup);
    pickups->OnPickupConfirmed();
    ASSERT_FALSE(pickup->activeSelf());
  }
  if (c.sprayingFirst) {
    // Two ticks under the hold let the spray start, so the swap interrupts a weapon in use.
    holdWaterFire(true);
    tick(2);
  }
  // Read after the spray has begun and just before the swap, so the difference counts the swap's
  // own calls.
  const int stopsBefore = grandPa->stops;
  ASSERT_TRUE(
      callHandler(chestFirst ? static_cast<Component*>(picker) : static_cast<Component*>(ptm), c.then, {}));
  EXPECT_EQ(picker->armed(), chestFirst);
  EXPECT_EQ(ptm->armed(), !chestFirst);
  int shown = 0;
  // Each active model adds 1, over five models here and five in the next loop. A leftover model
  // gives 2, and a swap that hides both gives 0.
  for (GameObject* m : firstModels()) shown += m->activeSelf();
  for (GameObject* m : {s.launcher, s.waterGun, s.shockGun, s.bow, s.crossbow}) shown += m->activeSelf();
  EXPECT_EQ(shown, 1) << "one weapon in the hands";
  // Disabling a weapon shows the play buttons and equipping hides them, so the old weapon has to
  // be put away before the new equip hides them.
  EXPECT_FALSE(playButtons->activeSelf()) << "the put-away weapon's disable left the play buttons up";
  EXPECT_EQ(grandPa->stops, stopsBefore + c.calms);
  if (chestFirst) {
    EXPECT_FALSE(s.fireButton->activeSelf());
    EXPECT_FALSE(s.sprayButton->activeSelf());
    EXPECT_EQ(s.count->text(), "");
    EXPECT_FALSE(s.waterStream->activeSelf());
    EXPECT_FALSE(s.shockStream->activeSelf());
    // Must be false even in the spraying case, where WaterFire is still held at this point.
    EXPECT_FALSE(ptm->isFiringWater);
  } else {
    EXPECT_FALSE(fireButton->activeSelf());
    EXPECT_FALSE(sprayButton->activeSelf());
    EXPECT_EQ(bulletText->text(), "");
    EXPECT_FALSE(waterStream->activeSelf());
    EXPECT_FALSE(shockStream->activeSelf());
    EXPECT_FALSE(picker->isFiringShock);
    EXPECT_TRUE(pickup->activeSelf()) << "the pickup's weapon is gone, so the pickup is back";
    EXPECT_TRUE(rigsAt(0)) << "the first controller undid its rigs";
    EXPECT_TRUE(styleA());
  }
  // The hold is released only after the checks, so they all see the swap with the button still
  // down.
  if (c.sprayingFirst) {
    holdWaterFire(false);
    tick(1);
  }
}

// The first two rows start from a pickup and leave first unread; the last three have a null tag
// and start from a chest. Calms is 1 just in the two rows that interrupt a shock spray.
INSTANTIATE_TEST_SUITE_P(
    Swaps, OneWeapon,
    ::testing::Values(
        SwapCase{"PickupLauncherThenChestWater", "Rocket", "", "pickWaterGun", false, 0},
        SwapCase{"PickupShockSprayingThenChestLauncher", "ShockGun", "", "pickRocketLauncher", true, 1},
        SwapCase{"ChestLauncherThenPickupBow", nullptr, "pickRocketLauncher", "PickBow", false, 0},
        SwapCase{"ChestWaterSprayingThenPickupCrossbow", nullptr, "pickWaterGun", "PickCrossBow_2", true, 0},
        SwapCase{"ChestShockSprayingThenPickupLauncher", nullptr, "pickShockGun", "pickRocketLauncher", true,
                 1}),
    [](const auto& i) { return std::string(i.param.label); });

TEST_F(SecondHand, OneFireClickOrPickPressFiresFromOneControllerOnly) {
  placeCamera({10, 0.2f, 0}, Vec3::forward());
  // Straight ahead of the camera placed above, 2.2 away and at the same height, so it is what the
  // first controller aims at.
  GameObject* vase = makePickable("Vase", {10, 0.2f, 2.2f});
  start();
  tick(1);
  // Proves the vase can be aimed at before arming; without this the empty highlight below could
  // have another cause.
  ASSERT_EQ(picker->currentHighlighted.get(), vase);
  equipByName("pickRocketLauncher");
  tick(1);
  EXPECT_FALSE(picker->currentHighlighted) << "nothing is aimed at while the other hand is armed";
  EXPECT_FALSE(pickButton->activeSelf());

  ASSERT_TRUE(click(s.fireButton));
  EXPECT_EQ(s.count->text(), "4/5");
  // One click, one fruit: had both controllers fired, there would be two.
  EXPECT_EQ(liveCopies("Fruit"), 1);
  EXPECT_FALSE(click(fireButton)) << "the first controller's fire button is put away";
  EXPECT_EQ(picker->currentBullets, 0);

  // "Pick" while this controller is armed: one shot, from it, and no pick.
  for (const char* after : {"3/5", "2/5", "1/5", ""}) {
    // The last of the four presses is the tightest case: it spends the final round and disarms the
    // controller, yet the same press must not also pick up the highlighted vase.
    press("Pick");
    tick(1);
    EXPECT_EQ(s.count->text(), after);
    EXPECT_FALSE(picker->isHolding) << "the press that fired also picked";
    tick(1);
  }
  // One click and four presses make the five shots.
  EXPECT_EQ(liveCopies("Fruit"), 5);
  EXPECT_FALSE(ptm->armed());
  press("Pick");
  tick(1);
  EXPECT_EQ(picker->heldObject.get(), vase) << "unarmed, the next press picks again";
}

}  // namespace
}  // namespace player_test
