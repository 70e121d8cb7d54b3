// The second interaction controller: what its aim test shows, pick and drop
// through its own button, the drop's direction, scratching with the count
// that angers GrandPa, the objective, the rats, and which controller a press
// belongs to when both run on the baby.

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/button.h"
#include "game/core/SelectPlayer.h"
#include "game/player/Pick_Throw_Manager.h"
#include "tests/game/player/player_scene.h"

using namespace game;  // the game's components, by their design names

using namespace engine;

namespace player_test {
namespace {

// Layer 9 is also kPickableLayer, so PickAndThrow sees the rats as well. Layer 11 is outside its
// mask, so objects there belong to the second controller alone until a test widens that mask.
constexpr int kRatLayer = 9;
constexpr int kPickLayer = 11;
constexpr int kGrandPaLayer = 12;
constexpr Vec3 kEye{0, 0.6f, -3};  // behind the baby, who stands at the origin

// Stands in for GrandPa as the scratches reach him: by his registered name.
class GrandPaDummy : public engine::Behaviour {
 public:
  int angered = 0;
  std::string causes;  // what each scratch said made him angry, space-separated
  // Joins the causes with single spaces and none in front, so a "scratch" followed by "scratches"
  // reads "scratch scratches". The tables can then check both the order and the number of calls
  // with one string.
  void GetAngryFrom(std::string cause) {
    ++angered;
    causes += (causes.empty() ? "" : " ") + cause;
  }
};

// The guard of the same name in player_scene.cpp is local to that file, so this file has its own.
// It ends the batch on scope exit, including an early return.
struct Batch {
  Batch() { World::get().beginBatch(); }
  ~Batch() { World::get().endBatch(); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
};

// Members are public: the tables' set-ups build their targets through them.
class Scratching : public PlayerScene {
 public:
  // Adds the second controller to the baby that PlayerScene built, so both controllers run side by
  // side in every test here.
  void SetUp() override {
    PlayerScene::SetUp();
    static bool registered = false;
    if (!registered) {
      registry().add<GrandPaDummy>("GrandPa").handler("GetAngryFrom", &GrandPaDummy::GetAngryFrom);
      registered = true;
    }
    // Gives layer 9 a new name on top of the "Pickable" set by the base SetUp. The masks below are
    // built from numbers and do not depend on it.
    Layers::setName(kRatLayer, "Rat");
    // The static could still refer to the previous test's controller, so it is cleared before the
    // new one wakes.
    Pick_Throw_Manager::instance = nullptr;
    Batch batch;
    GameObject* canvas = GameObject::Find("Canvas");
    // Widgets go under the canvas unless a parent is given, and start hidden, so an active one was
    // shown by the controller.
    auto widget = [&](const char* name, GameObject* parent = nullptr) {
      GameObject* go = GameObject::Create(name, (parent ? parent : canvas)->transform());
      go->SetActive(false);
      return go;
    };
    pickDrop = widget("PickDropButton");
    pickDropClick = pickDrop->AddComponent<Button>();
    // The two icons are children of the button but keep their own active flags. The tests read
    // activeSelf, which tells them apart whether or not the button is up.
    pickSprite = widget("PickSprite", pickDrop);
    throwSprite = widget("ThrowSprite", pickDrop);
    scratchBtn = widget("ScratchButton");
    chestBtn = widget("ChestOpenBtn");
    ratBtn = widget("RatMachineButton");
    claws = widget("ScratchPNG");
    paw = widget("CatRightHand", camera);
    puff = World::get().createTemplate("ScratchPuff");
    // Copies of the template keep its tag, which is how a test finds and counts the puffs in the
    // world.
    puff->tag = "Puff";

    ptm = player->AddComponent<Pick_Throw_Manager>();
    // Two masks with different jobs: this one says what may be carried, the next what the aim can
    // meet at all. The next adds GrandPa's layer and layer 0, where walls, chests and the machine
    // are, so a wall can hide a vase.
    ptm->pickableLayer = LayerMask((1u << kPickLayer) | (1u << kRatLayer));
    ptm->interactionLayers = LayerMask(1u | (1u << kPickLayer) | (1u << kRatLayer) | (1u << kGrandPaLayer));
    ptm->pickSprite = pickSprite;
    ptm->throwSprite = throwSprite;
    ptm->chestOpenBtn = chestBtn;
    ptm->RatMachineButton = ratBtn;
    ptm->catRightHand = paw;
    ptm->scratchBtn = scratchBtn;
    ptm->scratchPNG = claws;
    ptm->scratchParticleEffect = puff;
    ptm->pickRange = PickAndThrow::kReach;  // as the game scene sets it
    ptm->holdPosition = hand;
    ptm->pickDropButton = pickDrop;
    ptm->audioSource = audio;
    // Silent samples are enough, since the tests look for the clip's name in the trace and not for
    // sound.
    ptm->scratchSound = std::make_shared<AudioClip>("scratch", 1, std::vector<float>(441, 0.0f));
    // Bound by handler name, so a click travels through the button to HandlePickDrop and the tests
    // need not call the controller themselves.
    pickDropClick->onClick.push_back(HandlerBinding{ptm, "HandlePickDrop", {}, false});

    // His box is 1.8 m high with its centre at 0.9, so he stands on the floor. At x = 1.8 he is
    // clear of the lines from the eye to the targets the tests place nearer the middle.
    grandpa = makeGrandPa("GrandPa", {1.8f, 0.9f, 1.2f});
    ptm->granny = grandpa->GetComponent<GrandPaDummy>();
  }

