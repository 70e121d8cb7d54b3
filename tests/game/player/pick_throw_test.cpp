// Aiming, highlighting, picking into the hand, the throw arc and the throw.

#include <cmath>
#include <optional>
#include <ostream>

#include "tests/game/player/player_scene.h"

using namespace game;  // the game's components, by their design names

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

TEST_F(PickThrow, WithNothingUnderTheDotInRangeTheThrowIsThePlainOne) {
  GameObject* box = boxAtReach(3);
  box->GetComponent<Rigidbody>()->mass = 2;
  pickAndCarry(box);
  // Level and pitched up at the sky: the floor is never under the dot.
  for (Vec3 look : {Vec3(1, 0, 0), Vec3(1, 0.4f, 0)}) {
    placeCamera({10, 3, 0}, look);
    tick(1);
    // The impulse gives the 2 kg box the plain launch: 10 m/s along the
    // horizontal aim and 5 m/s up, whatever the pitch.
    EXPECT_NEAR(picker->predictedThrowVelocity.x, 20, 1e-3f);
    EXPECT_NEAR(picker->predictedThrowVelocity.y, 10, 1e-3f) << "the upward part ignores the pitch";
    EXPECT_NEAR(picker->predictedThrowVelocity.z, 0, 1e-3f);
    ASSERT_EQ(arcLine->positionCount(), 30);
    // The arc is that launch from the hand, drawn from where it leaves the
    // 0.4 m box so that it shows in front of it.
    Vec3 launch{10, 5, 0};
    Vec3 first = arcLine->positions.front();
    EXPECT_NEAR(distance(first, hand->position()), 0.2f, 0.02f);
    float t0 = (first.x - hand->position().x) / launch.x;
    for (size_t i = 0; i < arcLine->positions.size(); ++i)
      EXPECT_LT(distance(arcLine->positions[i],
                         TrajectoryRenderer::pointAt(hand->position(), launch, -9.81f, t0 + 0.1f * i)),
                1e-3f)
          << "point " << i;
  }
}

// Where the centre of the screen meets something within the throw's range,
// the arc passes through that point: the floor near and far, a wall, a box
// top; a box between the camera and the baby is looked past.
struct AimCase {
  const char* label;
  Vec3 eye, look;
  bool wall;        // a wall whose face is 7 m in front of the hand
  bool behindHand;  // a box in the camera ray between the camera and the hand
};

void PrintTo(const AimCase& c, std::ostream* os) { *os << c.label; }

class ThrowAim : public PickThrow, public ::testing::WithParamInterface<AimCase> {};

