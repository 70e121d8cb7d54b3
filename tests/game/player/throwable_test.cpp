// What impacts do: sounds, breaking, plungers, hits on GrandPa, the football
// net, and the timers behind them, paused and running.

#include <algorithm>
#include <memory>

#include "engine/audio/audio.h"
#include "engine/audio/audio_clip.h"
#include "tests/game/player/player_scene.h"

using namespace game;  // the game's components, by their design names

using namespace engine;

namespace player_test {
namespace {

// Sounds are counted, not heard: SetUp listens for one-shot play events and adds them to oneShots.
// Tests either feed a hand-made Collision straight to OnCollisionEnter, which fixes the impact
// speed exactly, or give bodies a velocity and let the physics find the contact.
class Impacts : public PlayerScene {
 protected:
  void SetUp() override {
    PlayerScene::SetUp();
    listener_ = Audio::get().addListener([this](const AudioEvent& e) {
      if (e.kind == AudioEvent::Kind::PlayOneShot) ++oneShots;
    });
    floor = GameObject::Find("Floor");
  }
  // The listener's lambda captures this fixture, so it is removed first, before the base class
  // takes the scene down.
  void TearDown() override {
    Audio::get().removeListener(listener_);
    PlayerScene::TearDown();
  }

  // A thrown-ready object away from the player, with its impact sound.
  GameObject* makeThrowable(const std::string& name, const std::string& tag, Vec3 at) {
    // The tag is set after makePickable has already built the object, so anything that depends on
    // the tag at enable time needs the object enabled again, as BulletsLiveTwoSeconds does.
    GameObject* go = makePickable(name, at, 0.2f);
    go->tag = tag;
    // 64 zero samples are enough, because the tests look only at the play event and not at what it
    // sounds like.
    go->GetComponent<ThrowableObject>()->audioClip = AudioClip::make("thud", 1, std::vector<float>(64, 0.0f));
    return go;
  }

  // A contact as the physics reports it, against `other`.
  static Collision contactWith(GameObject* other, float relativeSpeed, Vec3 point = {},
                               Vec3 normal = Vec3::up()) {
    Collision c;
    c.gameObject = other;
    c.collider = other->GetComponent<Collider>();
    c.transform = other->transform();
    // The whole speed goes on Y, whatever the normal is. The wall contact in PauseHoldsEveryTimer
    // has a sideways normal and still gets (0, 9, 0).
    c.relativeVelocity = {0, relativeSpeed, 0};
    c.contacts.push_back({point, normal});
    return c;
  }

  // An object queued for destruction can still be in the world's list, so it is left out and
  // counts as gone.
  int liveNamed(const std::string& name) const {
    const auto& objects = World::get().objects();
    return static_cast<int>(std::count_if(objects.begin(), objects.end(), [&](const auto& go) {
      return go->name == name && !go->destroyQueued();
    }));
  }

  int oneShots = 0;
  GameObject* floor = nullptr;

 private:
  int listener_ = 0;
};

struct BreakCase {
  const char* label;
  float speed;
  bool breaks;
};

class FlowerImpact : public Impacts, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(FlowerImpact, BreaksOnlyAboveFiveAndItsPiecesGoTwoSecondsLater) {
  const BreakCase& c = GetParam();
  objectives.set(texts::kBreakFlower);
  GameObject* flower = makeThrowable("Flower", "Flower", {20, 1, 20});
  auto* throwable = flower->GetComponent<ThrowableObject>();
  throwable->brokenVersion = makeBrokenTemplate(3);
  // The flower may be destroyed by the impact. The Ref then tests false, where a raw pointer would
  // dangle.
  Ref<GameObject> ref = flower;