  // He gets a collider but no Rigidbody, so a scratch or a passing object cannot move him between
  // checks.
  GameObject* makeGrandPa(const std::string& name, Vec3 at) {
    Batch batch;
    GameObject* go = makeBox(name, at, {0.6f, 1.8f, 0.6f}, false);
    go->tag = "GrandPa";
    go->layer = kGrandPaLayer;
    go->AddComponent<GrandPaDummy>();
    return go;
  }
  GameObject* pickable(const std::string& name, Vec3 at, int layer = kPickLayer) {
    return makePickable(name, at, 0.3f, layer);
  }

  // The centre of the screen on `target`, from behind the baby.
  void aimAt(const GameObject* target) { placeCamera(kEye, target->transform()->position() - kEye); }
  // The first frame lets the aim test choose the target, and the press then lasts one frame. If
  // something else is aimed at, the assert leaves this helper before pressing, but the calling
  // test goes on.
  void scratch(GameObject* target) {
    aimAt(target);
    tick(1);
    ASSERT_EQ(ptm->scratchableObject.get(), target) << target->name << " is not aimed at";
    press("Scratch");
    tick(1);
  }
  GameObject* box(const std::string& name, Vec3 at, Vec3 size) { return makeBox(name, at, size, false); }
  int angered(GameObject* go) const { return go->GetComponent<GrandPaDummy>()->angered; }
  // Counts over the whole test, since the capture is cleared in SetUp only. A second scratch
  // therefore brings the number to 2.
  int soundsPlayed(const char* clip) const {
    int n = 0;
    for (const TraceEvent& e : Trace::captured())
      if (e.type == "sound" && e.str("clip") == clip) ++n;
    return n;
  }
  // Picks made by each controller, from the trace.
  int picksBy(const std::string& by) const {
    // An empty name matches picks whose trace carries no controller name; the tests use that for
    // PickAndThrow's picks.
    int n = 0;
    for (const TraceEvent& e : Trace::captured())
      if (e.type == "pick" && e.str("by") == by) ++n;
    return n;
  }

