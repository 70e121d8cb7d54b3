// GrandPa's reactions: the flinch and its wait, water pushing him back (or
// not, from straight above), the shock gun holding him, thrown objects that
// count and those that do not, and a paused game freezing all of it.

#include "engine/core/transform.h"
#include "game/player/ThrowableObject.h"
#include "tests/game/grandpa/grandpa_fixture.h"

using namespace game;  // the game's components, by their design names

using namespace engine;

namespace grandpa_test {
namespace {

// With routes off he has nowhere to walk, so any movement a test measures comes from a push or a
// chase.
SceneOptions standing(Vec3 at = {0, 0, 0}) {
  SceneOptions o;
  o.routes = false;
  o.grandpaStart = at;
  return o;
}

// ---- the flinch ---------------------------------------------------------------

struct FlinchCase {
  const char* name;
  bool chasing;  // hit during a chase, else while walking a route
};

class Flinch : public GrandPaScene, public ::testing::WithParamInterface<FlinchCase> {};

// The wait is taken from the animation that was playing when he was hit, not from the flinch's own
// clip, so the walking and the chasing case each compare against a different state. The baby is
// set 10 m off to give the chase after the flinch something to run at.
TEST_P(Flinch, WaitsTheLengthOfWhatWasPlayingThenChasesAfresh) {
  const FlinchCase& c = GetParam();
  SceneOptions o;
  // The chase case has no routes, so GetAngry is the only thing that can set him moving. The
  // walking case needs them to get him under way at all.
  o.routes = !c.chasing;
  load(o);
  if (c.chasing) {
    tickSeconds(0.5f);
    placeBaby(grandpaPosition() + Vec3(0, 0, 10));
    p.grandpa->GetAngry();
    ASSERT_TRUE(tickUntil(4, [this] { return p.agent->velocity().magnitude() > 1.0f; }));
  } else {
    ASSERT_TRUE(tickUntil(4, [this] { return p.agent->velocity().magnitude() > 0.5f; }));
    placeBaby(grandpaPosition() + Vec3(0, 0, 10));
  }
  // Already 1 in the chase case and 0 in the walking case, so the later checks compare against
  // this count rather than a fixed number.
  int angerBefore = count("grandpa_angry");
  // Must be read before GetHit: the next animator update switches to the flinch, and the length to
  // wait for would be lost.
  AnimatorStateView playing = p.animator->GetCurrentAnimatorStateInfo(0);
  ASSERT_GT(playing.length, 0);

  p.grandpa->GetHit();
  EXPECT_FALSE(p.grandpa->isAngry);
  EXPECT_TRUE(p.agent->isStopped());
  ASSERT_EQ(count("grandpa_hit"), 1);
  EXPECT_FLOAT_EQ(static_cast<float>(number(events("grandpa_hit")[0], "wait")), playing.length);
  double hitAt = events("grandpa_hit")[0]->time;
  // The animator shows a newly played state only at its next update, so the state is checked one
  // frame after the hit.
  tick();
  EXPECT_EQ(state(), "Hit");

  // He stands still through the wait and the chase's lead-in.
  tickSeconds(0.3f);  // braking
  Vec3 held = grandpaPosition();
  // One frame and 0.3 s of the wait have already passed here, so this limit leaves roughly half a
  // second of slack.
  ASSERT_TRUE(tickUntil(playing.length + 0.2f, [&] { return count("grandpa_angry") > angerBefore; }));
  // The wait can only end on a frame boundary, hence a tolerance of one frame.
  EXPECT_NEAR(events("grandpa_angry").back()->time - hitAt, playing.length, kFrame + 1e-4);
  EXPECT_TRUE(p.grandpa->isAngry);
  double angryAt = events("grandpa_angry").back()->time;
  // Runs to one frame short of the 1.5 s lead-in, the last moment at which he must still be
  // standing. The result is not checked because this only moves the clock.
  tickUntil(2, [&] { return Time::time >= angryAt + 1.5 - kFrame; });
  EXPECT_LT(flatDistance(grandpaPosition(), held), 0.05f);
  EXPECT_TRUE(p.agent->isStopped());
  // Then the fresh chase runs at the baby.
  tickSeconds(1.5f);
  EXPECT_FALSE(p.agent->isStopped());
  EXPECT_EQ(p.agent->speed, 2);
  EXPECT_GT(flatDistance(grandpaPosition(), held), 0.5f);
  EXPECT_EQ(count("grandpa_angry"), angerBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(
    GrandPa, Flinch, ::testing::Values(FlinchCase{"WhileWalking", false}, FlinchCase{"WhileChasing", true}),
    [](const ::testing::TestParamInfo<FlinchCase>& info) { return std::string(info.param.name); });

// ---- particles, called the way the physics calls them ---------------------------

struct SprayCase {
  const char* name;
  const char* tag;
  Vec3 emitterOffset;  // from GrandPa's position
  Vec3 push;           // expected horizontal push after it ends (metres)
  bool flinches;
};

class Spray : public GrandPaScene, public ::testing::WithParamInterface<SprayCase> {};

// One direct call stands for one particle. The expected push points from the emitter to GrandPa
// with the height dropped and is 0.3 m long: an emitter at (-2, 1, 0) gives (0.3, 0, 0), while one
// straight above leaves no horizontal direction and so no push.
TEST_P(Spray, PushesAwayFromTheEmitterAndFlinches) {
  const SprayCase& c = GetParam();
  load(standing());
  tickSeconds(1);
  placeBaby(grandpaPosition() + Vec3(0, 0, 12));
  // The emitter carries just a tag and a position, which is all these cases vary; no particle
  // system is involved.
  GameObject* emitter = GameObject::Create("Spray");
  emitter->tag = c.tag;
  Vec3 start = grandpaPosition();
  emitter->transform()->setPosition(start + c.emitterOffset);

  p.grandpa->OnParticleCollision(emitter);
  EXPECT_EQ(count("grandpa_hit"), c.flinches ? 1 : 0);
  // Half a second at 0.3 m/s is 0.15 m, half the push. The second reading, at 1.2 s, falls after
  // the push is over, and a third at 1.7 s shows that he has stopped drifting.
  tickSeconds(0.5f);
  Vec3 half = grandpaPosition() - start;
  tickSeconds(0.7f);
  Vec3 moved = grandpaPosition() - start;
  EXPECT_NEAR(moved.x, c.push.x, 0.01f);
  EXPECT_NEAR(moved.z, c.push.z, 0.01f);
  // The push takes about a second at 0.3 m/s.
  EXPECT_NEAR(half.x, c.push.x * 0.5f, 0.02f);
  EXPECT_NEAR(half.z, c.push.z * 0.5f, 0.02f);
  tickSeconds(0.5f);
  EXPECT_NEAR((grandpaPosition() - start).x, c.push.x, 0.01f) << "the push has ended";
  if (c.flinches) {
    EXPECT_EQ(count("grandpa_angry"), 0) << "still flinching: Idle lasts 3 s";
  } else {
    EXPECT_EQ(count("grandpa_shocked"), 0);
    EXPECT_FALSE(p.grandpa->isAngry);
  }
}

// About 0.212 m on each axis, so that a diagonal push is still 0.3 m long: from (1.5, 2, -1.5) he
// moves to (-0.212, 0, 0.212).
const float kDiag = 0.3f / std::sqrt(2.0f);
INSTANTIATE_TEST_SUITE_P(
    GrandPa, Spray,
    ::testing::Values(
        SprayCase{"WaterFromStraightAbove", "WaterParticles", {0, 3, 0}, {0, 0, 0}, true},
        SprayCase{"WaterFromTheWest", "WaterParticles", {-2, 1, 0}, {0.3f, 0, 0}, true},
        SprayCase{
            "WaterFromTheSouthEastAndAbove", "WaterParticles", {1.5f, 2, -1.5f}, {-kDiag, 0, kDiag}, true},
        SprayCase{"AnUntaggedSprayDoesNothing", "Untagged", {-2, 1, 0}, {0, 0, 0}, false}),
    [](const ::testing::TestParamInfo<SprayCase>& info) { return std::string(info.param.name); });

// ---- a real water jet -------------------------------------------------------------

struct JetCase {
  const char* name;
  Vec3 emitterOffset;  // from GrandPa's feet
  Vec3 aim;            // direction of the jet
  float pushX;         // expected push along +X (metres)
};

class WaterJet : public GrandPaScene, public ::testing::WithParamInterface<JetCase> {};

TEST_P(WaterJet, OneDropletReachesHimThroughThePhysics) {
  const JetCase& c = GetParam();
  load(standing());
  tickSeconds(1);
  placeBaby(grandpaPosition() + Vec3(0, 0, 12));
  Vec3 start = grandpaPosition();
  {
    World::get().beginBatch();
    GameObject* gun = GameObject::Create("WaterBullet");
    gun->tag = "WaterParticles";
    gun->transform()->setPosition(start + c.emitterOffset);
    // Turns the emitter's forward axis onto the aim; with a cone angle of 0 the droplet does not
    // stray from it.
    gun->transform()->setRotation(Quat::fromToRotation(Vec3::forward(), c.aim));
    auto* jet = gun->AddComponent<ParticleSystem>();
    jet->looping = false;
    jet->rateOverTime = 0;
    // No looping, no steady rate and a burst of one make exactly one droplet, so a second hit
    // would mean that one droplet was counted twice. At 6 m/s without gravity it covers 3.5 m in
    // under 0.6 s, well inside its lifetime and the 1.5 s limit below.
    jet->burstCount = 1;
    jet->coneAngle = 0;
    jet->startSpeed = 6;
    jet->startLifetime = 2;
    jet->gravityModifier = 0;
    jet->look = "water";
    World::get().endBatch();
  }
  ASSERT_TRUE(tickUntil(1.5f, [] { return count("grandpa_hit") > 0; })) << "the droplet never hit him";
  // Longer than the one-second push, so the displacement read next is the final one.
  tickSeconds(1.5f);
  EXPECT_EQ(count("grandpa_hit"), 1);
  Vec3 moved = grandpaPosition() - start;
  EXPECT_NEAR(moved.x, c.pushX, 0.01f);
  EXPECT_NEAR(moved.z, 0, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(GrandPa, WaterJet,
                         ::testing::Values(JetCase{"StraightDown", {0, 3.5f, 0}, {0, -1, 0}, 0.0f},
                                           JetCase{"FromTheWest", {-2.5f, 1.0f, 0}, {1, 0, 0}, 0.3f}),
                         [](const ::testing::TestParamInfo<JetCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- the shock gun ------------------------------------------------------------------

TEST_F(GrandPaScene, AShockHoldsHimUntilTheGunStopsThenHeChases) {
  load(standing());
  tickSeconds(1);
  placeBaby(grandpaPosition() + Vec3(0, 0, 10));
  p.grandpa->GetAngry();
  ASSERT_TRUE(tickUntil(3, [this] { return p.agent->velocity().magnitude() > 1.0f; }));
  GameObject* gun = GameObject::Create("ShockBullet");
  gun->tag = "ShockParticles";
  gun->transform()->setPosition(grandpaPosition() + Vec3(0, 1, -2));

  p.grandpa->OnParticleCollision(gun);
  EXPECT_TRUE(p.grandpa->isShocked);
  EXPECT_FALSE(p.grandpa->isAngry);
  EXPECT_EQ(p.grandpa->mood(), "shocked");
  // Kept to compare later: a shock restarted by further particles would leave a different handle
  // here.
  RoutineHandle loop = p.grandpa->shockRoutine;
  ASSERT_TRUE(loop);
  // Gives him time to brake from the chase before the reference position is taken.
  tickSeconds(0.5f);
  Vec3 held = grandpaPosition();
  // More particles keep arriving: ignored while he is shocked.
  for (int i = 0; i < 120; ++i) {
    // Twelve more hits over the 120 frames, the first at once.
    if (i % 10 == 0) p.grandpa->OnParticleCollision(gun);
    tick();
    ASSERT_EQ(state(), "Shock") << "frame " << i;
    ASSERT_TRUE(p.agent->isStopped());
  }
  EXPECT_EQ(count("grandpa_shocked"), 1);
  EXPECT_EQ(p.grandpa->shockRoutine, loop);
  EXPECT_LT(flatDistance(grandpaPosition(), held), 0.02f);
  EXPECT_EQ(count("grandpa_angry"), 1);

  // Letting go takes effect within the call: the flags and the new anger are checked without a
  // tick in between. Only the running waits, for the 1.5 s lead-in.
  p.grandpa->StopShockEffect();
  EXPECT_FALSE(p.grandpa->isShocked);
  EXPECT_TRUE(p.grandpa->isAngry);
  EXPECT_EQ(count("grandpa_angry"), 2);
  ASSERT_TRUE(tickUntil(2, [this] { return !p.agent->isStopped(); }));
  EXPECT_NEAR(Time::time - events("grandpa_angry").back()->time, 1.5, 1.5 * kFrame);
  tickSeconds(1);
  EXPECT_GT(flatDistance(grandpaPosition(), held), 0.5f);
}

TEST_F(GrandPaScene, StoppingTheShockGunAtACalmGrandPaStillAngersHim) {
  load(standing());
  tickSeconds(1);
  // No shock came before this, so the call has to anger him without relying on one.
  p.grandpa->StopShockEffect();
  EXPECT_TRUE(p.grandpa->isAngry);
  EXPECT_EQ(count("grandpa_angry"), 1);
}

// ---- thrown objects -----------------------------------------------------------------

struct ThrowCase {
  const char* name;
  bool thrownByPlayer;
  bool offTheWallFirst;
  float speed;  // m/s toward GrandPa
  bool counts;
};

class Thrown : public GrandPaScene, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(Thrown, OnlyAFastDirectThrowFromThePlayerHitsHim) {
  const ThrowCase& c = GetParam();
  // GrandPa 2 m west of the partition (its west face at x = 10).
  load(standing({8, 0, 0}));
  tickSeconds(1);
  // Set off along Z, out of the toy's path, which runs along X.
  placeBaby(grandpaPosition() + Vec3(0, 0, 9));
  Vec3 g = grandpaPosition();

  World::get().beginBatch();
  GameObject* box = GameObject::Create("Toy");
  box->tag = "Pickable";
  box->layer = Layers::nameToLayer("Pickable");
  // Between the two: 1.3 m from GrandPa and 0.7 m from the wall, so either can be struck first
  // depending on the sign of the velocity.
  box->transform()->setPosition({9.3f, g.y + 1.0f, g.z});
  auto* body = box->AddComponent<Rigidbody>();
  body->mass = 0.5f;
  body->continuous = true;
  box->AddComponent<BoxCollider>()->size = {0.25f, 0.25f, 0.25f};
  auto* toy = box->AddComponent<ThrowableObject>();
  World::get().endBatch();
  toy->thrownByPlayer = c.thrownByPlayer;
  // Positive X leads to the wall, negative X to GrandPa.
  body->setVelocity({c.offTheWallFirst ? 9.0f : -c.speed, 0, 0});

  if (c.offTheWallFirst) {
    ASSERT_TRUE(tickUntil(1, [toy] { return toy->hasCollided; })) << "never reached the wall";
    // Touching the wall clears the player's claim on the toy, which is why its return at 8 m/s,
    // fast enough for a direct hit, does not count.
    EXPECT_FALSE(toy->thrownByPlayer);
    // It comes back off the wall at him.
    body->setVelocity({-c.speed, 0, 0});
  }
  bool touched = false;
  tickUntil(1.5f, [&] {
    // Latched, since the toy may bounce away again. Without it the cases that expect no hit would
    // also pass if the toy never arrived.
    touched = touched || box->transform()->position().x < g.x + 0.6f;
    return count("grandpa_hit") > 0;
  });
  EXPECT_TRUE(touched) << "the toy never reached him";
  EXPECT_EQ(count("grandpa_hit"), c.counts ? 1 : 0);
  // Holds even for a counted hit, because ticking stops at the hit, while the wait before the
  // chase is still running.
  EXPECT_EQ(p.grandpa->isAngry, false);
}

// Each later case changes one thing from the first. The speeds place the limit somewhere between 3
// and 8 m/s without fixing it.
INSTANTIATE_TEST_SUITE_P(GrandPa, Thrown,
                         ::testing::Values(ThrowCase{"DirectAndFast", true, false, 8, true},
                                           ThrowCase{"DirectButGentle", true, false, 3, false},
                                           ThrowCase{"OffTheWallFirst", true, true, 8, false},
                                           ThrowCase{"NotThrownByThePlayer", false, false, 8, false}),
                         [](const ::testing::TestParamInfo<ThrowCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- pause ------------------------------------------------------------------------------

TEST_F(GrandPaScene, APausedGameFreezesWalkChaseCatchAndPush) {
  load();
  ASSERT_TRUE(tickUntil(4, [this] { return p.agent->velocity().magnitude() > 0.5f; }));

  // Takes a snapshot, runs the frames and compares exactly, without tolerances, as no scaled time
  // may pass.
  auto frozenFor = [this](int frames, const char* what) {
    Vec3 at = grandpaPosition();
    AnimatorStateView anim = p.animator->GetCurrentAnimatorStateInfo(0);
    // Marks where the new events start, so those traced before the pause are not blamed on it.
    size_t traced = Trace::captured().size();
    float bar = p.bar->value();
    tick(frames);
    EXPECT_EQ(grandpaPosition(), at) << what;
    EXPECT_EQ(p.animator->GetCurrentAnimatorStateInfo(0).name, anim.name) << what;
    EXPECT_EQ(p.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, anim.normalizedTime) << what;
    EXPECT_EQ(p.bar->value(), bar) << what;
    // A search limited to position 0 returns 0 just when the type begins with the prefix; other
    // systems may go on tracing.
    for (size_t i = traced; i < Trace::captured().size(); ++i)
      EXPECT_NE(Trace::captured()[i].type.rfind("grandpa_", 0), 0u)
          << what << ": " << Trace::captured()[i].type;
  };

  Time::timeScale = 0;
  frozenFor(300, "walking");
  // Angered and pushed while paused: nothing happens until play resumes.
  placeBaby(grandpaPosition() + Vec3(0, 0, 3));
  p.grandpa->GetAngry();
  GameObject* water = GameObject::Create("Water");
  water->tag = "WaterParticles";
  water->transform()->setPosition(grandpaPosition() + Vec3(-2, 1, 0));
  // Coming after GetAngry, the hit replaces the anger, so the state shown is the flinch.
  p.grandpa->OnParticleCollision(water);
  tick();  // the states they play show at the animator's next update, without advancing
  EXPECT_EQ(state(), "Hit");
  EXPECT_EQ(p.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0);
  // Drops the anger and hit events just caused, so the catch found later is the first one after
  // this point.
  Trace::clearCaptured();
  frozenFor(300, "angry and pushed");
  EXPECT_TRUE(p.agent->isStopped());
  EXPECT_EQ(count("grandpa_catch"), 0);

  Time::timeScale = 1;
  // The limit has to cover the rest of the flinch, the lead-in and the run to the baby 3 m away.
  ASSERT_TRUE(tickUntil(8, [] { return count("grandpa_catch") > 0; }));
  double caught = events("grandpa_catch")[0]->time;
  // Pauses 2 s into the 5 s between the catch and the fail panel, leaving about 3 s for the 4 s
  // limit after play resumes.
  tickSeconds(2);
  Time::timeScale = 0;
  frozenFor(600, "catching");
  EXPECT_FALSE(p.failPanel->activeSelf());
  Time::timeScale = 1;
  ASSERT_TRUE(tickUntil(4, [this] { return p.failPanel->activeSelf(); }));
  EXPECT_NEAR(Time::time - caught, 5.0, kFrame + 1e-4) << "paused frames do not count";
}

}  // namespace
}  // namespace grandpa_test