  throwable->OnCollisionEnter(contactWith(floor, c.speed));
  tick(1);
  EXPECT_EQ(!ref, c.breaks);
  EXPECT_EQ(liveNamed("Piece0"), c.breaks ? 1 : 0);
  EXPECT_EQ(oneShots, c.breaks ? 1 : 0);
  EXPECT_EQ(objectives.completed(), c.breaks ? 1 : 0);
  // The throwable pointer may be used only in this branch: when the flower breaks, its component
  // goes with it.
  if (!c.breaks) {
    EXPECT_FALSE(throwable->hasCollided) << "a gentle bump keeps the object ready";
    return;
  }
  // One frame plus 1.9 s stays just short of the two-second life of the pieces; the further 0.2 s
  // takes it to about 2.1 s.
  tickSeconds(1.9f);
  EXPECT_EQ(liveNamed("Piece0"), 1);
  tickSeconds(0.2f);
  EXPECT_EQ(liveNamed("Piece0"), 0);
  // The object that holds the pieces has to go as well, or each broken flower would leave an empty
  // parent behind.
  EXPECT_EQ(liveNamed("BrokenFlower(Clone)"), 0);
}

// The limit itself, 5.0, must not break the flower; 5.01 pins the comparison as strictly greater.
INSTANTIATE_TEST_SUITE_P(Speed, FlowerImpact,
                         ::testing::Values(BreakCase{"AtFive", 5.0f, false},
                                           BreakCase{"JustAbove", 5.01f, true},
                                           BreakCase{"Hard", 12.0f, true}),
                         [](const ::testing::TestParamInfo<BreakCase>& i) {
                           return std::string(i.param.label);
                         });

TEST_F(Impacts, AFlowerDroppedOntoTheFloorBreaksOnceWithOneSound) {
  GameObject* flower = makeThrowable("Flower", "Flower", {20, 3, 20});
  flower->GetComponent<ThrowableObject>()->brokenVersion = makeBrokenTemplate(2);
  // Starting at 8 m/s and falling nearly 3 m gives about sqrt(64 + 2 * 9.8 * 2.8) = 10.9 m/s, more
  // than twice the breaking limit.
  flower->GetComponent<Rigidbody>()->setVelocity({0, -8, 0});
  Ref<GameObject> ref = flower;
  tickSeconds(1);
  EXPECT_FALSE(ref) << "it reached the floor at about 11 m/s";
  EXPECT_EQ(oneShots, 1);
  // Only one second has been simulated, so the pieces are still within their two seconds.
  EXPECT_EQ(liveNamed("Piece1"), 1);
  EXPECT_EQ(objectives.completed(), 0) << "breaking counts only while it is the current objective";
}

TEST_F(Impacts, OnlyTheFirstStrongImpactCountsUntilPickedUpAgain) {
  GameObject* vase = makeThrowable("Vase", "Pickable", {20, 1, 20});
  auto* throwable = vase->GetComponent<ThrowableObject>();
  // A plain box: the tag is the only thing about it that says player.
  GameObject* player2 = makeBox("Crib", {25, 1, 25}, {1, 1, 1}, false);
  player2->tag = "Player";

  throwable->OnCollisionEnter(contactWith(player2, 9));
  EXPECT_FALSE(throwable->hasCollided) << "contacts with the player are ignored";
  throwable->OnCollisionEnter(contactWith(floor, 9));
  // The same contact again with no reset between. The first one set hasCollided, so this one must
  // add no sound.
  throwable->OnCollisionEnter(contactWith(floor, 9));
  EXPECT_TRUE(throwable->hasCollided);
  EXPECT_EQ(oneShots, 1);
  // Stands in for picking the vase up again, which makes the next strong impact count.
  throwable->ResetCollisionState();
  throwable->OnCollisionEnter(contactWith(floor, 9));
  EXPECT_EQ(oneShots, 2);
}

// Each case uses a fresh object, since hasCollided would carry over from one contact to the next.
// All contacts are at 9, well above the limit, so speed cannot be the reason a hit is refused.
TEST_F(Impacts, GrandPaCountsOnlyThrownFirstImpacts) {
  objectives.set(texts::kThrowAtGrandPa);
  GameObject* grandPa = makeBox("GrandPa", {30, 1, 30}, {1, 2, 1}, false);
  grandPa->tag = "GrandPa";
  auto* reaction = grandPa->AddComponent<HitDummy>();

  GameObject* a = makeThrowable("Cup", "Pickable", {20, 1, 20});
  auto* cup = a->GetComponent<ThrowableObject>();
  cup->thrownByPlayer = false;  // knocked about, not thrown
  cup->OnCollisionEnter(contactWith(grandPa, 9));
  EXPECT_EQ(reaction->hits, 0);

  GameObject* b = makeThrowable("Plate", "Pickable", {21, 1, 20});
  auto* plate = b->GetComponent<ThrowableObject>();
  plate->thrownByPlayer = true;
  plate->OnCollisionEnter(contactWith(floor, 9));  // bounced off the floor first
  plate->OnCollisionEnter(contactWith(grandPa, 9));
  EXPECT_EQ(reaction->hits, 0);
  EXPECT_FALSE(objectives.escapedFromGranny());

  GameObject* c = makeThrowable("Flower", "Flower", {22, 1, 20});
  auto* flower = c->GetComponent<ThrowableObject>();
  flower->brokenVersion = makeBrokenTemplate(1);
  flower->thrownByPlayer = true;
  flower->OnCollisionEnter(contactWith(grandPa, 9));
  EXPECT_EQ(reaction->hits, 1) << "breaking on GrandPa still counts as a hit";
  EXPECT_TRUE(objectives.escapedFromGranny());
  // Read before the tick, while the broken flower's component still exists. The hit uses up the
  // throw, so the flag has to be clear.
  EXPECT_FALSE(flower->thrownByPlayer);
  tick(1);
  EXPECT_EQ(liveNamed("Piece0"), 1);
}

TEST_F(Impacts, APlungerSticksThreeSecondsAndIsGoneOneSecondLater) {
  // A kinematic cart the plunger hits; it keeps moving with the plunger on it.
  GameObject* cart = makeBox("Cart", {40, 1, 40}, {2, 2, 2}, true);
  cart->GetComponent<Rigidbody>()->setKinematic(true);
  GameObject* plunger = makeThrowable("Plunger", "Plunger", {40, 1, 37});
  auto* body = plunger->GetComponent<Rigidbody>();
  // Without gravity it flies level at y = 1, straight at the middle of the cart's near face.
  body->setUseGravity(false);
  body->setVelocity({0, 0, 8});
  Ref<GameObject> ref = plunger;
  // The frame cap turns a miss into a failed assertion below instead of an endless loop.
  int frames = 0;
  while (plunger->transform()->parent() == nullptr && frames++ < 60) tick(1);
  ASSERT_EQ(plunger->transform()->parent(), cart->transform());
  EXPECT_TRUE(body->kinematic());
  EXPECT_EQ(oneShots, 1);
  // It sits on the face it hit, up along the face's normal.
  EXPECT_NEAR(plunger->transform()->up().z, -1, 1e-3f);
  // The cart is centred on z = 40 and is 2 deep, so its near face is at 39; the plunger's centre
  // rests 0.1 in front of that.
  EXPECT_NEAR(plunger->transform()->position().z, 39 - 0.1f, 0.05f);

  // The cart is moved by hand, and an unchanged offset a second later shows that the plunger is
  // carried along.
  Vec3 offset = plunger->transform()->position() - cart->transform()->position();
  cart->transform()->setPosition(cart->transform()->position() + Vec3(0, 0, 1));
  tickSeconds(1);
  EXPECT_NEAR(distance(plunger->transform()->position() - cart->transform()->position(), offset), 0, 1e-3f);

  // With the second above this makes 3.1 s since the hit, just past the release. The last 1.1 s
  // brings it to 4.2 s, past the removal at four.
  tickSeconds(2.1f);  // 3 s after the hit
  EXPECT_EQ(plunger->transform()->parent(), nullptr);
  EXPECT_FALSE(body->kinematic());
  ASSERT_TRUE(ref);
  tickSeconds(1.1f);
  EXPECT_FALSE(ref);
}

TEST_F(Impacts, FootballInTheNetIsRecognisedAndNothingElseIs) {
  objectives.set(texts::kFootballInNet);
  // The trigger spans z 54 to 56 and x 48 to 52. Both objects start at z = 50, and at 4 m/s for
  // two seconds they cover about 8 m, so they roll in and out the far side.
  GameObject* net = makeBox("Net", {50, 1, 55}, {4, 2, 2}, false);
  net->tag = "FootBallNet";
  net->GetComponent<Collider>()->setTrigger(true);

  GameObject* ball = makeThrowable("football_01", "Pickable", {49, 1, 50});
  // Same tag, size and speed as the ball, and 2 m to its side so that they do not touch; only the
  // name tells the two apart.
  GameObject* vase = makeThrowable("Vase", "Pickable", {51, 1, 50});
  for (GameObject* go : {ball, vase}) {
    auto* body = go->GetComponent<Rigidbody>();
    body->setUseGravity(false);
    body->setVelocity({0, 0, 4});  // rolls in, gently: no impact
  }
  tickSeconds(2);

  int recognised = 0;
  for (const TraceEvent& e : Trace::captured())
    if (e.type == "football_in_net") {
      ++recognised;
      EXPECT_EQ(e.str("object"), "football_01");
    }
  // Exactly one, although the ball stays in the trigger for many frames.
  EXPECT_EQ(recognised, 1);
  EXPECT_EQ(objectives.completed(), 1);
}

// The same roll as above with another objective current. Only the objective count is checked, not
// whether the net reports the ball.
TEST_F(Impacts, FootballInTheNetOutsideItsObjectiveCompletesNothing) {
  objectives.set(texts::kBreakFlower);
  GameObject* net = makeBox("Net", {50, 1, 55}, {4, 2, 2}, false);
  net->tag = "FootBallNet";
  net->GetComponent<Collider>()->setTrigger(true);
  GameObject* ball = makeThrowable("football", "Pickable", {50, 1, 50});
  ball->GetComponent<Rigidbody>()->setUseGravity(false);
  ball->GetComponent<Rigidbody>()->setVelocity({0, 0, 4});
  tickSeconds(2);
  EXPECT_EQ(objectives.completed(), 0);
}

TEST_F(Impacts, BulletsLiveTwoSeconds) {
  GameObject* fruit = makeThrowable("Fruit", "Bullet", {60, 1, 60});
  Ref<GameObject> ref = fruit;
  // The lifetime starts when the object is enabled, so a copy made later gets its own.
  fruit->SetActive(false);
  // Enabling it again also matters because the Bullet tag was not yet set when the component was
  // first added.
  fruit->SetActive(true);
  tickSeconds(1.9f);
  EXPECT_TRUE(ref);
  tickSeconds(0.2f);
  EXPECT_FALSE(ref);
}

TEST_F(Impacts, PauseHoldsEveryTimer) {
  GameObject* flower = makeThrowable("Flower", "Flower", {20, 1, 20});
  auto* throwable = flower->GetComponent<ThrowableObject>();
  throwable->brokenVersion = makeBrokenTemplate(1);
  GameObject* plunger = makeThrowable("Plunger", "Plunger", {24, 1, 20});
  Ref<GameObject> plungerRef = plunger;
  GameObject* wall = makeBox("Wall", {24, 1, 22}, {2, 2, 1}, false);

  throwable->OnCollisionEnter(contactWith(floor, 9));
  // The wall's near face is at 22 - 0.5 = 21.5, which is the contact point, and the normal points
  // back towards the plunger.
  plunger->GetComponent<ThrowableObject>()->OnCollisionEnter(
      contactWith(wall, 9, {24, 1, 21.5f}, Vec3::back()));
  // One frame of running time first, so that both timers have begun when the pause comes.
  tick(1);
  Time::timeScale = 0;
  // Ten seconds of frames would outlast the pieces, the sticking and the removal if any of them
  // ignored timeScale.
  tickSeconds(10);
  EXPECT_EQ(liveNamed("Piece0"), 1);
  EXPECT_EQ(plunger->transform()->parent(), wall->transform());
  Time::timeScale = 1;
  // Counted from the impact without the pause, the checks fall at about 2.1, 3.1 and 4.2 s, each
  // just after a timer's end.
  tickSeconds(2.1f);
  EXPECT_EQ(liveNamed("Piece0"), 0);
  tickSeconds(1);
  EXPECT_EQ(plunger->transform()->parent(), nullptr);
  tickSeconds(1.1f);
  EXPECT_FALSE(plungerRef);
}

}  // namespace
}  // namespace player_test