  Pick_Throw_Manager* ptm = nullptr;
  Button* pickDropClick = nullptr;
  GameObject *pickDrop = nullptr, *pickSprite = nullptr, *throwSprite = nullptr, *scratchBtn = nullptr;
  GameObject *chestBtn = nullptr, *ratBtn = nullptr, *claws = nullptr, *paw = nullptr, *puff = nullptr;
  GameObject* grandpa = nullptr;
};

// ---- the aim test -------------------------------------------------------------

struct Buttons {
  // The order matters, because the table fills this by position: {true, true, true, false, false}
  // is the pick button with its icon plus the scratch button.
  bool pickDrop, pickIcon, scratch, ratMachine, chest;
};
// Lets a failed comparison print each button by name, so the wrong one can be read off directly.
std::ostream& operator<<(std::ostream& os, const Buttons& b) {
  return os << "pickDrop " << b.pickDrop << " pickIcon " << b.pickIcon << " scratch " << b.scratch
            << " ratMachine " << b.ratMachine << " chest " << b.chest;
}
bool operator==(const Buttons& a, const Buttons& b) {
  return a.pickDrop == b.pickDrop && a.pickIcon == b.pickIcon && a.scratch == b.scratch &&
         a.ratMachine == b.ratMachine && a.chest == b.chest;
}

struct AimCase {
  const char* label;
  // Makes what is aimed at (and what stands in front of it); returns the target.
  std::function<GameObject*(Scratching&)> make;
  Buttons shown;
  bool scratchable;  // the target becomes the next scratch's
};
void PrintTo(const AimCase& c, std::ostream* os) { *os << c.label; }

class AimTest : public Scratching, public ::testing::WithParamInterface<AimCase> {};

// Each case builds its target after SetUp, aims at the target's centre and compares all five
// buttons at once, so a button that should have stayed down fails as surely as a missing one.
TEST_P(AimTest, ShowsTheButtonsOfWhatIsAimedAt) {
  const AimCase& c = GetParam();
  GameObject* target = c.make(*this);
  aimAt(target);
  tick(2);
  Buttons seen{pickDrop->activeSelf(), pickSprite->activeSelf(), scratchBtn->activeSelf(),
               ratBtn->activeSelf(), chestBtn->activeSelf()};
  EXPECT_EQ(seen, c.shown);
  // Checked both ways: when the case says false, the target must not have been taken as the next
  // scratch's object even though no button shows it.
  EXPECT_EQ(ptm->scratchableObject.get() == target, c.scratchable);
}

// The box stays on layer 0, which the aim can meet but which is not in the pickable mask. Its tag
// alone decides which button it brings up.
GameObject* taggedBox(Scratching& s, const char* name, const char* tag, Vec3 at) {
  GameObject* go = s.box(name, at, {0.6f, 0.6f, 0.6f});
  go->tag = tag;
  return go;
}

// Being scratchable is wider than being pickable: the rat, the object tagged "Flower" and GrandPa
// bring up the scratch button alone. The machine and the closed chest bring up their own button
// and cannot be scratched.
const AimCase kAimCases[] = {
    {"Vase",
     [](Scratching& s) {
       return s.pickable("Vase_01", {0, 0.2f, 1});
     },
     {true, true, true, false, false},
     true},
    {"RatNamedPickable",
     [](Scratching& s) {
       // makePickable tags it "Pickable" and its layer is in the pickable mask, yet no pick is
       // offered for a rat.
       return s.pickable("Rat_02", {0, 0.2f, 1}, kRatLayer);
     },
     {false, false, true, false, false},
     true},
    {"TaggedForAnotherUse",
     [](Scratching& s) {
       GameObject* go = s.pickable("Flower_01", {0, 0.2f, 1});
       go->tag = "Flower";
       return go;
     },
     {false, false, true, false, false},
     true},
    {"GrandPa", [](Scratching& s) { return s.grandpa; }, {false, false, true, false, false}, true},
    {"RatMachine",
     [](Scratching& s) {
       GameObject* go = taggedBox(s, "Machine", "RatMachine", {0, 0.3f, 1});
       go->AddComponent<RatMachineDummy>();
       return go;
     },
     {false, false, false, true, false},
     false},
    {"ClosedChest",
     [](Scratching& s) {
       GameObject* go = taggedBox(s, "Chest", "Chest", {0, 0.3f, 1});
       go->AddComponent<ChestManager>();
       return go;
     },
     {false, false, false, false, true},
     false},
    {"OpenedChest",
     [](Scratching& s) {
       GameObject* go = taggedBox(s, "Chest", "Chest", {0, 0.3f, 1});
       // An opened chest is still met by the aim but must offer nothing, unlike the closed one
       // above.
       go->AddComponent<ChestManager>()->isOpened = true;
       return go;
     },
     {false, false, false, false, false},
     false},
    {"PastTheReach",
     [](Scratching& s) {
       // The near face is at z = 2.15 and the eye at z = -3, so the ray needs about 5.17 m, just
       // over the 5 m reach. At z = 1 the same vase is under 4 m away.
       return s.pickable("Vase_01", {0, 0.2f, 2.3f});
     },
     {false, false, false, false, false},
     false},
    {"BehindAWall",
     [](Scratching& s) {
       // The wall's near face is at z = 0.65 and the vase's at 0.85. The ray passes at a height of
       // about 0.24 there, under the wall's 1 m top, so it meets the wall first.
       s.box("Wall", {0, 0.5f, 0.7f}, {3, 1, 0.1f});
       return s.pickable("Vase_01", {0, 0.2f, 1});
     },
     {false, false, false, false, false},
     false},
};
INSTANTIATE_TEST_SUITE_P(Targets, AimTest, ::testing::ValuesIn(kAimCases),
                         [](const ::testing::TestParamInfo<AimCase>& i) {
                           return std::string(i.param.label);
                         });

// The controller must take down what it showed for the last target before showing the next one's.
// A leftover scratch target would be worse than a leftover button, so the test presses Scratch as
// well.
TEST_F(Scratching, LookingFromOneThingToAnotherLeavesNoButtonOfTheFirstUp) {
  GameObject* vase = pickable("Vase_01", {-1, 0.2f, 1});
  GameObject* machine = taggedBox(*this, "Machine", "RatMachine", {1, 0.3f, 1});
  auto* rats = machine->AddComponent<RatMachineDummy>();
  aimAt(vase);
  tick(2);
  ASSERT_TRUE(scratchBtn->activeSelf());
  aimAt(machine);
  tick(2);
  EXPECT_TRUE(ratBtn->activeSelf());
  EXPECT_TRUE(rats->isPlayerNearby);
  EXPECT_FALSE(scratchBtn->activeSelf());
  EXPECT_FALSE(pickDrop->activeSelf());
  // Nothing scratchable is aimed at now, so the press must neither hide the vase nor raise the
  // count.
  press("Scratch");
  tick(1);
  EXPECT_TRUE(vase->activeSelf()) << "a scratch reached the vase no longer aimed at";
  EXPECT_EQ(ptm->currentScratches, 0);
}

// ---- pick and drop ------------------------------------------------------------

struct CarryCase {
  const char* label;
  const char* name;
  int framesHeld;  // before the drop; under 0.3 s the object has not arrived
  // The factor on the object's own scale while it is held: 0.5 for the flower and the box, 1 for
  // the vase.
  float heldScale;
};
void PrintTo(const CarryCase& c, std::ostream* os) { *os << c.label; }
class Carry : public Scratching, public ::testing::WithParamInterface<CarryCase> {};

// Takes an object through pick, travel and drop. The shrink is applied at the pick and has to be
// undone at the drop, whether or not the object had reached the hand by then.
TEST_P(Carry, APickedAndDroppedObjectKeepsItsScale) {
  const CarryCase& c = GetParam();
  GameObject* obj = pickable(c.name, {0, 0.15f, 1});
  // An uneven scale shows up a restore that sets all axes to one value. Held at a factor of 0.5,
  // the x of 1.2 becomes 0.6.
  obj->transform()->localScale = Vec3{1.2f, 0.8f, 1.2f};
  const Vec3 before = obj->transform()->localScale;
  aimAt(obj);
  tick(1);
  ASSERT_TRUE(pickDropClick->click());
  EXPECT_EQ(ptm->heldObject.get(), obj);
  EXPECT_TRUE(throwSprite->activeSelf());
  EXPECT_FALSE(pickSprite->activeSelf());
  EXPECT_FALSE(scratchBtn->activeSelf());
  EXPECT_EQ(styles->overrideController->get("crawl_walk"), styles->newWalk) << "carrying crawl";
  EXPECT_NEAR(obj->transform()->lossyScale().x, before.x * c.heldScale, 1e-4f);
  tick(c.framesHeld);
  // Worked out from the frames and not stored in the case: 40 frames are 0.67 s and have arrived,
  // 5 frames are 0.08 s and have not.
  const bool arrived = c.framesHeld * kFrame >= Pick_Throw_Manager::kMoveSeconds;
  EXPECT_EQ(obj->transform()->parent() == hand, arrived);
  if (arrived) {
    EXPECT_LT(distance(obj->transform()->position(), hand->position()), 1e-4f);
  }
  // The same button drops what it picked up; HandlePickDrop chooses by whether something is held.
  ASSERT_TRUE(pickDropClick->click());
  EXPECT_TRUE(obj->GetComponent<ThrowableObject>()->thrownByPlayer);
  tick(30);  // a move still under way must not take it back to the hand
  EXPECT_EQ(ptm->heldObject.get(), nullptr);
  EXPECT_EQ(obj->transform()->parent(), nullptr);
  // Physics has to own the object again after the drop. Left kinematic, it would hang where it was
  // let go.
  EXPECT_FALSE(obj->GetComponent<Rigidbody>()->kinematic());
  EXPECT_EQ(styles->overrideController->get("crawl_walk"), styles->crawlWalk) << "free crawl";
  // Compared axis by axis with the scale from before the pick, so a halving that was never undone,
  // or undone twice, fails here.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(obj->transform()->localScale.get()[k], before[k], 1e-4f) << k;
}

const CarryCase kCarryCases[] = {
    {"FlowerCarried", "Flower_01", 40, 0.5f},
    {"FlowerDroppedOnTheWay", "Flower_01", 5, 0.5f},
    {"BoxCarried", "ToyBox", 40, 0.5f},
    {"VaseCarried", "Vase_01", 40, 1.0f},
};
INSTANTIATE_TEST_SUITE_P(Objects, Carry, ::testing::ValuesIn(kCarryCases),
                         [](const ::testing::TestParamInfo<CarryCase>& i) {
                           return std::string(i.param.label);
                         });

// Takes the two conditions apart: the statue has a body but no tag, and the poster has the tag but
// no body.
TEST_F(Scratching, OnlyObjectsTaggedPickableWithABodyAreCarried) {
  GameObject* cat = makeBox("Statue", {0, 0.3f, 1}, {0.4f, 0.6f, 0.4f}, true);
  cat->layer = kPickLayer;  // on the layer but not tagged "Pickable"
  aimAt(cat);
  tick(1);
  EXPECT_FALSE(pickDrop->activeSelf()) << "offered a pick the controller refuses";
  // Calls the pick directly, past the hidden button, to show that the controller itself refuses
  // and does not rely on the button being down.
  ptm->TryPickObject();
  EXPECT_EQ(ptm->heldObject.get(), nullptr);

  GameObject* poster = makeBox("Poster", {0, 0.3f, 1.05f}, {0.4f, 0.6f, 0.05f}, false);
  poster->tag = "Pickable";
  poster->layer = kPickLayer;
  // The statue's front is at z = 0.8 and the poster's at about 1.03, so the statue would otherwise
  // take the aim.
  cat->SetActive(false);
  aimAt(poster);
  tick(1);
  ASSERT_TRUE(pickDropClick->click());
  EXPECT_EQ(ptm->heldObject.get(), poster) << "held where it is, without a body";
  tick(30);
  // After half a second the poster still has no parent: without a body it counts as held but is
  // never carried to the hand. The second click must release it all the same.
  EXPECT_EQ(poster->transform()->parent(), nullptr);
  ASSERT_TRUE(pickDropClick->click());
  EXPECT_EQ(ptm->heldObject.get(), nullptr);
}

// ---- the drop's direction -----------------------------------------------------

struct DropCase {
  const char* label;
  Vec3 holdLocal;   // the hold point, in the camera's space
  float wallAhead;  // metres from the camera to a wall's near face; 0: none
};
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.label; }
class Drop : public Scratching, public ::testing::WithParamInterface<DropCase> {};

// The held object sits on the camera's line, the baby stands between the
// camera and the wall: the drop aims past both.
TEST_P(Drop, GoesAtWhatTheCentreShowsElseAlongTheAim) {
  const DropCase& c = GetParam();
  placeCamera(kEye, Vec3::forward());
  // As a child of the camera the hold point turns with the view. The test needs this, because it
  // looks down to pick the vase and then straight ahead to drop it.
  GameObject* hold = GameObject::Create("HoldPoint", camera->transform());
  hold->transform()->localPosition = c.holdLocal;
  ptm->holdPosition = hold->transform();
  GameObject* obj = pickable("Vase_01", {0, 0.15f, -1.4f});
  Vec3 wallPoint{};
  if (c.wallAhead > 0) {
    // The box is 0.2 m thick, so its centre goes 0.1 m beyond the wanted distance. For 4 m the
    // near face lands at z = 1, exactly at wallPoint.
    makeBox("Wall", {0, 1, kEye.z + c.wallAhead + 0.1f}, {6, 2, 0.2f}, false);
    wallPoint = kEye + Vec3::forward() * c.wallAhead;
  }
  // The vase lies below the forward line, so the camera turns to it for the pick and back again
  // before the drop.
  placeCamera(kEye, obj->transform()->position() - kEye);
  tick(1);
  ASSERT_TRUE(pickDropClick->click());
  placeCamera(kEye, Vec3::forward());
  tick(30);
  // The expected direction starts at the object, so it must have settled at the hold point before
  // its position is read.
  ASSERT_LT(distance(obj->transform()->position(), hold->transform()->position()), 1e-3f);
  const Vec3 from = obj->transform()->position();
  ASSERT_TRUE(pickDropClick->click());
  // The velocity is read after two frames, before gravity can bend the path noticeably.
  tick(2);
  // With the hold point at {0.5, -0.3, 1.2} the object is at (0.5, 0.3, -1.8) and the wall point
  // at (0, 0.6, 1). The direction is about (-0.17, 0.10, 0.98), whose dot with straight ahead is
  // 0.98. That is below the 0.995 asked for, so a drop that ignored the wall would fail.
  const Vec3 expected = c.wallAhead > 0 && c.wallAhead <= Pick_Throw_Manager::kDropRayLength
                            ? (wallPoint - from).normalized()
                            : Vec3::forward();
  Vec3 v = obj->GetComponent<Rigidbody>()->velocity();
  EXPECT_NEAR(v.magnitude(), ptm->throwForce, 0.5f) << "a 1 kg object, impulse throwForce";
  EXPECT_GT(dot(v.normalized(), expected), 0.995f) << "went " << v.x << " " << v.y << " " << v.z;
}

// The cases on the line look the same whether the drop aims at the wall or straight ahead. The
// cases off the line are the ones that tell the two rules apart.
const DropCase kDropCases[] = {
    {"NothingAheadOnTheLine", {0, 0, 1.2f}, 0}, {"NothingAheadOffTheLine", {0.5f, -0.3f, 1.2f}, 0},
    {"WallOnTheLine", {0, 0, 1.2f}, 4},         {"WallOffTheLine", {0.5f, -0.3f, 1.2f}, 4},
    {"WallPastTheRay", {0, 0, 1.2f}, 101},
};
INSTANTIATE_TEST_SUITE_P(Aim, Drop, ::testing::ValuesIn(kDropCases),
                         [](const ::testing::TestParamInfo<DropCase>& i) {
                           return std::string(i.param.label);
                         });

// ---- scratching ---------------------------------------------------------------

enum class Target { Ordinary, GrandPa, Rat, Football };
struct CountCase {
  const char* label;
  std::vector<Target> scratches;
  int angered;  // GetAngryFrom calls GrandPa saw, from scratching him and from the count
  int countAfter;
  const char* causes;  // the cause each call named, in order
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.label; }
class ScratchCount : public Scratching, public ::testing::WithParamInterface<CountCase> {};

// Scratches the targets one after another within one test, so the count carries over from each to
// the next. The causes tell anger at being scratched ("scratch") from anger at the count
// ("scratches").
TEST_P(ScratchCount, EverySecondScratchInARowAngersGrandPa) {
  const CountCase& c = GetParam();
  int n = 0;
  for (Target t : c.scratches) {
    // Targets stand 0.5 m apart from x = -1.5 and are 0.3 m wide, so neighbours neither touch nor
    // hide each other. n has already gone up when the names are made, so they start at 1.
    const float x = -1.5f + 0.5f * static_cast<float>(n++);
    GameObject* target = t == Target::GrandPa ? grandpa
                         : t == Target::Rat   ? pickable("Rat_" + std::to_string(n), {x, 0.2f, 1}, kRatLayer)
                         : t == Target::Football ? pickable("football", {x, 0.2f, 1})
                                                 : pickable("Cup_" + std::to_string(n), {x, 0.2f, 1});
    scratch(target);
    // Cups and rats vanish when scratched, while GrandPa and the football stay.
    const bool scratchedAway = t == Target::Ordinary || t == Target::Rat;
    EXPECT_EQ(target->activeSelf(), !scratchedAway) << target->name;
  }
  EXPECT_EQ(angered(grandpa), c.angered);
  EXPECT_EQ(ptm->currentScratches, c.countAfter);
  EXPECT_EQ(grandpa->GetComponent<GrandPaDummy>()->causes, c.causes);
}

// The count is tested only on an ordinary scratch, and as two or more. In AboveTwoStillAngers
// GrandPa's two scratches anger him directly and raise the count to 2; the cup makes it 3, angers
// him a third time and clears it. Rats raise the count without testing it, so three of them leave
// it at 3. The football does not raise it.
const CountCase kCountCases[] = {
    {"OneOrdinary", {Target::Ordinary}, 0, 1, ""},
    {"TwoOrdinary", {Target::Ordinary, Target::Ordinary}, 1, 0, "scratches"},
    {"FourOrdinary",
     {Target::Ordinary, Target::Ordinary, Target::Ordinary, Target::Ordinary},
     2,
     0,
     "scratches scratches"},
    {"GrandPaThenOrdinary", {Target::GrandPa, Target::Ordinary}, 2, 0, "scratch scratches"},
    {"AboveTwoStillAngers",
     {Target::GrandPa, Target::GrandPa, Target::Ordinary},
     3,
     0,
     "scratch scratch scratches"},
    {"RatsCountButNeverAnger", {Target::Rat, Target::Rat, Target::Rat}, 0, 3, ""},
    {"RatThenOrdinary", {Target::Rat, Target::Ordinary}, 1, 0, "scratches"},
    {"FootballDoesNothing", {Target::Football, Target::Ordinary}, 0, 1, ""},
};
INSTANTIATE_TEST_SUITE_P(Sequences, ScratchCount, ::testing::ValuesIn(kCountCases),
                         [](const ::testing::TestParamInfo<CountCase>& i) {
                           return std::string(i.param.label);
                         });

// Two scratches overlap in time. Each takes the paw and marks down on its own clock, so the first
// one's end is not put off by the second.
TEST_F(Scratching, AScratchShowsThePawAndTheMarksForItsOwnThirdOfASecond) {
  GameObject* first = pickable("Cup_01", {-0.5f, 0.2f, 1});
  GameObject* second = pickable("Cup_02", {0.5f, 0.2f, 1});
  scratch(first);
  EXPECT_TRUE(paw->activeSelf());
  EXPECT_TRUE(claws->activeSelf());
  EXPECT_EQ(soundsPlayed("scratch"), 1);
  std::vector<GameObject*> puffs = GameObject::FindGameObjectsWithTag("Puff");
  ASSERT_EQ(puffs.size(), 1u);
  EXPECT_LT(distance(puffs[0]->transform()->position(), Vec3{-0.5f, 0.2f, 1}), 0.01f) << "where the cup was";
  // Six frames here and two inside scratch() put the second scratch 8 frames, or 0.13 s, after the
  // first. Another 11 frames reach 0.32 s, and 4 more reach 0.38 s. Had the second restarted the
  // clock, the paw would stay up until about 0.48 s.
  tickSeconds(0.1f);
  scratch(second);  // 0.13 s after the first
  tickSeconds(0.18f);
  EXPECT_TRUE(paw->activeSelf()) << "0.32 s after the first scratch";
  tickSeconds(0.07f);
  EXPECT_FALSE(paw->activeSelf())
      << "the first scratch takes the paw down 0.35 s after it, the second or not";
  EXPECT_FALSE(claws->activeSelf());
  EXPECT_EQ(soundsPlayed("scratch"), 2);
  // Waits a full effect time from here, which is later than the second scratch, so both puffs must
  // be gone.
  tickSeconds(Pick_Throw_Manager::kEffectSeconds);
  EXPECT_TRUE(GameObject::FindGameObjectsWithTag("Puff").empty()) << "the puffs are left behind";
}

TEST_F(Scratching, WithoutAGrandPaSetTheOneOnShowIsAngered) {
  // An inactive GrandPa with the same tag and component, so the controller has a wrong choice it
  // could make once granny is cleared.
  GameObject* hidden = makeGrandPa("GrandPa_Other", {-3, 0.9f, 1});
  hidden->SetActive(false);
  ptm->granny = nullptr;
  // Two ordinary scratches are needed, since the first only brings the count to 1.
  scratch(pickable("Cup_01", {-0.5f, 0.2f, 1}));
  scratch(pickable("Cup_02", {0.5f, 0.2f, 1}));
  EXPECT_EQ(angered(grandpa), 1);
  EXPECT_EQ(angered(hidden), 0);
}

// The scene sets one GrandPa; the looks loader may show another, and the
// scratches must anger the one that plays.
TEST_F(Scratching, TheGrandPaOnShowIsAngeredNotTheOneTheSceneSet) {
  GameObject* chosen = makeGrandPa("GrandPa2", {-3, 0.9f, 1});
  // Set before the loader exists, because its start reads the preference. Index 1 is the second
  // entry of the list given below, the chosen one.
  PlayerPrefs::SetInt("SelectedGrandPaIndex", 1);  // the loader's start shows him
  auto* looks = GameObject::Create("SelectPlayer")->AddComponent<SelectPlayer>();
  looks->grandPa = {grandpa, chosen};
  scratch(pickable("Cup_01", {-0.5f, 0.2f, 1}));
  // By now the loader has run and hidden the GrandPa that granny was set to. Without this check
  // the test could pass or fail for the wrong reason.
  ASSERT_FALSE(grandpa->activeSelf());
  scratch(pickable("Cup_02", {0.5f, 0.2f, 1}));
  EXPECT_EQ(angered(chosen), 1);
  EXPECT_EQ(angered(grandpa), 0);
  // Preferences outlive the world, so the chosen index would carry over into later tests.
  PlayerPrefs::resetForTests();
}

TEST_F(Scratching, TheLastRatScratchedAwayPutsThemAllBack) {
  GameObject* machine = taggedBox(*this, "Machine", "RatMachine", {6, 0.3f, 6});
  auto* rats = machine->AddComponent<RatMachineDummy>();
  GameObject* a = pickable("Rat_A", {-0.5f, 0.2f, 1}, kRatLayer);
  GameObject* b = pickable("Rat_B", {0.5f, 0.2f, 1}, kRatLayer);
  rats->rats = {a, b};
  scratch(a);
  EXPECT_EQ(rats->resets, 0) << "one rat is still out";
  ptm->ratMachine = nullptr;
  scratch(b);
  EXPECT_EQ(rats->resets, 0) << "no machine set: nothing is put back";
  ptm->ratMachine = rats;
  b->SetActive(true);
  scratch(b);
  EXPECT_EQ(rats->resets, 1);
  EXPECT_TRUE(a->activeSelf());
  EXPECT_TRUE(b->activeSelf());
}

// ---- the objective ------------------------------------------------------------

struct ObjectiveCase {
  const char* label;
  std::string_view current;
  Target scratched;
  bool managerSet;
  int completed;
};
void PrintTo(const ObjectiveCase& c, std::ostream* os) { *os << c.label; }
class ScratchObjective : public Scratching, public ::testing::WithParamInterface<ObjectiveCase> {};

// Puts one sentence up as the current objective and makes a single scratch, so the result is 0 or
// 1.
TEST_P(ScratchObjective, CompletesOnTheFirstOrdinaryScratchWhileCurrent) {
  const ObjectiveCase& c = GetParam();
  objectives.set(c.current);
  // Left unset, the controller's reference stays empty although a manager exists in the scene; the
  // scratch must then work without completing anything.
  if (c.managerSet) ptm->objectiveManager = ObjectiveManager::instance.get();
  GameObject* target = c.scratched == Target::GrandPa    ? grandpa
                       : c.scratched == Target::Football ? pickable("football", {0, 0.2f, 1})
                       : c.scratched == Target::Rat      ? pickable("Rat_01", {0, 0.2f, 1}, kRatLayer)
                                                         : pickable("Cup_01", {0, 0.2f, 1});
  scratch(target);
  EXPECT_EQ(objectives.completed(), c.completed);
}

// Only an ordinary object completes the objective. The rat vanishes just as a cup does and still
// does not count, and a cup does not count while another sentence is current.
const ObjectiveCase kObjectiveCases[] = {
    {"Ordinary", texts::kScratchObject, Target::Ordinary, true, 1},
    {"GrandPa", texts::kScratchObject, Target::GrandPa, true, 0},
    {"Rat", texts::kScratchObject, Target::Rat, true, 0},
    {"Football", texts::kScratchObject, Target::Football, true, 0},
    {"AnotherIsCurrent", texts::kBreakFlower, Target::Ordinary, true, 0},
    {"NoObjectiveManager", texts::kScratchObject, Target::Ordinary, false, 0},
};
INSTANTIATE_TEST_SUITE_P(Objective, ScratchObjective, ::testing::ValuesIn(kObjectiveCases),
                         [](const ::testing::TestParamInfo<ObjectiveCase>& i) {
                           return std::string(i.param.label);
                         });

// ---- who owns a press ---------------------------------------------------------

TEST_F(Scratching, EachPressActsThroughOneControllerOnly) {
  // Adds layer 11 to PickAndThrow's mask so that both controllers see the vase. Without it only
  // one could react, and the test would prove nothing about sharing.
  picker->pickableLayer.value |= 1u << kPickLayer;
  GameObject* vase = pickable("Vase_01", {0, 0.2f, 1});
  aimAt(vase);
  tick(2);
  ASSERT_TRUE(pickButton->activeSelf()) << "PickAndThrow sees the vase too";
  ASSERT_TRUE(pickDrop->activeSelf());

  // The pick/drop button: this controller only.
  ASSERT_TRUE(pickDropClick->click());
  tick(30);
  EXPECT_EQ(ptm->heldObject.get(), vase);
  EXPECT_FALSE(picker->isHolding);
  EXPECT_EQ(picksBy("Pick_Throw_Manager"), 1);
  EXPECT_EQ(picksBy(""), 0);

  // "Pick" while it carries: PickAndThrow's, and the one hand is full.
  press("Pick");
  tick(2);
  EXPECT_FALSE(picker->isHolding);
  EXPECT_EQ(ptm->heldObject.get(), vase) << "the Pick input reached the second controller";
  EXPECT_EQ(picksBy(""), 0);
  ASSERT_TRUE(pickDropClick->click());
  // A second lets the dropped vase fall away before the next target is aimed at.
  tick(60);

  // "Pick" now: PickAndThrow only; the second controller's button stays down.
  GameObject* cup = pickable("Cup_01", {0.6f, 0.2f, 1});
  aimAt(cup);
  tick(2);
  press("Pick");
  tick(2);
  EXPECT_TRUE(picker->isHolding);
  EXPECT_EQ(picker->heldObject.get(), cup);
  EXPECT_EQ(ptm->heldObject.get(), nullptr);
  EXPECT_FALSE(pickDrop->activeSelf()) << "offered a pick with the hand full";
  // The button is hidden while PickAndThrow holds the cup, so the click is not taken and no second
  // object can be picked up.
  EXPECT_FALSE(pickDropClick->click());

  // "Scratch": one scratch for one press.
  GameObject* book = pickable("Book_01", {-0.6f, 0.2f, 1});
  // PickAndThrow still holds the cup here, and that does not stop a scratch. Carrying through the
  // second controller does, as the next test shows.
  scratch(book);
  EXPECT_EQ(ptm->currentScratches, 1);
  EXPECT_EQ(soundsPlayed("scratch"), 1);
}

// The key must obey the same conditions as the button. Two of them are tried: an object held by
// this controller, and the controls hidden as a whole.
TEST_F(Scratching, TheScratchKeyDoesNothingWhileTheButtonCannotBePressed) {
  GameObject* vase = pickable("Vase_01", {0, 0.2f, 1});
  aimAt(vase);
  tick(1);
  ASSERT_TRUE(pickDropClick->click());
  tick(1);
  press("Scratch");
  tick(1);
  EXPECT_TRUE(vase->activeSelf()) << "scratched away in the hand";
  EXPECT_EQ(ptm->currentScratches, 0);
  ASSERT_TRUE(pickDropClick->click());

  // The play controls put away (a weapon out, GrandPa's catch): no scratch either.
  GameObject* cup = pickable("Cup_01", {0.6f, 0.2f, 1});
  aimAt(cup);
  tick(1);
  ASSERT_TRUE(scratchBtn->activeSelf());
  // Hides the canvas and not the button, whose own flag stays true. The controller therefore has
  // to look at the parents as well, not at activeSelf alone.
  scratchBtn->transform()->parent()->gameObject()->SetActive(false);
  press("Scratch");
  tick(1);
  EXPECT_TRUE(cup->activeSelf());
  EXPECT_EQ(ptm->currentScratches, 0);
}

}  // namespace
}  // namespace player_test
