// Aiming, highlighting, picking into the hand, the throw arc and the throw.

#include <optional>
#include <ostream>

#include "tests/game/player/player_scene.h"

using namespace engine;

namespace player_test {
namespace {

constexpr float kEyeHeight = 0.2f;  // the camera looks level at boxes resting on the floor

class PickThrow : public PlayerScene {
 protected:
  // A 0.4 m box resting on the floor whose near face is `reach` metres in
  // front of a level camera at x = 10.
  GameObject* boxAtReach(float reach, const char* name = "Vase", int layer = kPickableLayer) {
    placeCamera({10, kEyeHeight, 0}, Vec3::forward());
    return makePickable(name, {10, 0.2f, reach + 0.2f}, 0.4f, layer);
  }

  Outline* outlineOf(GameObject* go) { return go->GetComponent<Outline>(); }

  // Picks `box` and waits until it sits in the hand.
  void pickAndCarry(GameObject* box) {
    tick(1);
    ASSERT_EQ(picker->currentHighlighted.get(), box);
    press("Pick");
    tick(1);
    ASSERT_EQ(picker->heldObject.get(), box);
    tickSeconds(0.4f);
    ASSERT_EQ(box->transform()->parent(), hand);
  }
};

struct ReachCase {
  const char* label;
  float reach;
  int layer;
  bool reachable;
};

class PickReach : public PickThrow, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(PickReach, OnlyPickablesWithinFiveMetresAreHighlightedAndPicked) {
  const ReachCase& c = GetParam();
  GameObject* box = boxAtReach(c.reach, "Vase", c.layer);
  tick(2);
  EXPECT_EQ(picker->currentHighlighted.get() == box, c.reachable);
  EXPECT_EQ(outlineOf(box)->enabled(), c.reachable);
  EXPECT_EQ(pickButton->activeSelf(), c.reachable);

  press("Pick");
  tick(1);
  EXPECT_EQ(picker->heldObject.get() == box, c.reachable);
  EXPECT_EQ(picker->isHolding, c.reachable);
}

INSTANTIATE_TEST_SUITE_P(Reach, PickReach,
                         ::testing::Values(ReachCase{"Near", 4.9f, kPickableLayer, true},
                                           ReachCase{"Far", 5.1f, kPickableLayer, false},
                                           // "Player" is in the scene's pickable mask, yet never aimed at.
                                           ReachCase{"OnPlayerLayer", 3.0f, kPlayerLayer, false},
                                           ReachCase{"OffTheMask", 3.0f, 0, false}),
                         [](const ::testing::TestParamInfo<ReachCase>& i) {
                           return std::string(i.param.label);
                         });

// A pickable 3 m ahead, within reach, with something between it and the
// camera: a wall on one of the blocking layers hides it from the aim; a
// trigger volume or a body on another layer does not.
struct CoverCase {
  const char* label;
  const char* coverLayer;  // nullptr: nothing in between
  bool trigger;
  bool aimed;
};

void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.label; }

class PickThroughCover : public PickThrow, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(PickThroughCover, AWallBetweenHidesAPickableWithinReach) {
  const CoverCase& c = GetParam();
  GameObject* box = boxAtReach(3);
  if (c.coverLayer) {
    GameObject* wall = makeBox("Cover", {10, 1, 1.5f}, {3, 2, 0.2f}, false);
    wall->layer = Layers::nameToLayer(c.coverLayer);
    ASSERT_GE(wall->layer, 0) << c.coverLayer;
    wall->GetComponent<Collider>()->isTrigger = c.trigger;
  }
  tick(2);
  EXPECT_EQ(picker->currentHighlighted.get() == box, c.aimed);
  EXPECT_EQ(outlineOf(box)->enabled(), c.aimed);
  EXPECT_EQ(pickButton->activeSelf(), c.aimed);

