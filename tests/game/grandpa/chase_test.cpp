// Angry GrandPa: the chase's distance limits at their exact values, giving
// up (and the escape objective it completes), the catch and its fail panel,
// and a second GetAngry that changes nothing.

#include "tests/game/grandpa/grandpa_fixture.h"

using namespace engine;

namespace grandpa_test {
namespace {

// GrandPa stands at the west end so that 20 m east is still on the floor.
SceneOptions standing() {
  // The floor runs from x = -15 to 15, so a baby 20 m east of him stands at x = 8, and the 24 m of
  // the escape tests ends at x = 12. Without routes he has no waypoints to walk to, so he stays
  // put until he is made angry.
  SceneOptions o;
  o.routes = false;
  o.grandpaStart = {-12, 0, 0};
  return o;
}

// At most one of `givesUp` and `catches` is set. With both false the chase simply goes on, which
// is what the two exact limits expect.
struct LimitCase {
  const char* name;
  float distance;
  bool givesUp;
  bool catches;
};

class ChaseLimits : public GrandPaScene, public ::testing::WithParamInterface<LimitCase> {};

// Waits for the chase's first pass, then holds the distance while the catch is decided, and checks
// the outcome. The baby is placed again before each tick because GrandPa moves once he runs, and
// the distance would drift off the limit.
TEST_P(ChaseLimits, TheFirstPassJudgesTheExactDistance) {
  const LimitCase& c = GetParam();
  load(standing());
  tickSeconds(1);  // on the mesh and at rest
  p.grandpa->GetAngry();
  // Until the first pass, and for the half second after it that decides on
  // the catch, the baby keeps exactly that far from him.
  bool passed = false;
  // The 300 frames are a 5 s cap, so a chase that never makes its first pass fails the assertion
  // below instead of looping for ever.
  for (int i = 0; i < 300 && !passed; ++i) {
    placeBabyAt(c.distance);
    tick();
    // A pass ends in one of two visible ways: he starts to run, or he gives up without running.
    // Watching only `isRun` would miss the case beyond the far limit.
    passed = p.animator->GetBool("isRun") || count("grandpa_gave_up") > 0;
  }
  ASSERT_TRUE(passed);
  double passTime = Time::time;
  // The first pass is due 1.5 s after the anger, give or take one and a half frames, or 0.025 s.
  EXPECT_NEAR(passTime - events("grandpa_angry")[0]->time, 1.5, 1.5 * kFrame);
  // 33 frames are 0.55 s, just past the half second after which the catch is decided.
  for (int i = 0; i < 33; ++i) {
    placeBabyAt(c.distance);
    tick();
  }
  EXPECT_EQ(count("grandpa_gave_up"), c.givesUp ? 1 : 0);
  EXPECT_EQ(count("grandpa_catch"), c.catches ? 1 : 0);
  EXPECT_EQ(p.grandpa->isAttacking, c.catches);
  if (c.givesUp) {
    EXPECT_FALSE(p.grandpa->isAngry);
    EXPECT_FALSE(p.animator->GetBool("isRun"));
    EXPECT_TRUE(p.animator->GetBool("Hide"));
    EXPECT_FALSE(p.bar->gameObject()->activeSelf());
    EXPECT_EQ(p.bar->value(), 0);
    EXPECT_EQ(p.grandpa->mood(), "wandering");
  } else {
    EXPECT_TRUE(p.grandpa->isAngry);
    EXPECT_TRUE(p.bar->gameObject()->activeSelf());
    // Red when close, green when far: at the limits the colour is pure.
    Color expected = c.distance <= 6.0f ? Color(1, 0, 0, 1) : Color(0, 1, 0, 1);
    EXPECT_NEAR(p.barFill->color.r, expected.r, 1e-4f);
    EXPECT_NEAR(p.barFill->color.g, expected.g, 1e-4f);
    EXPECT_EQ(p.barFill->color.b, 0);
    EXPECT_EQ(p.barFill->color.a, 1);
  }
  // Only the two exact limits get here. He must be running at speed 2 with his path aimed at the
  // baby, so a chase that stalls without giving up also fails.
  if (!c.givesUp && !c.catches) {
    EXPECT_EQ(p.agent->speed, 2);
    EXPECT_FALSE(p.agent->isStopped());
    EXPECT_LT(flatDistance(p.agent->destination(), p.baby->position()), 0.6f);
  }
}

// `nextafter` gives the neighbouring float, about 0.000002 m beyond 20 and 0.0000005 m inside 6.
// Together with the exact values this pins both comparisons as strict: over 20 gives up, under 6
// catches, and changing either to include its limit breaks a case.
INSTANTIATE_TEST_SUITE_P(
    GrandPa, ChaseLimits,
    ::testing::Values(LimitCase{"AtTheFarLimitHeChases", 20.0f, false, false},
                      LimitCase{"JustBeyondItHeGivesUp", std::nextafter(20.0f, 100.0f), true, false},
                      LimitCase{"AtTheNearLimitHeDoesNotCatch", 6.0f, false, false},
                      LimitCase{"JustInsideItHeCatches", std::nextafter(6.0f, 0.0f), false, true}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// Held at 6 m, the chase is as close as it gets without a catch. The first 31 frames lead up to
// the bar's first rise, where it must be above 0 but under 0.2, and the next 31 (about 0.52 s)
// must bring it to 1.
TEST_F(GrandPaScene, AtTheNearLimitTheBarFillsToTheTopWithinHalfASecond) {
  load(standing());
  tickSeconds(1);
  p.grandpa->GetAngry();
  for (int i = 0; i < 300 && !p.animator->GetBool("isRun"); ++i) {
    placeBabyAt(6.0f);
    tick();
  }
  // Closeness 1 leaves nothing for the speed share to add.
  for (int i = 0; i < 31; ++i) {
    placeBabyAt(6.0f);
    tick();
  }
  float start = p.bar->value();
  EXPECT_GT(start, 0);
  EXPECT_LT(start, 0.2f) << "the bar eases in over half a second";
  for (int i = 0; i < 31; ++i) {
    placeBabyAt(6.0f);
    tick();
  }
  EXPECT_FLOAT_EQ(p.bar->value(), 1.0f);
}

TEST_F(GrandPaScene, BeyondTheFarLimitHeGivesUpAndWandersAgain) {
  load();
  tickSeconds(2);
  // One room has been drawn by now, so a count of 2 further down can only come from the wander
  // starting again.
  ASSERT_EQ(count("grandpa_route"), 1);
  // 25 m south is outside the floor, which ends at z = -10. That doesn't matter here, since only
  // the distance decides whether he gives up.
  placeBaby(grandpaPosition() + Vec3(0, 0, -25));
  p.grandpa->GetAngry();
  EXPECT_EQ(p.grandpa->mood(), "chasing");
  EXPECT_TRUE(p.agent->isStopped());
  EXPECT_FALSE(p.animator->GetBool("isWalk"));
  tick();
  EXPECT_EQ(state(), "Angry") << "played directly, it shows from the next update";
  ASSERT_TRUE(tickUntil(2, [] { return count("grandpa_gave_up") > 0; }));
  EXPECT_NEAR(events("grandpa_gave_up")[0]->time - events("grandpa_angry")[0]->time, 1.5, 1.5 * kFrame);
  EXPECT_FALSE(p.grandpa->isAngry);
  EXPECT_EQ(count("grandpa_catch"), 0);
  // The wander starts over: a fresh room drawn within a second and a walk.
  ASSERT_TRUE(tickUntil(1.1f, [] { return count("grandpa_route") == 2; }));
  // Measured after the new route is drawn, so the half metre below proves he is walking again and
  // not just that a room was picked.
  Vec3 from = grandpaPosition();
  tickSeconds(2);
  EXPECT_GT(flatDistance(grandpaPosition(), from), 0.5f);
  EXPECT_TRUE(p.animator->GetBool("isWalk"));
}

// `completes` is true only when the throw objective is current and a hit came first. The cases
// cover both conditions met and each one failing alone.
struct ObjectiveCase {
  const char* name;
  bool throwObjectiveCurrent;
  bool hitSinceLastGiveUp;
  bool completes;
};

class GiveUpObjective : public GrandPaScene, public ::testing::WithParamInterface<ObjectiveCase> {};

TEST_P(GiveUpObjective, CompletesTheEscapeOnlyAfterAHit) {
  const ObjectiveCase& c = GetParam();
  // The scene starts where the stored progress says.
  if (!c.throwObjectiveCurrent) engine::PlayerPrefs::SetInt("CurrentObjective", 1);
  // The stored objective index is written before this load, because the scene takes its starting
  // objective from the store.
  load(standing());
  // The flag is static and belongs to no single scene, so each case sets it outright and a value
  // left by an earlier case can't leak in.
  game::ObjectiveManager::Obj_escapedFromGranny = c.hitSinceLastGiveUp;
  // 24 m is past the 20 m limit, so the first pass gives up.
  placeBaby(grandpaPosition() + Vec3(24, 0, 0));
  p.grandpa->GetAngry();
  ASSERT_TRUE(tickUntil(2, [] { return count("grandpa_gave_up") > 0; }));
  EXPECT_EQ(count("objective_completed"), c.completes ? 1 : 0);
  // The start index is 0 or 1, and a completion adds one. "HitThenEscaped" goes from 0 to 1, while
  // "AnotherObjectiveIsCurrent" starts at 1 and stays there.
  EXPECT_EQ(p.objectives->currentObjective, (c.throwObjectiveCurrent ? 0 : 1) + (c.completes ? 1 : 0));
  // Consumed when it completes the objective, kept otherwise.
  EXPECT_EQ(game::ObjectiveManager::Obj_escapedFromGranny, c.hitSinceLastGiveUp && !c.completes);

  // A second escape without a new hit completes nothing more.
  p.grandpa->GetAngry();
  // Captured events add up, so the second escape is the one that takes the count above 1. The
  // completed count below must stay as it was after the first.
  ASSERT_TRUE(tickUntil(2, [] { return count("grandpa_gave_up") > 1; }));
  EXPECT_EQ(count("objective_completed"), c.completes ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(GrandPa, GiveUpObjective,
                         ::testing::Values(ObjectiveCase{"HitThenEscaped", true, true, true},
                                           ObjectiveCase{"EscapedWithoutAHit", true, false, false},
                                           ObjectiveCase{"AnotherObjectiveIsCurrent", false, true, false}),
                         [](const ::testing::TestParamInfo<ObjectiveCase>& info) {
                           return std::string(info.param.name);
                         });

// Follows one catch along its timeline, measured from the catch event: the cameras swap at once,
// the baby is in his hands at 1.5 s, the catch camera moves at 2.5 s and the fail panel opens at 5
// s. Each stage also checks that the next has not begun.
TEST_F(GrandPaScene, ACatchOpensTheFailPanelFiveSecondsAfterItStarts) {
  SceneOptions o = standing();
  o.grandpaStart = {0, 0, 0};
  load(o);
  tickSeconds(1);
  // 3 m is inside the 6 m catch limit.
  placeBaby(grandpaPosition() + Vec3(3, 0, 0));
  p.grandpa->GetAngry();
  ASSERT_TRUE(tickUntil(3, [] { return count("grandpa_catch") > 0; }));
  double caught = events("grandpa_catch")[0]->time;
  EXPECT_EQ(p.grandpa->mood(), "catching");
  EXPECT_TRUE(p.grandpa->isAttacking);
  EXPECT_FALSE(p.babyCamera->enabled());
  EXPECT_TRUE(p.grandpaCamera->enabled());
  EXPECT_TRUE(p.agent->isStopped());
  EXPECT_FALSE(p.animator->GetBool("isRun"));
  EXPECT_FALSE(p.animator->GetBool("isWalk"));
  EXPECT_FALSE(p.dummyBaby->activeSelf());
  tickSeconds(0.2f);
  EXPECT_EQ(state(), "Attack");

  // 1.5 s in: the baby in his hands, the player's controls gone.
  tickUntil(2, [&] { return Time::time >= caught + 1.5 + kFrame; });
  EXPECT_TRUE(p.dummyBaby->activeSelf());
  EXPECT_EQ(p.leftHand->weight, 1);
  EXPECT_EQ(p.rightHand->weight, 1);
  EXPECT_FALSE(p.playerControls->activeSelf());
  EXPECT_FALSE(p.catchCameraAnimator->enabled());
  // 2.5 s in: the catch camera moves.
  tickUntil(2, [&] { return Time::time >= caught + 2.5 + kFrame; });
  EXPECT_TRUE(p.catchCameraAnimator->enabled());
  EXPECT_FALSE(p.failPanel->activeSelf());

  ASSERT_TRUE(tickUntil(3, [this] { return p.failPanel->activeSelf(); }));
  EXPECT_NEAR(Time::time - caught, 5.0, kFrame + 1e-4);
  EXPECT_NEAR(events("fail_panel")[0]->time - caught, 5.0, kFrame + 1e-4);
  // The chase ended at its next pass: the baby still at hand starts no second catch.
  tickSeconds(3);
  // These 3 s are longer than the 1.5 s a new chase needs for its first pass, so a chase that had
  // started again would have shown up as a second catch.
  EXPECT_EQ(count("grandpa_catch"), 1);
  EXPECT_EQ(count("grandpa_gave_up"), 0);
}

// `act` gets GrandPa and both particle objects, and each case uses just the ones it needs.
struct CatchInterruption {
  const char* name;
  std::function<void(game::GrandPa*, GameObject* water, GameObject* shock)> act;
};

class DuringTheCatch : public GrandPaScene, public ::testing::WithParamInterface<CatchInterruption> {};

// Interrupts the catch half a second in, then checks that the panel still opens 5 s after the
// catch began, that no second anger was traced and that he has not moved from where he stood.
TEST_P(DuringTheCatch, NothingStopsItOrItsFailPanel) {
  SceneOptions o = standing();
  o.grandpaStart = {0, 0, 0};
  load(o);
  tickSeconds(1);
  GameObject* water = GameObject::Create("Water");
  water->tag = "WaterParticles";
  GameObject* shock = GameObject::Create("Shock");
  shock->tag = "ShockParticles";
  placeBaby(grandpaPosition() + Vec3(3, 0, 0));
  p.grandpa->GetAngry();
  ASSERT_TRUE(tickUntil(3, [] { return count("grandpa_catch") > 0; }));
  double caught = events("grandpa_catch")[0]->time;
  tickSeconds(0.5f);  // braking out of the run
  Vec3 at = grandpaPosition();
  water->transform()->setPosition(at + Vec3(-2, 1, 0));
  shock->transform()->setPosition(at + Vec3(0, 1, -2));
  GetParam().act(p.grandpa, water, shock);
  // About 4.5 s remain, so the 6 s cap is reached only if the catch was broken off.
  ASSERT_TRUE(tickUntil(6, [this] { return p.failPanel->activeSelf(); })) << "the catch was stopped";
  EXPECT_NEAR(Time::time - caught, 5.0, kFrame + 1e-4);
  EXPECT_TRUE(p.grandpa->isAttacking);
  EXPECT_EQ(count("grandpa_angry"), 1);
  EXPECT_LT(flatDistance(grandpaPosition(), at), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    GrandPa, DuringTheCatch,
    ::testing::Values(
        CatchInterruption{"AThrownHit", [](game::GrandPa* g, GameObject*, GameObject*) { g->GetHit(); }},
        CatchInterruption{"AWaterHit",
                          [](game::GrandPa* g, GameObject* w, GameObject*) { g->OnParticleCollision(w); }},
        CatchInterruption{"AShockAndItsEnd",
                          [](game::GrandPa* g, GameObject*, GameObject* s) {
                            g->OnParticleCollision(s);
                            g->StopShockEffect();
                          }},
        CatchInterruption{"AScratch", [](game::GrandPa* g, GameObject*, GameObject*) { g->GetAngry(); }}),
    [](const ::testing::TestParamInfo<CatchInterruption>& info) { return std::string(info.param.name); });

TEST_F(GrandPaScene, GettingAngryWhenAngryChangesNothing) {
  load();
  tickSeconds(2);
  // 10 m lies between the 6 m and 20 m limits, so the chase neither ends in a catch nor is given
  // up during the test.
  placeBaby(grandpaPosition() + Vec3(0, 0, 10));
  p.grandpa->GetAngry();
  // Kept to compare later: a chase that was stopped and started again would have another handle.
  engine::RoutineHandle chase = p.grandpa->chaseRoutine;
  ASSERT_TRUE(chase);
  tickSeconds(0.5f);
  AnimatorStateView before = p.animator->GetCurrentAnimatorStateInfo(0);
  p.grandpa->GetAngry();
  EXPECT_EQ(p.grandpa->chaseRoutine, chase);
  tick();
  EXPECT_EQ(count("grandpa_angry"), 1);
  AnimatorStateView after = p.animator->GetCurrentAnimatorStateInfo(0);
  EXPECT_EQ(after.name, before.name);
  EXPECT_GT(after.normalizedTime, before.normalizedTime) << "the Angry state was not played again";
  // The one chase goes on at its own pace.
  ASSERT_TRUE(tickUntil(1.2f, [this] { return p.animator->GetBool("isRun"); }));
  // Timed from the first anger. The second call came half a second later, so a restarted chase
  // would begin to run at about 2 s, not 1.5 s.
  EXPECT_NEAR(Time::time - events("grandpa_angry")[0]->time, 1.5, 1.5 * kFrame);
}

}  // namespace
}  // namespace grandpa_test
