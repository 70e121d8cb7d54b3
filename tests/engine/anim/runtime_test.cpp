/*
 * Drives an AnimatorRuntime one update at a time over small clips and one controller written
 * inline, and checks the state, its time, the pose and the fired events after each step. The
 * fixture parses the clips into a library, parses the controller and hands both to the runtime. A
 * test then sets parameters or calls play(), which only ask for a change, and the next step()
 * carries it out and refills the shared pose and event list. Those two members therefore describe
 * the latest step. Clip lengths and steps are chosen so that the expected times can be worked out
 * by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/anim_json.h"
#include "engine/anim/animator_runtime.h"
#include "tests/engine/anim/log_capture.h"

namespace engine {
namespace {

// A text that does not parse is recorded as a failure, but the result is still a clip and not
// null, so the library can be filled either way.
std::shared_ptr<const AnimationClip> clipFrom(const std::string& text) {
  AnimationClip clip;
  std::string error;
  EXPECT_TRUE(parseClipText(text, &clip, &error)) << error;
  return std::make_shared<const AnimationClip>(std::move(clip));
}

// Arm angle (degrees about Z) of a pose, for checks that read like the clips.
float armAngle(const Pose& pose) {
  const PartPose* arm = pose.find("ArmL");
  // Stands for an arm that nothing rotates. The formula below stays within -360 to 360, so -999
  // cannot be taken for a real angle.
  if (!arm || arm->rotationWeight <= 0) return -999;
  Quat r = arm->rotation;
  // A turn by a about Z has z = sin(a/2) and w = cos(a/2), so atan2 gives half the angle. For 30
  // degrees that is 15, doubled back to 30.
  return 2.0f * std::atan2(r.z, r.w) * kRad2Deg;
}

// The baby's locomotion and throw, plus the states GrandPa plays directly.
const char* kController = R"({
  "parameters": {"Speed": {"float": 0}, "Throw": "trigger", "Sitting": "bool", "Hurt": "trigger",
                 "Dazed": "bool"},
  "defaultState": "Idle",
  "states": [
    {"name": "Idle", "clip": "crawl_idle1"},
    {"name": "Walk", "clip": "crawl_walk"},
    {"name": "Throw", "clip": "throw"},
    {"name": "ThrowHold", "clip": "throw"},
    {"name": "Hit", "clip": "hit"},
    {"name": "Sit", "clip": "crawl_idle1"},
    {"name": "Steps", "clip": "steps"},
    {"name": "StartEvent", "clip": "start_event"},
    {"name": "Ghost", "clip": "not_loaded"},
    {"name": "Shock", "clip": "hit", "loop": true}
  ],
  "transitions": [
    {"from": "Idle", "to": "Walk", "conditions": [["Speed", "Greater", 0.1]], "duration": 0.2},
    {"from": "Walk", "to": "Idle", "conditions": [["Speed", "Less", 0.1]], "duration": 0.2},
    {"from": "Idle", "to": "Throw", "conditions": [["Throw"]], "duration": 0},
    {"from": "Throw", "to": "Idle", "exitTime": 1, "duration": 0},
    {"from": "Sit", "to": "Walk", "conditions": [["Sitting", "false"]], "exitTime": 0.5, "duration": 0},
    {"from": "Any State", "to": "Hit", "conditions": [["Hurt"]], "duration": 0},
    {"from": "Any State", "to": "Shock", "conditions": [["Dazed", true]], "duration": 0,
     "canTransitionToSelf": false},
    {"from": "Walk", "to": "Throw", "conditions": [["Hurt"]], "duration": 0}
  ]
})";

// Gives each test a fresh runtime in the default state Idle. The clips hold constant arm angles (0
// for idle, 30 for walk), so a blended angle directly shows the weights.
class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No clip named not_loaded is added, so the state Ghost has nothing to play.
    auto lib = std::make_shared<ClipLibrary>();
    lib->add(clipFrom(R"({"name": "crawl_idle1", "length": 1, "loop": true,
        "tracks": [{"path": "ArmL", "rotation": [[0, [0, 0, 0]], [1, [0, 0, 0]]]},
                   {"path": "Head", "position": [[0, [0, 1, 0]]]}]})"));
    lib->add(clipFrom(R"({"name": "crawl_walk", "length": 1, "loop": true,
        "tracks": [{"path": "ArmL", "rotation": [[0, [0, 0, 30]], [1, [0, 0, 30]]]}],
        "events": [{"time": 0.05, "function": "FootDown"}]})"));
    lib->add(clipFrom(R"({"name": "throw", "length": 1,
        "events": [{"time": 0.4, "function": "ThrowObject"}]})"));
    lib->add(clipFrom(R"({"name": "hit", "length": 2})"));
    lib->add(clipFrom(R"({"name": "steps", "length": 1, "loop": true,
        "events": [{"time": 0.4, "function": "Step", "arg": 3}]})"));
    lib->add(clipFrom(R"({"name": "start_event", "length": 1, "loop": true,
        "events": [{"time": 0, "function": "Begin"}]})"));
    AnimatorController c;
    std::string error;
    ASSERT_TRUE(parseControllerText(kController, &c, &error)) << error;
    anim.setClipLibrary(lib);
    anim.setController(std::make_shared<const AnimatorController>(std::move(c)));
  }

  // Steps once; returns the names of the events that fired.
  std::vector<std::string> step(float dt) {
    // The update replaces what the last step left in `fired`, so the names returned belong to this
    // step alone.
    anim.update(dt, &pose, &fired);
    std::vector<std::string> names;
    for (const FiredEvent& e : fired) names.push_back(e.function);
    return names;
  }

  // Declared before the runtime, so it is built first and destroyed last and catches whatever the
  // runtime logs in between.
  test::LogCapture log;
  AnimatorRuntime anim;
  Pose pose;
  std::vector<FiredEvent> fired;
};

TEST_F(AnimatorTest, PlayTakesEffectAtTheNextUpdate) {
  step(0.1f);
  anim.play("Hit");
  // Reading right after play still gives the state that was playing, and its length.
  EXPECT_TRUE(anim.currentState().isName("Idle"));
  EXPECT_FLOAT_EQ(anim.currentState().length, 1.0f);
  // The play is taken up first and the whole step then counts for Hit: 0.5 seconds of a 2 second
  // clip is 0.25.
  step(0.5f);
  AnimatorStateInfo hit = anim.currentState();
  EXPECT_TRUE(hit.isName("Hit"));
  EXPECT_FLOAT_EQ(hit.length, 2.0f);
  EXPECT_NEAR(hit.normalizedTime, 0.25f, 1e-5f);
}

TEST_F(AnimatorTest, PlayWithoutATimeKeepsTheCurrentStateRunningAndWithATimeRestartsIt) {
  anim.play("Shock");
  step(0.5f);
  step(0.5f);
  for (int i = 0; i < 3; ++i) {  // the shock loop asks for its state every frame
    // Both -1 and kKeepTime ask for the state without giving it a time, so neither may restart it.
    anim.play("Shock", i == 0 ? -1.0f : kKeepTime);
    step(0.5f);
  }
  // Five steps of 0.5 make 2.5 seconds over a 2 second clip, which is 1.25. On a looping state the
  // normalized time keeps growing past 1.
  EXPECT_NEAR(anim.currentState().normalizedTime, 1.25f, 1e-5f);
  anim.play("Shock", 0.0f);
  // A step of 0 carries out the request without moving time on, so the restart can be read as
  // exactly 0.
  step(0.0f);
  EXPECT_NEAR(anim.currentState().normalizedTime, 0.0f, 1e-6f);
}

TEST_F(AnimatorTest, TriggerStaysSetUntilATransitionTakesItOrItIsReset) {
  anim.setTrigger("Throw");
  // With Speed at 1 the transition from Walk back to Idle, which needs less than 0.1, does not
  // fire during the wait.
  anim.setFloat("Speed", 1);
  anim.play("Walk");
  for (int i = 0; i < 5; ++i) step(0.1f);  // Walk has no transition on "Throw"
  EXPECT_TRUE(anim.currentState().isName("Walk"));
  EXPECT_TRUE(anim.getTrigger("Throw"));

  // Speed goes back to 0 first, as otherwise the transition from Idle to Walk, listed ahead of the
  // one to Throw, would also hold.
  anim.setFloat("Speed", 0);
  anim.play("Idle");
  // A single step enters Idle and takes its transition to Throw, which has no duration, so Throw
  // is already current afterwards.
  step(0.1f);
  EXPECT_TRUE(anim.currentState().isName("Throw"));
  EXPECT_FALSE(anim.getTrigger("Throw"));  // consumed

  anim.play("Idle");
  anim.setTrigger("Throw");
  // Set and reset before any update, so no transition gets to see the trigger.
  anim.resetTrigger("Throw");
  step(0.1f);
  step(0.1f);
  EXPECT_TRUE(anim.currentState().isName("Idle"));
}

TEST_F(AnimatorTest, ExitTimeOnAStatePlayedOnce) {
  anim.setTrigger("Throw");
  // The empty step takes the trigger and enters Throw at time 0, which leaves the quarter steps
  // below to add up exactly.
  step(0.0f);
  ASSERT_TRUE(anim.currentState().isName("Throw"));
  for (int i = 0; i < 3; ++i) step(0.25f);
  EXPECT_TRUE(anim.currentState().isName("Throw"));
  EXPECT_NEAR(anim.currentState().normalizedTime, 0.75f, 1e-5f);
  // The fourth quarter brings the time to 1, the exit time of Throw.
  step(0.25f);
  EXPECT_TRUE(anim.currentState().isName("Idle"));
}

// On a loop the exit time comes round once per pass, here at 0.5 and 1.5. The transition needs the
// crossing and its condition in the same update; being past the mark when the condition comes true
// is not enough.
TEST_F(AnimatorTest, ExitTimeOnALoopingStateWaitsForTheNextPassWhenConditionsFail) {
  anim.setBool("Sitting", true);
  anim.play("Sit");
  step(0.3f);
  step(0.3f);  // crosses 0.5 while still seated
  anim.setBool("Sitting", false);
  step(0.3f);  // 0.9
  step(0.3f);  // 1.2
  EXPECT_TRUE(anim.currentState().isName("Sit"));
  step(0.4f);  // 1.6 crosses 1.5
  EXPECT_TRUE(anim.currentState().isName("Walk"));
}

TEST_F(AnimatorTest, CrossfadeKeepsTheStateBeingLeftCurrentUntilItEnds) {
  anim.setFloat("Speed", 1);
  // This step starts the fade but does not count towards it, so the next 0.1 of the 0.2 second
  // duration gives a progress of 0.5.
  step(0.05f);
  ASSERT_TRUE(anim.isInTransition());
  EXPECT_TRUE(anim.currentState().isName("Idle"));
  EXPECT_TRUE(anim.nextState().isName("Walk"));

  step(0.1f);
  EXPECT_TRUE(anim.currentState().isName("Idle"));
  EXPECT_NEAR(anim.transitionProgress(), 0.5f, 1e-5f);
  // Halfway between the idle arm at 0 and the walking arm at 30.
  EXPECT_NEAR(armAngle(pose), 15.0f, 0.1f);
  // Only the idle clip moves the head: half way out, it holds half its weight.
  ASSERT_NE(pose.find("Head"), nullptr);
  EXPECT_NEAR(pose.find("Head")->positionWeight, 0.5f, 1e-5f);

  step(0.1f);
  EXPECT_FALSE(anim.isInTransition());
  EXPECT_TRUE(anim.currentState().isName("Walk"));
  EXPECT_TRUE(anim.nextState().name.empty());
  EXPECT_NEAR(armAngle(pose), 30.0f, 0.1f);
  // Walk has no track for the head, so once the fade is over the part leaves the pose altogether.
  EXPECT_EQ(pose.find("Head"), nullptr);
}

TEST_F(AnimatorTest, AnyStateComesFirstAndMayBeKeptFromRestartingItsTarget) {
  anim.setFloat("Speed", 1);
  anim.play("Walk");
  step(0.1f);
  anim.setTrigger("Hurt");  // both Any State -> Hit and Walk -> Throw test it
  // Hit is entered at once and uses up the trigger, so the transition from Walk to Throw finds
  // nothing left to take.
  step(0.1f);
  EXPECT_TRUE(anim.currentState().isName("Hit"));
  EXPECT_FALSE(anim.getTrigger("Hurt"));

  anim.setBool("Dazed", true);
  // The first step enters Shock at time 0 and the other four add 0.8 seconds, which is 0.4 of its
  // 2 second clip. Dazed stays true throughout, so a transition allowed to restart its own target
  // would hold the time near 0.
  for (int i = 0; i < 5; ++i) step(0.2f);
  EXPECT_TRUE(anim.currentState().isName("Shock"));
  EXPECT_NEAR(anim.currentState().normalizedTime, 0.4f, 1e-5f);  // entered once, then ran on
}

// A state, the steps to play it with and the number of events expected over all of them.
struct EventCase {
  const char* what;
  const char* state;
  std::vector<float> steps;  // seconds
  int fires;
};

TEST_F(AnimatorTest, ClipEventsFireOncePerCrossing) {
  // Steps has its event at 0.4 of a 1 second loop. Five steps of 0.3 reach 1.5 and cross 0.4 and
  // 1.4, so it fires twice; a single step of 2.5 crosses 0.4, 1.4 and 2.4 and fires three times.
  // The event of StartEvent is at 0, so it fires on entry and again at 1.0. ThrowHold does not
  // loop and has no way out, so the long last step adds nothing.
  const EventCase cases[] = {
      {"small steps", "Steps", {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, 1},
      {"across the loop wrap", "Steps", {0.3f, 0.3f, 0.3f, 0.3f, 0.3f}, 2},
      {"a long step over the wrap", "Steps", {0.7f, 0.8f}, 2},
      {"one step over several passes", "Steps", {2.5f}, 3},
      {"a hitch is capped", "Steps", {1000.0f}, AnimatorRuntime::kMaxEventRepeats},
      {"at the start and at each wrap", "StartEvent", {0.5f, 0.5f, 0.5f}, 2},
      {"once on a state played once", "ThrowHold", {0.3f, 0.3f, 0.3f, 0.3f, 2.0f}, 1},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one runtime. The reset and the explicit start time keep the time reached in
    // one case out of the next.
    anim.reset();
    anim.play(c.state, 0.0f);
    int fires = 0;
    for (float dt : c.steps) fires += static_cast<int>(step(dt).size());
    EXPECT_EQ(fires, c.fires);
  }
}

TEST_F(AnimatorTest, ClipEventsCarryTheirArgumentAndTheStateBeingFadedInFiresToo) {
  anim.play("Steps");
  step(0.5f);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].state, "Steps");
  // std::get<int> throws if the argument was stored as a float, so this also checks that a whole
  // number stays an int.
  EXPECT_EQ(std::get<int>(fired[0].arg), 3);

  anim.play("Idle");
  anim.setFloat("Speed", 1);
  step(0.01f);  // the crossfade to Walk starts
  // Walk runs from 0 to 0.1 while it fades in and so crosses its event at 0.05. The idle clip has
  // no events, so this is the whole list.
  EXPECT_EQ(step(0.1f), std::vector<std::string>{"FootDown"});
  EXPECT_TRUE(fired[0].fromNextState);
  EXPECT_EQ(fired[0].state, "Walk");
}

TEST_F(AnimatorTest, OverrideTableSwapsTheClipAndKeepsTheStateTime) {
  auto table = std::make_shared<AnimatorOverride>();
  // The table is handed over empty and filled later through the same pointer, so the runtime has
  // to look at it again on each update.
  anim.setOverride(table);
  step(0.5f);
  EXPECT_NEAR(armAngle(pose), 0.0f, 0.1f);

  table->set("crawl_idle1", clipFrom(R"({"name": "carry_idle", "length": 2, "loop": true,
      "tracks": [{"path": "ArmL", "rotation": [[0, [0, 0, 60]]]}]})"));
  // An empty step picks up the new clip. The state keeps its fraction, not its seconds: 0.5 of the
  // 1 second clip becomes 0.5 of the 2 second one.
  step(0.0f);
  EXPECT_EQ(anim.currentState().clip, "carry_idle");
  EXPECT_FLOAT_EQ(anim.currentState().length, 2.0f);
  EXPECT_NEAR(anim.currentState().normalizedTime, 0.5f, 1e-5f);
  EXPECT_NEAR(armAngle(pose), 60.0f, 0.1f);

  // A null clip takes the entry out again, and the state returns to the clip its controller names.
  table->set("crawl_idle1", nullptr);
  step(0.0f);
  EXPECT_EQ(anim.currentState().clip, "crawl_idle1");
  EXPECT_NEAR(armAngle(pose), 0.0f, 0.1f);
}

TEST_F(AnimatorTest, DampedFloatMovesTowardTheTargetWithoutOvershoot) {
  const float dt = 1.0f / 60.0f;
  // Each damped call moves the value part of the way, so it has to be repeated every frame with
  // that frame's time.
  anim.setFloat("Speed", 1.0f, 0.1f, dt);
  float first = anim.getFloat("Speed");
  EXPECT_GT(first, 0.0f);
  EXPECT_LT(first, 0.5f);
  float last = first;
  for (int i = 1; i < 60; ++i) {
    anim.setFloat("Speed", 1.0f, 0.1f, dt);
    float v = anim.getFloat("Speed");
    // The value may neither fall back nor pass the target on its way up.
    EXPECT_GE(v, last);
    EXPECT_LE(v, 1.0f);
    last = v;
  }
  // Sixty calls make one second, ten times the damping time of 0.1, which is ample to come within
  // 0.01 of the target.
  EXPECT_GT(last, 0.99f);
  anim.setFloat("Speed", 0.0f, 0.0f, dt);  // no damping time: at once
  EXPECT_EQ(anim.getFloat("Speed"), 0.0f);
}

TEST_F(AnimatorTest, MissingClipPlaysNothingForOneSecondAndLogsOnce) {
  anim.play("Ghost");
  for (int i = 0; i < 5; ++i) step(0.1f);
  AnimatorStateInfo ghost = anim.currentState();
  EXPECT_TRUE(ghost.isName("Ghost"));
  EXPECT_FLOAT_EQ(ghost.length, 1.0f);
  EXPECT_NEAR(ghost.normalizedTime, 0.5f, 1e-5f);
  EXPECT_TRUE(pose.empty());
  EXPECT_EQ(log.count("not_loaded"), 1u);
}

TEST_F(AnimatorTest, MisuseLogsOnceAndChangesNothing) {
  // Each mistake is made three times, so a count of one in the log shows that repeats are held
  // back.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(anim.getFloat("Sped"), 0.0f);
    anim.setBool("Speed", true);  // wrong type
    anim.play("Nowhere");
  }
  // The bool written to the float parameter must not have changed its value.
  EXPECT_EQ(anim.getFloat("Speed"), 0.0f);
  EXPECT_EQ(log.count("'Sped'"), 1u);
  EXPECT_EQ(log.count("'Speed' is a float"), 1u);
  EXPECT_EQ(log.count("'Nowhere'"), 1u);
  // The unknown state must not be left waiting either: after an update the runtime is still in
  // Idle.
  step(0.1f);
  EXPECT_TRUE(anim.currentState().isName("Idle"));

  AnimatorRuntime empty;  // no controller at all
  empty.play("Idle");
  // The pose still holds the parts from the step above, so finding it empty shows that an update
  // clears it even without a controller.
  empty.update(0.1f, &pose, &fired);
  EXPECT_TRUE(pose.empty());
  EXPECT_TRUE(empty.currentState().name.empty());
}

}  // namespace
}  // namespace engine