  press("Pick");
  tick(1);
  EXPECT_EQ(picker->heldObject.get() == box, c.aimed);
  EXPECT_EQ(picker->isHolding, c.aimed);
  EXPECT_EQ(box->GetComponent<Rigidbody>()->kinematic(), c.aimed) << "picked, or left where it stands";
}

INSTANTIATE_TEST_SUITE_P(Cover, PickThroughCover,
                         ::testing::Values(CoverCase{"Open", nullptr, false, true},
                                           CoverCase{"DefaultLayerWall", "Default", false, false},
                                           CoverCase{"WallLayer", "Wall", false, false},
                                           CoverCase{"GroundLayer", "Ground", false, false},
                                           CoverCase{"TriggerVolume", "Default", true, true},
                                           // The baby's own body never blocks its aim.
                                           CoverCase{"PlayerLayer", "Player", false, true}),
                         [](const ::testing::TestParamInfo<CoverCase>& i) {
                           return std::string(i.param.label);
                         });

TEST_F(PickThrow, LookingAwayClearsTheHighlight) {
  GameObject* box = boxAtReach(3);
  tick(1);
  ASSERT_TRUE(outlineOf(box)->enabled());
  placeCamera({10, kEyeHeight, 0}, Vec3::back());
  tick(1);
  EXPECT_FALSE(outlineOf(box)->enabled());
  EXPECT_FALSE(picker->currentHighlighted);
  EXPECT_FALSE(pickButton->activeSelf());
}

TEST_F(PickThrow, PickingMovesTheObjectIntoTheHandOverMoveDuration) {
  GameObject* box = boxAtReach(3);
  auto* body = box->GetComponent<Rigidbody>();
  auto* throwable = box->GetComponent<ThrowableObject>();
  throwable->hasCollided = true;
  throwable->thrownByPlayer = true;
  Vec3 start = box->transform()->position();
  tick(1);
  press("Pick");
  tick(1);
  EXPECT_TRUE(picker->isHolding);
  EXPECT_TRUE(body->kinematic());
  EXPECT_FALSE(box->GetComponent<Collider>()->enabled());
  EXPECT_FALSE(outlineOf(box)->enabled()) << "the highlight goes off on pick";
  EXPECT_FALSE(throwable->hasCollided) << "a picked object is ready for a new impact";
  EXPECT_FALSE(throwable->thrownByPlayer);
  EXPECT_EQ(styles->overrideController->get("crawl_walk"), styles->newWalk) << "carrying crawl";

  tickSeconds(0.15f);  // halfway
  float travelled = distance(box->transform()->position(), start);
  float total = distance(hand->position(), start);
  EXPECT_GT(travelled, 0.3f * total);
  EXPECT_LT(travelled, 0.7f * total);
  EXPECT_NE(box->transform()->parent(), hand);

  tickSeconds(0.2f);
  EXPECT_EQ(box->transform()->parent(), hand);
  EXPECT_NEAR(distance(box->transform()->position(), hand->position()), 0, 1e-4f);

  // While holding: no aim mark, the arc is up, the hand rig leans in.
  EXPECT_FALSE(aimDot->activeSelf());
  EXPECT_TRUE(arcLine->enabled());
  EXPECT_EQ(arcLine->positionCount(), 30);
}

TEST_F(PickThrow, ThrowVelocityFollowsTheHorizontalAimOnly) {
  GameObject* box = boxAtReach(3);
  pickAndCarry(box);
  placeCamera({10, 3, 0}, Vec3(1, -1, 0));  // pitched down 45 degrees, looking along +X
  tick(1);
  EXPECT_NEAR(picker->predictedThrowVelocity.x, 10, 1e-4f);
  EXPECT_NEAR(picker->predictedThrowVelocity.y, 5, 1e-4f) << "the upward part ignores the pitch";
  EXPECT_NEAR(picker->predictedThrowVelocity.z, 0, 1e-4f);
  ASSERT_EQ(arcLine->positionCount(), 30);
  EXPECT_NEAR(distance(arcLine->positions.front(), hand->position()), 0, 1e-4f);
  // The last point is 2.9 s into the flight.
  Vec3 last = arcLine->positions.back();
  EXPECT_NEAR(last.x - hand->position().x, 29, 1e-3f);
  EXPECT_NEAR(last.y - hand->position().y, 5 * 2.9f - 0.5f * 9.81f * 2.9f * 2.9f, 1e-3f);
}

TEST_F(PickThrow, PickWhileHoldingOnlySetsThrowAndTheClipEventReleases) {
  GameObject* box = boxAtReach(3);
  pickAndCarry(box);
  press("Pick");
  tick(1);
  EXPECT_TRUE(picker->isHolding) << "the press only starts the throw clip";
  EXPECT_EQ(box->transform()->parent(), hand);
  EXPECT_TRUE(animator->GetTrigger("Throw") || animator->GetCurrentAnimatorStateInfo().IsName("Throw") ||
              animator->GetNextAnimatorStateInfo().IsName("Throw"));

  // The throw clip calls ThrowObject a quarter of a second in.
  tickSeconds(0.5f);
  EXPECT_FALSE(picker->isHolding);
  EXPECT_FALSE(picker->heldObject);
  EXPECT_EQ(box->transform()->parent(), nullptr);
  EXPECT_FALSE(box->GetComponent<Rigidbody>()->kinematic());
  EXPECT_TRUE(box->GetComponent<Collider>()->enabled());
  EXPECT_TRUE(box->GetComponent<ThrowableObject>()->thrownByPlayer);
  EXPECT_TRUE(aimDot->activeSelf());
  EXPECT_FALSE(arcLine->enabled());
}

TEST_F(PickThrow, ThrowWithNothingHeldDoesNothing) {
  picker->ThrowObject();
  tick(1);
  EXPECT_FALSE(picker->isHolding);
}

TEST_F(PickThrow, AThrownBodyFollowsThePreviewedArc) {
  GameObject* box = boxAtReach(3);
  pickAndCarry(box);
  tick(1);
  std::vector<Vec3> preview = arcLine->positions;
  ASSERT_EQ(preview.size(), 30u);
  picker->ThrowObject();
  int steps0 = stepCounter->steps;
  int compared = 0;
  // One arc point every 0.1 s, five fixed steps of 0.02 s.
  while (stepCounter->steps - steps0 <= 50) {
    tick(1);
    int n = stepCounter->steps - steps0;
    if (n % 5 != 0 || n > 50) continue;
    Vec3 at = box->transform()->position();
    EXPECT_LT(distance(at, preview[static_cast<size_t>(n / 5)]), 0.05f) << "after " << n << " steps";
    ++compared;
  }
  EXPECT_GE(compared, 10);
}

TEST_F(PickThrow, PauseFreezesTheCarryAndTheFlight) {
  GameObject* box = boxAtReach(3);
  tick(1);
  press("Pick");
  tick(1);
  Time::timeScale = 0;
  tick(1);  // the step of the frame before the pause still lands
  Vec3 frozen = box->transform()->position();
  tick(60);
  EXPECT_EQ(box->transform()->position(), frozen) << "the carry waits while paused";
  EXPECT_NE(box->transform()->parent(), hand);
  Time::timeScale = 1;
  tickSeconds(0.4f);
  ASSERT_EQ(box->transform()->parent(), hand);

  picker->ThrowObject();
  tickSeconds(0.2f);
  Time::timeScale = 0;
  Vec3 inFlight = box->transform()->position();
  Vec3 velocity = box->GetComponent<Rigidbody>()->velocity();
  tick(60);
  EXPECT_EQ(box->transform()->position(), inFlight);
  EXPECT_EQ(box->GetComponent<Rigidbody>()->velocity(), velocity);
  Time::timeScale = 1;
  tick(5);
  EXPECT_NE(box->transform()->position(), inFlight);
}

TEST_F(PickThrow, RatMachineIsTargetedOnlyDuringItsObjective) {
  int released = 0;
  SceneLinks::releaseRats = [&] { ++released; };
  GameObject* machine = boxAtReach(3, "RatMachine");
  machine->tag = "RatMachine";
  auto* rats = machine->AddComponent<RatMachineDummy>();

  objectives.current = std::string(ObjectiveText::kBreakFlower);
  tick(1);
  EXPECT_FALSE(picker->isRatMachineTargeted);
  EXPECT_FALSE(rats->isPlayerNearby);
  press("Pick");
  tick(1);
  EXPECT_FALSE(picker->isHolding) << "the machine is never picked up";
  EXPECT_EQ(released, 0);

  objectives.current = std::string(ObjectiveText::kReleaseRats);
  placeCamera({10, kEyeHeight, 0}, Vec3::back());  // look away so the aim changes
  tick(1);
  placeCamera({10, kEyeHeight, 0}, Vec3::forward());
  tick(1);
  EXPECT_TRUE(picker->isRatMachineTargeted);
  EXPECT_TRUE(rats->isPlayerNearby);
  press("Pick");
  tick(1);
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(picker->isHolding);
}

TEST_F(PickThrow, AClosedChestIsOpenedThroughTheHubNotPicked) {
  int opened = 0;
  SceneLinks::openChest = [&] { ++opened; };
  GameObject* chest = boxAtReach(3, "Chest");
  chest->tag = "Chest";
  auto* manager = chest->AddComponent<ChestDummy>();
  tick(1);
  EXPECT_TRUE(picker->isChestTargeted);
  EXPECT_EQ(picker->currentChest.get(), manager);
  press("Pick");
  tick(1);
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(picker->isHolding);

  // Looking at nothing keeps the chest as the target of the next press.
  placeCamera({10, kEyeHeight, 0}, Vec3::back());
  tick(1);
  press("Pick");
  tick(1);
  EXPECT_EQ(opened, 2);
}

TEST_F(PickThrow, AnOpenedChestIsNotATarget) {
  int opened = 0;
  SceneLinks::openChest = [&] { ++opened; };
  GameObject* chest = boxAtReach(3, "Chest");
  chest->tag = "Chest";
  chest->AddComponent<ChestDummy>()->isOpened = true;
  tick(1);
  EXPECT_FALSE(picker->isChestTargeted);
  EXPECT_EQ(opened, 0);
}

}  // namespace
}  // namespace player_test