TEST_P(ThrowAim, TheArcPassesThroughThePointUnderTheDot) {
  const AimCase& c = GetParam();
  GameObject* box = boxAtReach(3);
  pickAndCarry(box);
  if (c.wall) makeBox("Wall", {0, 1, hand->position().z + 7.5f}, {20, 4, 1}, false);
  if (c.behindHand) makeBox("Crate", {c.eye.x, c.eye.y, hand->position().z - 1}, {0.6f, 0.6f, 0.6f}, false);
  placeCamera(c.eye, c.look.normalized());
  tick(1);

  // The first thing the camera ray meets in front of the hand.
  std::optional<RaycastHit> hit;
  for (const RaycastHit& h :
       Physics::RaycastAll(c.eye, c.look.normalized(), 30, LayerMask(~(1u << kPlayerLayer))))
    if (!hit && h.point.z > hand->position().z + 0.05f) hit = h;
  ASSERT_TRUE(hit);
  ASSERT_LT(hit->point.z - hand->position().z, picker->throwRange);
  Vec3 launch = picker->predictedThrowVelocity / box->GetComponent<Rigidbody>()->mass;
  float closest = 1e9f;
  for (float t = 0; t < 3; t += 0.001f)
    closest = std::fmin(
        closest, distance(TrajectoryRenderer::pointAt(hand->position(), launch, -9.81f, t), hit->point));
  EXPECT_LT(closest, 0.01f) << "the arc passes " << closest << " m from the point under the dot";
  // At the usual speed, but for a point so near that it is a short toss.
  float flatGap = std::hypot(hit->point.x - hand->position().x, hit->point.z - hand->position().z);
  float speed = std::hypot(launch.x, launch.z);
  if (flatGap > 2)
    EXPECT_NEAR(speed, picker->throwForce, 1e-3f);
  else
    EXPECT_LE(speed, picker->throwForce + 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Points, ThrowAim,
    ::testing::Values(AimCase{"FloorNear", {0, 2, -2}, {0, -0.6f, 1}, false, false},
                      AimCase{"FloorFar", {0, 2, -2}, {0, -0.15f, 1}, false, false},
                      AimCase{"FloorOffToTheSide", {1, 2, -2}, {0.3f, -0.2f, 1}, false, false},
                      AimCase{"WallHigh", {0, 1, -2}, {0, 0.15f, 1}, true, false},
                      AimCase{"WallLow", {0, 1, -2}, {0, -0.05f, 1}, true, false},
                      AimCase{"PastACrateBehindTheBaby", {0, 1.2f, -3}, {0, -0.1f, 1}, false, true}),
    [](const ::testing::TestParamInfo<AimCase>& i) { return std::string(i.param.label); });

TEST_F(PickThrow, AMovingTargetIsLedAndHit) {
  GameObject* box = boxAtReach(3);
  pickAndCarry(box);
  // A 0.5 m target 6 m ahead, sailing across at 2 m/s: by the time the throw
  // gets there it has moved 1.2 m, more than its size.
  Vec3 start = hand->position() + Vec3(-1.2f, 0.2f, 6);
  GameObject* target = makeBox("Walker", start, {0.5f, 0.5f, 0.5f}, true);
  target->tag = "GrandPa";
  auto* dummy = target->AddComponent<HitDummy>();
  auto* body = target->GetComponent<Rigidbody>();
  body->setUseGravity(false);
  body->setVelocity({2, 0, 0});
  placeCamera(hand->position() + Vec3(0, 0.6f, -2.5f), Vec3::forward());
  for (int i = 0; i < 120 && dummy->hits == 0; ++i) {
    // The player keeps the dot on it until the throw.
    Vec3 to = target->transform()->position() - camera->transform()->position();
    if (picker->isHolding) camera->transform()->setRotation(Quat::lookRotation(to.normalized(), Vec3::up()));
    if (i == 20) picker->ThrowObject();
    tick(1);
  }
  EXPECT_EQ(dummy->hits, 1) << "the throw went where it was, not where it would be";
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
  box->GetComponent<Rigidbody>()->mass = 1.5f;  // the preview follows the held body's mass
  pickAndCarry(box);
  tick(1);
  Vec3 start = box->transform()->position();
  Vec3 launch = picker->predictedThrowVelocity / 1.5f;
  std::vector<Vec3> preview = arcLine->positions;
  ASSERT_EQ(preview.size(), 30u);
  for (const Vec3& q : preview) {
    float t = (q.z - start.z) / launch.z;
    EXPECT_LT(distance(q, TrajectoryRenderer::pointAt(start, launch, -9.81f, t)), 1e-3f);
  }
  picker->ThrowObject();
  int steps0 = stepCounter->steps;
  int compared = 0;
  // Every tenth of a second (five fixed steps of 0.02 s) for a second.
  while (stepCounter->steps - steps0 <= 50) {
    tick(1);
    int n = stepCounter->steps - steps0;
    if (n % 5 != 0 || n > 50) continue;
    Vec3 at = box->transform()->position();
    EXPECT_LT(distance(at, TrajectoryRenderer::pointAt(start, launch, -9.81f, 0.02f * n)), 0.05f)
        << "after " << n << " steps";
    ++compared;
  }
  EXPECT_GE(compared, 10);
}

TEST_F(PickThrow, ABoxLetGoInsideTheBabysReachFliesOffUnbumped) {
  GameObject* box = boxAtReach(3);
  pickAndCarry(box);
  // The hand in close: the 0.4 m box overlaps the baby's 0.3 m body when it lets go.
  hand->localPosition = {0, 0.3f, 0.35f};
  tick(1);
  Vec3 launch = picker->predictedThrowVelocity;  // a 1 kg box: the impulse is the launch
  Vec3 babyAt = player->transform()->position();
  picker->ThrowObject();
  tick(3);
  Vec3 v = box->GetComponent<Rigidbody>()->velocity();
  EXPECT_NEAR(v.x, launch.x, 0.05f);
  EXPECT_NEAR(v.z, launch.z, 0.05f) << "the box bounced off the baby that threw it";
  EXPECT_LT(distance(player->transform()->position(), babyAt), 0.02f) << "the throw shoved the baby";
  tickSeconds(0.5f);  // and once clear of it, the two meet as anything else does
  EXPECT_GT(box->transform()->position().z, 3);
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
  GameObject* machine = boxAtReach(3, "RatMachine");
  machine->tag = "RatMachine";
  auto* rats = machine->AddComponent<RatMachineDummy>();
  const int& released = rats->released;

  objectives.set(texts::kBreakFlower);
  tick(1);
  EXPECT_FALSE(picker->isRatMachineTargeted);
  EXPECT_FALSE(rats->isPlayerNearby);
  press("Pick");
  tick(1);
  EXPECT_FALSE(picker->isHolding) << "the machine is never picked up";
  EXPECT_EQ(released, 0);

  objectives.set(texts::kReleaseRats);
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
  GameObject* chest = boxAtReach(3, "Chest");
  chest->tag = "Chest";
  auto* manager = chest->AddComponent<ChestManager>();
  tick(1);
  EXPECT_TRUE(picker->isChestTargeted);
  EXPECT_EQ(picker->currentChest.get(), manager);
  press("Pick");
  tick(1);
  EXPECT_EQ(chestOpenAttempts(), 1);
  EXPECT_TRUE(manager->isOpened) << "a chest of no price opens with no keys";
  EXPECT_FALSE(picker->isHolding);
  manager->isOpened = false;  // closed again: only the aim may now keep it from opening

  // Once the aim leaves the chest, a press at empty air opens nothing.
  placeCamera({10, kEyeHeight, 0}, Vec3::back());
  tick(1);
  EXPECT_FALSE(picker->isChestTargeted);
  press("Pick");
  tick(1);
  EXPECT_EQ(chestOpenAttempts(), 1);
  EXPECT_FALSE(manager->isOpened);
}

TEST_F(PickThrow, AnOpenedChestIsNotATarget) {
  GameObject* chest = boxAtReach(3, "Chest");
  chest->tag = "Chest";
  chest->AddComponent<ChestManager>()->isOpened = true;
  tick(1);
  EXPECT_FALSE(picker->isChestTargeted);
  EXPECT_EQ(chestOpenAttempts(), 0);
  // Nor is it something to carry off: a pick press on it leaves it standing.
  press("Pick");
  tick(1);
  EXPECT_EQ(chestOpenAttempts(), 0);
  EXPECT_FALSE(picker->isHolding);
  EXPECT_EQ(picker->heldObject.get(), nullptr);
}

}  // namespace
}  // namespace player_test
