// The shipped controllers: each loads with every clip it names, and its
// transitions follow the parameters the way the game code writes them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/anim_assets.h"
#include "engine/anim/animator_runtime.h"
#include "tests/engine/anim/log_capture.h"

namespace engine::test {
namespace {

// The names a controller file must at least hold. They are looked up one by one, so a state or
// parameter added to a file passes unnoticed, while a renamed or removed one that is listed here
// fails.
struct ShippedController {
  const char* path;
  std::vector<std::string> states;
  std::vector<std::string> parameters;
};

const ShippedController kShipped[] = {
    {"anim/baby/baby.controller.json",
     {"crawl_idle1", "crawl_walk", "crawl_run", "Jump", "Fall", "Land", "Throw"},
     {"Speed", "IsGrounded", "Jump", "Land", "Throw"}},
    {"anim/grandpa/grandpa.controller.json",
     {"Idle", "Walk", "Run", "Sit", "Sitting", "StandUp", "Angry", "Hit", "Shock", "Attack"},
     {"isWalk", "isRun", "Sitting", "Hide", "Walk", "Run", "Sit", "StandUp", "Attack"}},
    {"anim/headphone/headphone.controller.json", {"Idle", "HeadPhone"}, {}},
    {"anim/ui/headphone_ui.controller.json", {"HeadPhoneUIOpen", "HeadPhoneUIClose"}, {}},
    {"anim/chest/chest.controller.json", {"Closed", "Open"}, {"isOpen", "Open"}},
    {"anim/camera/catch_camera.controller.json", {"CatchMove"}, {}},
    {"anim/arrow/arrow.controller.json", {"Bob"}, {}},
};

// The asset cache is emptied on both sides of each test, so an asset loaded by another test cannot
// stand in for a fresh read of the file.
class ShippedAnimTest : public ::testing::Test {
 protected:
  void SetUp() override { clearAnimAssetCache(); }
  void TearDown() override { clearAnimAssetCache(); }

  // A failed load is recorded as a test failure and yields a runtime with no controller, because a
  // fatal ASSERT cannot be used in a function that returns a value. The test then runs on and
  // fails its state checks too.
  AnimatorRuntime runtimeFor(const std::string& path) {
    std::string error;
    auto asset = loadControllerAsset(path, &error);
    EXPECT_TRUE(asset) << error;
    return asset ? AnimatorRuntime(asset->controller, asset->clips) : AnimatorRuntime();
  }
  // Steps `seconds` at 60 frames a second; returns the events that fired.
  static std::vector<FiredEvent> run(AnimatorRuntime& rt, float seconds) {
    std::vector<FiredEvent> all, frame;
    // The small margin absorbs rounding in the summed steps. For 0.5 seconds the loop should make
    // 30 updates; without the margin a sum just short of 0.5 would add a 31st.
    for (float t = 0; t < seconds - 1e-4f; t += 1.0f / 60) {
      rt.update(1.0f / 60, nullptr, &frame);
      // Each update refills `frame` with its own events, so they are collected here before the
      // next update replaces them.
      all.insert(all.end(), frame.begin(), frame.end());
    }
    return all;
  }
  static std::string state(const AnimatorRuntime& rt) { return rt.currentState().name; }

  LogCapture log;
};

TEST_F(ShippedAnimTest, EveryControllerLoadsWithAllItsClips) {
  for (const ShippedController& c : kShipped) {
    SCOPED_TRACE(c.path);
    // Drops what an earlier controller logged, so that a warning is reported under the path that
    // caused it.
    log.lines.clear();
    std::string error;
    auto asset = loadControllerAsset(c.path, &error);
    ASSERT_TRUE(asset) << error;
    // This walks the states found in the file, not the list above, so a state that was never added
    // to the table still has its clip checked.
    for (const AnimatorState& s : asset->controller->states)
      EXPECT_TRUE(asset->clips->find(s.clip)) << "state " << s.name << " names clip " << s.clip;
    AnimatorRuntime rt(asset->controller, asset->clips);
    for (const std::string& s : c.states) EXPECT_TRUE(rt.hasState(s)) << s;
    for (const std::string& p : c.parameters) EXPECT_TRUE(rt.hasParameter(p)) << p;
    // Half a second of play with untouched parameters brings out warnings that loading alone would
    // not raise, since some faults are logged while a state plays.
    run(rt, 0.5f);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  }
}

TEST_F(ShippedAnimTest, BabyCrawlsJumpsAndThrowsAtTheReleaseMoment) {
  AnimatorRuntime rt = runtimeFor("anim/baby/baby.controller.json");
  EXPECT_EQ(state(rt), "crawl_idle1");
  rt.setFloat("Speed", 1);
  // Half a second gives the crossfade time to end; until then currentState() still names the state
  // being left.
  run(rt, 0.5f);
  EXPECT_EQ(state(rt), "crawl_walk");
  rt.setFloat("Speed", 0);
  run(rt, 0.5f);
  EXPECT_EQ(state(rt), "crawl_idle1");

  rt.setTrigger("Throw");
  // One frame is enough to take the trigger and start the fade, so Throw is seen here as the next
  // state. The release time below is counted from the end of this frame.
  rt.update(1.0f / 60, nullptr, nullptr);
  ASSERT_TRUE(rt.isInTransition());
  EXPECT_EQ(rt.nextState().name, "Throw");
  float elapsed = 0;
  float releasedAt = -1;
  std::vector<FiredEvent> frame;
  // Stops at the first ThrowObject event or after 120 frames, which is 2 seconds. Without an event
  // releasedAt stays -1 and the check below fails.
  for (int i = 0; i < 120 && releasedAt < 0; ++i) {
    rt.update(1.0f / 60, nullptr, &frame);
    elapsed += 1.0f / 60;
    for (const FiredEvent& e : frame)
      if (e.function == "ThrowObject") releasedAt = elapsed;
  }
  // The tolerance of 0.02 is a little over one frame (1/60 is about 0.0167), so the event may land
  // one frame early or late.
  EXPECT_NEAR(releasedAt, 0.35f, 0.02f);
  run(rt, 1.0f);
  EXPECT_EQ(state(rt), "crawl_idle1");

  rt.setBool("IsGrounded", false);
  // The bool and the trigger are both written before the next update, so the transitions see them
  // together.
  rt.setTrigger("Jump");
  run(rt, 0.2f);
  EXPECT_EQ(state(rt), "Jump");
  // Nothing is written here: Jump has to pass into Fall by itself while IsGrounded is false.
  run(rt, 0.5f);
  EXPECT_EQ(state(rt), "Fall");
  rt.setBool("IsGrounded", true);
  rt.setTrigger("Land");
  run(rt, 0.1f);
  EXPECT_EQ(state(rt), "Land");
  run(rt, 0.6f);
  EXPECT_EQ(state(rt), "crawl_idle1");
  // A trigger still set at this point could start a second landing later on.
  EXPECT_FALSE(rt.getTrigger("Land"));
}

TEST_F(ShippedAnimTest, GrandPaFollowsHisParameters) {
  AnimatorRuntime rt = runtimeFor("anim/grandpa/grandpa.controller.json");
  EXPECT_EQ(state(rt), "Idle");
  rt.setBool("isWalk", true);
  rt.setTrigger("Walk");
  run(rt, 0.5f);
  EXPECT_EQ(state(rt), "Walk");

  // Arrival at the seat: the walk ends and he sits for a while.
  rt.setBool("isWalk", false);
  rt.setBool("Sitting", true);
  rt.setTrigger("Sit");
  run(rt, 0.5f);
  EXPECT_EQ(state(rt), "Sit");
  // No parameter changes between these runs, so Sit must move on to Sitting once it has played.
  run(rt, 1.2f);
  EXPECT_EQ(state(rt), "Sitting");
  // Three more seconds show that the seated state holds for as long as the bool stays true.
  run(rt, 3.0f);
  EXPECT_EQ(state(rt), "Sitting");
  rt.setBool("Sitting", false);
  rt.setTrigger("StandUp");
  run(rt, 0.5f);
  EXPECT_EQ(state(rt), "StandUp");
  run(rt, 1.2f);
  EXPECT_EQ(state(rt), "Idle");

  // Anger, played directly, then the chase.
  rt.play("Angry");
  run(rt, 0.5f);
  EXPECT_EQ(state(rt), "Angry");
  rt.setBool("isRun", true);
  rt.setTrigger("Run");
  run(rt, 0.5f);
  EXPECT_EQ(state(rt), "Run");
  rt.setTrigger("Attack");
  run(rt, 0.5f);
  EXPECT_EQ(state(rt), "Attack");
  // Attack must not fall back to another state while isRun is still true.
  run(rt, 3.0f);
  EXPECT_EQ(state(rt), "Attack");

  // A flinch and an anger that end without a chase go back to Idle.
  rt.setBool("isRun", false);
  // play() enters each state directly, and no parameter is written afterwards. Both passes share
  // one runtime, so the second starts from the Idle that the first came back to.
  for (const char* s : {"Hit", "Angry"}) {
    SCOPED_TRACE(s);
    rt.play(s);
    run(rt, 2.0f);
    EXPECT_EQ(state(rt), "Idle");
  }
}

TEST_F(ShippedAnimTest, ChestOpensOnItsTriggerAndStaysOpen) {
  AnimatorRuntime rt = runtimeFor("anim/chest/chest.controller.json");
  // A second without input shows that the chest does not open by itself.
  run(rt, 1.0f);
  EXPECT_EQ(state(rt), "Closed");
  rt.setBool("isOpen", true);
  rt.setTrigger("Open");
  // The run is long enough to show that Open is kept after the trigger has been used up.
  run(rt, 3.0f);
  EXPECT_EQ(state(rt), "Open");
  EXPECT_FALSE(rt.getTrigger("Open"));
}

}  // namespace
}  // namespace engine::test
