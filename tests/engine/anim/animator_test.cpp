/*
 * Drives an Animator through world ticks and reads the results off a small rig: part poses, state
 * info, handler calls, trace events and log lines. Each fixture test writes its controller and
 * clip JSON into a temporary folder, builds a rig, names the controller on an Animator and
 * advances time in 0.1 s frames, so expected angles follow from elapsed time. Changes such as Play
 * or SetTrigger are made between frames and show after the next tick. Two further tests exercise
 * ClipLibrary without a world, and the last ones load scene JSON and check the error text for
 * faulty fields.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animation_system.h"
#include "engine/anim/animator_runtime.h"
#include "engine/core/registry.h"
#include "engine/data/scene_loader.h"
#include "tests/engine/anim/anim_world_fixture.h"

namespace engine::test {
namespace {

// Receives the clip events of the test clips.
class EventCatcher : public Behaviour {
 public:
  // Call records, one per handler shape: no argument, a string argument and a bool argument.
  int throws = 0;
  std::vector<std::string> said;
  bool flag = false;
  // When set, ThrowObject deactivates its own object while the clip's events are still being
  // delivered.
  bool hideOnThrow = false;
  void ThrowObject() {
    ++throws;
    if (hideOnThrow) gameObject()->SetActive(false);
  }
  void Say(const std::string& what) { said.push_back(what); }
  void SetFlag(bool on) { flag = on; }
};

// A component with the clip-typed fields scene files can hold.
class ClipHolder : public Component {
 public:
  // One field for each shape the scene tests write: a single clip, an array of clips and an
  // override table.
  ClipRef clip;
  std::vector<ClipRef> clips;
  OverrideRef table;
};

// Idle turns the arm about Z from 0 to 90 degrees over 1 s and tilts the body;
// Wave holds the arm up at -30 degrees and lifts it to y = 2; Throw fires its
// events halfway; Chatter calls a handler nobody has, five times a second.
const char* kController = R"({
  "parameters": {"Speed": {"float": 0}, "Throw": "trigger"},
  "defaultState": "Idle",
  "states": [{"name": "Idle", "clip": "idle"}, {"name": "Wave", "clip": "wave"},
             {"name": "Throw", "clip": "throw"}, {"name": "Chatter", "clip": "chatter"}],
  "transitions": [{"from": "Any State", "to": "Throw", "conditions": [["Throw"]], "duration": 0,
                   "canTransitionToSelf": false},
                  {"from": "Throw", "to": "Idle", "exitTime": 1, "duration": 0}]
})";
// The arm turns at 90 degrees a second, so tests read elapsed time from its angle: 0.5 s gives 45
// and 0.7 s gives 63. The body's two keys are equal, which holds its tilt at 10 degrees
// throughout.
const char* kIdle = R"({"name": "idle", "length": 1, "loop": true, "tracks": [
  {"path": "Body", "rotation": [[0, [0, 0, 10]], [1, [0, 0, 10]]]},
  {"path": "Body/ArmL", "rotation": [[0, [0, 0, 0]], [1, [0, 0, 90]]]}]})";
// One key per channel makes the pose the same at every moment, so a test can recognise this clip
// by -30 degrees whatever the time.
const char* kWave = R"({"name": "wave", "length": 1, "loop": true, "tracks": [
  {"path": "Body/ArmL", "position": [[0, [0, 2, 0]]], "rotation": [[0, [0, 0, -30]]]}]})";
// It does not loop, and the controller leaves its state at exitTime 1, that is after 0.5 s. All
// three events share the time 0.25 and ThrowObject is listed first; the test of a handler that
// hides its object relies on that order.
const char* kThrow = R"({"name": "throw", "length": 0.5, "tracks": [
  {"path": "Body/ArmL", "rotation": [[0, [0, 0, 0]], [0.5, [0, 0, 60]]]}],
  "events": [{"time": 0.25, "function": "ThrowObject"}, {"time": 0.25, "function": "Say", "arg": "hi"},
             {"time": 0.25, "function": "SetFlag", "arg": true}]})";
// The scale track keeps the body at its normal size; the clip exists for its event, whose function
// name no component registers.
const char* kChatter = R"({"name": "chatter", "length": 0.2, "loop": true,
  "tracks": [{"path": "Body", "scale": [[0, [1, 1, 1]]]}], "events": [{"time": 0.1, "function": "Nobody"}]})";

// Adds the two test components and the clip files to the world fixture. A test can point
// controllerPath at another file before calling animate() to use a different controller.
class AnimatorTest : public AnimWorldTest {
 protected:
  void SetUp() override {
    // Must come first: it creates the dir_ that write() uses and resets the world before the test
    // types are registered.
    AnimWorldTest::SetUp();
    // These strings are the link to the JSON: clip events name the handlers, and scene files name
    // the component types and fields.
    registry()
        .add<EventCatcher>("AnimTestCatcher")
        .handler("ThrowObject", &EventCatcher::ThrowObject)
        .handler("Say", &EventCatcher::Say)
        .handler("SetFlag", &EventCatcher::SetFlag);
    registry()
        .add<ClipHolder>("AnimTestClipHolder")
        .field("clip", &ClipHolder::clip)
        .field("clips", &ClipHolder::clips)
        .field("table", &ClipHolder::table);
    // The controller names its clips without a folder or extension, so the clip files are written
    // beside it under matching names.
    controllerPath = write("anim/test/test.controller.json", kController);
    write("anim/test/idle.json", kIdle);
    wavePath = write("anim/test/wave.json", kWave);
    write("anim/test/throw.json", kThrow);
    write("anim/test/chatter.json", kChatter);
  }

  // The rig with an Animator (added before its controller is named, as code does) and a catcher.
  Animator* animate(const Rig& rig) {
    // The catcher goes on the same object as the Animator, because clip events are delivered to
    // handlers there.
    auto* a = rig.root->AddComponent<Animator>();
    a->controller = controllerPath;
    rig.root->AddComponent<EventCatcher>();
    return a;
  }

  // Absolute paths. wavePath is kept as well because some tests load that clip directly, outside
  // the controller.
  std::string controllerPath, wavePath;
  // gtest builds a new fixture for each test, so counts start from nothing; a test that loops over
  // cases has to clear the lines itself.
  LogCapture log;
};

// Covers three kinds of part: one with a keyed rotation, one channel left unkeyed, and a hat that
// no track names.
TEST_F(AnimatorTest, PoseReachesThePartsOverTheirRestPose) {
  Rig rig = makeRig();
  Transform* hat = GameObject::Create("Hat", rig.body)->transform();
  hat->localPosition = {0, 0.3f, 0};
  animate(rig);
  frames(5);  // 0.5 s into Idle
  EXPECT_NEAR(zAngle(rig.arm->localRotation), 45, 0.5);
  EXPECT_NEAR(zAngle(rig.body->localRotation), 10, 0.01);
  // Channels a clip does not key keep the rest pose; parts no clip names are left alone.
  EXPECT_EQ(rig.body->localPosition, (Vec3{0, 0.5f, 0}));
  // Exact comparison is intended: an unkeyed channel must come back as the very rest value, not as
  // a blend near it.
  EXPECT_EQ(rig.arm->localPosition, (Vec3{0.2f, 0, 0}));
  EXPECT_EQ(hat->localPosition, (Vec3{0, 0.3f, 0}));
  // The message after << is evaluated when the check fails, which is when lines has a front
  // element.
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(AnimatorTest, PlayTakesEffectAtTheNextTick) {
  Rig rig = makeRig();
  Animator* a = animate(rig);
  frames(1);
  a->Play("Wave");
  // Still Idle, since Play only records the request until a tick handles it.
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo().IsName("Idle"));
  frames(1);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo().IsName("Wave"));
  EXPECT_EQ(rig.arm->localPosition, (Vec3{0, 2, 0}));
  EXPECT_NEAR(zAngle(rig.arm->localRotation), -30, 0.01);
}

TEST_F(AnimatorTest, ClipEventsCallTheHandlersOfTheObject) {
  Rig rig = makeRig();
  Animator* a = animate(rig);
  auto* catcher = rig.root->GetComponent<EventCatcher>();
  // The trigger feeds the Any State transition to Throw, whose duration is 0, so there is no blend
  // to wait out.
  a->SetTrigger("Throw");
  frames(1);  // the trigger is taken at the end of this update
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo().IsName("Throw"));
  // Throw starts at time 0 at the end of frame 1, so frames 2 and 3 bring it to 0.2 s, short of
  // the events at 0.25 s.
  frames(2);  // 0.2 s into the throw
  EXPECT_EQ(catcher->throws, 0);
  frames(1);  // crosses 0.25 s
  EXPECT_EQ(catcher->throws, 1);
  EXPECT_EQ(catcher->said, std::vector<std::string>{"hi"});
  EXPECT_TRUE(catcher->flag);
  // Runs past the end at 0.5 s. The count must stay at 1, as a clip that does not loop passes its
  // event once, and the exit transition must return to Idle.
  frames(5);
  EXPECT_EQ(catcher->throws, 1);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo().IsName("Idle"));

  // Exactly one match is required, which also guarantees that the loop below checks something.
  ASSERT_EQ(traced("anim_event", "ThrowObject"), 1u);
  for (const TraceEvent& e : Trace::captured()) {
    if (e.type != "anim_event" || e.str("function") != "ThrowObject") continue;
    EXPECT_EQ(e.str("object"), "Baby");
    EXPECT_EQ(e.str("state"), "Throw");
    // One frame to enter Throw and three to reach 0.3 s, so the event belongs to frame 4.
    EXPECT_EQ(e.frame, 4);
    // The trace also records whether a handler took the event, stored as a bool; the type is
    // checked before std::get, which throws on a mismatch.
    const TraceValue* received = e.get("received");
    ASSERT_TRUE(received && std::holds_alternative<bool>(*received));
    EXPECT_TRUE(std::get<bool>(*received));
  }
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(AnimatorTest, AnEventNobodyHandlesIsTracedEachTimeAndLoggedOnce) {
  Rig rig = makeRig();
  Animator* a = animate(rig);
  a->Play("Chatter");
  frames(10);  // 1 s: five passes of the 0.2 s clip
  EXPECT_EQ(log.count("'Nobody'"), 1u);
  // The event falls at 0.1 s of each 0.2 s pass, five times in 1 s. The bound of 4 allows for one
  // falling outside the ten frames.
  EXPECT_GE(traced("anim_event", "Nobody"), 4u);
}

// Two animators are used so that the test also shows the second one keeps running after the first
// leaves in mid-delivery.
TEST_F(AnimatorTest, AHandlerThatHidesItsObjectStopsTheRestOfTheWalkSafely) {
  Rig rig = makeRig();
  Animator* a = animate(rig);
  rig.root->GetComponent<EventCatcher>()->hideOnThrow = true;
  Rig other = makeRig("Other");
  Animator* b = animate(other);
  a->SetTrigger("Throw");
  // Same timing as in the event test: the handler runs in frame 4.
  frames(4);
  EXPECT_FALSE(rig.root->activeSelf());
  // The hidden object's later events that frame (Say, SetFlag) are not delivered.
  EXPECT_TRUE(rig.root->GetComponent<EventCatcher>()->said.empty());
  // Two animators were made; the hidden one no longer counts.
  EXPECT_EQ(AnimationSystem::get().animatorCount(), 1u);
  float before = b->GetCurrentAnimatorStateInfo().normalizedTime;
  frames(2);
  EXPECT_GT(b->GetCurrentAnimatorStateInfo().normalizedTime, before);
  Destroy(other.root);
  frames(1);
  EXPECT_EQ(AnimationSystem::get().animatorCount(), 0u);
}

TEST_F(AnimatorTest, OverrideTableSwapsClipsAtRunTime) {
  Rig rig = makeRig();
  Animator* a = animate(rig);
  auto table = std::make_shared<AnimatorOverrideController>();
  // Installed while still empty, so Idle plays its own clip until an entry is set.
  a->setOverrideController(table);
  frames(5);
  EXPECT_NEAR(zAngle(rig.arm->localRotation), 45, 0.5);

  std::string error;
  ClipRef wave = loadClipAsset(wavePath, &error);
  ASSERT_TRUE(wave) << error;
  // The animator is not told of the change. The next frame must pick it up while the state stays
  // Idle and its time runs on.
  table->set("idle", wave);  // the switcher changes the installed table
  EXPECT_EQ(table->get("idle"), wave);
  frames(1);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo().IsName("Idle"));
  EXPECT_NEAR(zAngle(rig.arm->localRotation), -30, 0.01);

  // A null clip removes the override. Time went on meanwhile: 0.5 + 0.1 + 0.1 = 0.7 s, and 0.7 x
  // 90 = 63 degrees.
  table->set("idle", nullptr);
  frames(1);  // 0.7 s into Idle's own clip again
  EXPECT_NEAR(zAngle(rig.arm->localRotation), 63, 0.5);

  // A table whose bookkeeping is replaced wholesale is picked up as well.
  table->table = std::make_shared<AnimatorOverride>();
  // The entry goes into a new inner object, so a check that merely compares the old object's
  // contents would miss it.
  table->set("idle", wave);
  frames(1);
  EXPECT_NEAR(zAngle(rig.arm->localRotation), -30, 0.01);
}

// One row of the time test; expected is 5 x 0.1 x speed x timeScale, as Idle is 1 s long. Double
// speed gives 1.0 rather than 0, because normalised time does not wrap when the clip loops.
struct TimeCase {
  const char* what;
  float speed;
  float timeScale;
  float expected;  // normalised time of Idle after 5 frames of 0.1 s
};

TEST_F(AnimatorTest, SpeedAndTimeScaleScaleAnimationTime) {
  const TimeCase cases[] = {
      {"normal", 1, 1, 0.5f},
      {"double speed", 2, 1, 1.0f},
      {"time scale 0 freezes", 1, 0, 0.0f},
      {"half time scale", 1, 0.5f, 0.25f},
      {"speed 0 holds", 0, 1, 0.0f},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh rig; leftovers from the previous case would also be found and
    // ticked.
    World::get().reset();
    Rig rig = makeRig();
    Animator* a = animate(rig);
    a->speed = c.speed;
    // This tick advances no time but applies Idle's first pose, so armBefore is an animated pose
    // and the frozen cases can demand exact equality.
    frames(1, 0);  // bind the rest pose at time 0
    Quat armBefore = rig.arm->localRotation;
    Time::timeScale = c.timeScale;
    frames(5);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo().normalizedTime, c.expected, 1e-4);
    if (c.expected == 0) {
      EXPECT_EQ(rig.arm->localRotation, armBefore);
    }
    // The time scale is global and the fixture's SetUp does not restore it, so it must be put back
    // before the next case or test.
    Time::timeScale = 1;
  }
}

TEST_F(AnimatorTest, ADisabledAnimatorHoldsAndStartsOverWhenEnabled) {
  Rig rig = makeRig();
  Animator* a = animate(rig);
  frames(3);
  a->setEnabled(false);
  frames(3);
  // The time is the 0.3 s reached before disabling; the three disabled frames add nothing.
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo().normalizedTime, 0.3f, 1e-4);
  a->setEnabled(true);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo().normalizedTime, 0, 1e-6);
  frames(1);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo().normalizedTime, 0.1f, 1e-4);

  // With this flag the same off and on sequence keeps the 0.1 reached above instead of returning
  // to 0.
  a->keepStateOnDisable = true;
  a->setEnabled(false);
  a->setEnabled(true);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo().normalizedTime, 0.1f, 1e-4);
}

TEST_F(AnimatorTest, AnimatorsShareLoadedControllers) {
  Rig one = makeRig("One"), two = makeRig("Two");
  Animator* a = animate(one);
  Animator* b = animate(two);
  // No tick has run, so asking is enough to have the controller loaded. The assertion stops the
  // test before runtime() is dereferenced without one.
  ASSERT_TRUE(a->hasController());
  EXPECT_EQ(a->runtime()->controller(), b->runtime()->controller());
  // A copy runs a state machine of its own.
  GameObject* copy = Instantiate(one.root);
  auto* c = copy->GetComponent<Animator>();
  a->Play("Wave");
  frames(1);
  EXPECT_TRUE(c->GetCurrentAnimatorStateInfo().IsName("Idle"));
  EXPECT_EQ(c->runtime()->controller(), a->runtime()->controller());
}

// One faulty controller and a piece of the log text it must produce, such as the JSON pointer of
// the offending key.
struct BadControllerCase {
  const char* what;
  const char* file;  // "" for a file that does not exist
  const char* expected;
};

TEST_F(AnimatorTest, ABadControllerIsLoggedOnceAndTheAnimatorStaysStill) {
  const BadControllerCase cases[] = {
      {"missing file", "", "cannot read the controller file"},
      {"not JSON", "{\"states\": [", "bad.controller.json"},
      {"unknown key", R"({"states": [{"name": "Idle"}], "stats": 1})", "/stats"},
      {"clips map of the wrong type", R"({"clips": [1], "states": [{"name": "Idle"}]})", "/clips"},
  };
  for (const BadControllerCase& c : cases) {
    SCOPED_TRACE(c.what);
    World::get().reset();
    // Every case counts its own lines, so those of the previous case must go first.
    log.lines.clear();
    std::string path = (dir_ / "bad.controller.json").string();
    // All cases share one path; removing the file keeps the first case truly without one, as an
    // empty text skips the write.
    std::filesystem::remove(path);
    if (*c.file) write("bad.controller.json", c.file);
    Rig rig = makeRig();
    auto* a = rig.root->AddComponent<Animator>();
    a->controller = path;
    // Several frames, to show that the failure is not logged again on each tick.
    frames(3);
    EXPECT_FALSE(a->hasController());
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo().name, "");
    EXPECT_EQ(log.count(c.expected), 1u) << (log.lines.empty() ? "no log line" : log.lines.front());
    EXPECT_EQ(zAngle(rig.arm->localRotation), 0);
  }
}

TEST_F(AnimatorTest, AMissingClipIsLoggedAndItsStatePlaysNothing) {
  // Written into the same folder as the standard clips, so that "idle" still resolves; animate()
  // then reads the reassigned path.
  controllerPath =
      write("anim/test/ghost.controller.json",
            R"({"states": [{"name": "Idle", "clip": "idle"}, {"name": "Ghost", "clip": "missing"}]})");
  Rig rig = makeRig();
  Animator* a = animate(rig);
  EXPECT_TRUE(a->hasController());
  // Reported before any tick: an absent file is noticed when the controller loads, while a file
  // with broken contents is noticed on first play, as the next test shows.
  EXPECT_EQ(log.count("'missing'"), 1u);
  EXPECT_EQ(log.count("missing.json"), 1u);
  a->Play("Ghost");
  frames(3);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo().IsName("Ghost"));
}

// Clip files are parsed when a state first plays them: a broken one is
// reported then, once, and a renamed one is filed under the controller's name.
TEST_F(AnimatorTest, ABrokenClipFileIsReportedWhenItsStateFirstPlays) {
  write("anim/test/broken.json", "{\"name\": \"broken\", \"length\": ");
  write("anim/test/other.json", R"({"name": "elsewhere", "length": 0.5, "tracks": []})");
  controllerPath = write("anim/test/lazy.controller.json", R"({"states": [{"name": "Idle", "clip": "idle"},
    {"name": "Broken", "clip": "broken"}, {"name": "Other", "clip": "other"}]})");
  // World::notifySceneLoaded is not called here, so clips are not read ahead and the moment of the
  // first read can be observed.
  Rig rig = makeRig();
  Animator* a = animate(rig);
  frames(2);
  EXPECT_TRUE(a->hasController());
  EXPECT_EQ(log.count("broken.json"), 0u) << "not read before it plays";
  EXPECT_EQ(log.count("names its clip"), 0u);
  a->Play("Broken");
  frames(3);
  // A state whose clip failed is still entered; it just has nothing to play.
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo().IsName("Broken"));
  EXPECT_EQ(log.count("clip 'broken' could not be loaded"), 1u);
  a->Play("Other");
  frames(3);
  EXPECT_EQ(log.count("names its clip 'elsewhere'"), 1u);
  // The length comes from other.json, so the clip is used despite the differing name inside it.
  EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo().length, 0.5f);
  a->Play("Broken");
  frames(3);
  EXPECT_EQ(log.count("clip 'broken' could not be loaded"), 1u) << "a failed read is not retried";
}

TEST(ClipLibrary, ADeferredClipIsLoadedOnceOnFirstLookupAndReplacesLikeAnAdd) {
  ClipLibrary lib;
  int loads = 0;
  lib.addDeferred("walk", [&loads] {
    ++loads;
    auto c = std::make_shared<AnimationClip>();
    c->name = "walk";
    return std::shared_ptr<const AnimationClip>(c);
  });
  lib.addDeferred("gone", [&loads] {
    ++loads;
    return std::shared_ptr<const AnimationClip>();
  });
  // Deferred entries count toward the size before they are loaded.
  EXPECT_EQ(lib.size(), 2u);
  EXPECT_EQ(loads, 0);
  auto walk = lib.find("walk");
  ASSERT_TRUE(walk);
  EXPECT_EQ(lib.find("walk"), walk);
  EXPECT_EQ(loads, 1);
  // A loader that returns null runs once; the second lookup must not call it again, so loads ends
  // at 2. The failed entry also drops out of the size.
  EXPECT_FALSE(lib.find("gone"));
  EXPECT_FALSE(lib.find("gone"));
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(lib.size(), 1u);

  AnimationClip run;
  run.name = "walk";
  run.length = 2;
  // This loader yields null, so if it survived the add below, the lookup would come back empty.
  lib.addDeferred("walk", [] { return std::shared_ptr<const AnimationClip>(); });
  lib.add(run);
  ASSERT_TRUE(lib.find("walk"));
  EXPECT_EQ(lib.find("walk")->length, 2) << "an add replaces a deferred clip of that name";
}

TEST(ClipLibrary, DeferredClipsCanBeReadOneACallAheadOfUse) {
  ClipLibrary lib;
  int loads = 0;
  // The loaders run after their iteration has ended, so each carries its own copy of the name,
  // while the counter is shared by reference.
  for (const char* name : {"walk", "run"})
    lib.addDeferred(name, [&loads, n = std::string(name)] {
      ++loads;
      auto c = std::make_shared<AnimationClip>();
      c->name = n;
      return std::shared_ptr<const AnimationClip>(c);
    });
  // Each call reads one clip and returns true; once nothing is pending it returns false and reads
  // nothing.
  EXPECT_TRUE(lib.loadNextPending());
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(lib.loadNextPending());
  EXPECT_FALSE(lib.loadNextPending());
  EXPECT_EQ(loads, 2);
  ASSERT_TRUE(lib.find("walk"));
  ASSERT_TRUE(lib.find("run"));
  EXPECT_EQ(loads, 2) << "read once, ahead of the lookups";
  int seen = 0;
  lib.forEachLoaded([&seen](const AnimationClip&) { ++seen; });
  EXPECT_EQ(seen, 2);
}

// The frame that first plays a state must not read its clip: a scene's
// Animators, hidden ones too, read theirs in the frames after the load.
TEST_F(AnimatorTest, ALoadedSceneReadsItsAnimatorsClipsAfterItsFirstFrame) {
  // The object is hidden from the start, so any reading must come from the preparation after the
  // scene load and not from playing a state.
  Rig rig = makeRig();
  rig.root->SetActive(false);
  animate(rig);
  World::get().notifySceneLoaded();
  frames(1);
  EXPECT_EQ(AnimationSystem::get().preparing(), 1u) << "the first frame does only what it needs";
  // More frames than the controller's four clips, leaving time to read them one after another.
  frames(10);
  EXPECT_EQ(AnimationSystem::get().preparing(), 0u);
  // With the files gone, a later read would fail and log a line, so the poses below can come only
  // from clips already in memory.
  for (const char* clip : {"idle", "wave", "throw", "chatter"})
    std::filesystem::remove(dir_ / "anim/test" / (std::string(clip) + ".json"));
  rig.root->SetActive(true);
  Animator* a = rig.root->GetComponent<Animator>();
  frames(5);  // 0.5 s into Idle, from the clip read ahead
  EXPECT_NEAR(zAngle(rig.arm->localRotation), 45, 0.5);
  a->Play("Wave");
  frames(2);
  EXPECT_EQ(rig.arm->localPosition, (Vec3{0, 2, 0}));
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(AnimatorTest, ATrackForAPartThatIsNotThereIsLoggedOnceAndRetried) {
  GameObject* root = GameObject::Create("Baby");
  GameObject* body = GameObject::Create("Body", root->transform());
  auto* a = root->AddComponent<Animator>();
  a->controller = controllerPath;
  frames(3);
  EXPECT_EQ(log.count("'Body/ArmL'"), 1u);
  // The part appears later (a rig built after the animator) and is bound then.
  Transform* arm = GameObject::Create("ArmL", body->transform())->transform();
  // The clock ran while the part was absent: 3 + 2 frames make 0.5 s, and the arm joins at 45
  // degrees, not at 0.
  frames(2);  // 0.5 s
  EXPECT_NEAR(zAngle(arm->localRotation), 45, 0.5);
  // A part that is destroyed and rebuilt is found again.
  Destroy(arm->gameObject());
  // A frame without the part lies between the two arms, so the animator has to drop the old one
  // before finding the new. The rebuilt arm is posed at 0.7 s, hence 63 degrees.
  frames(1);
  Transform* again = GameObject::Create("ArmL", body->transform())->transform();
  frames(1);
  EXPECT_NEAR(zAngle(again->localRotation), 63, 0.5);
  EXPECT_EQ(log.count("'Body/ArmL'"), 1u);
}

TEST_F(AnimatorTest, RigWeightBlendsThePartTowardItsTarget) {
  Rig rig = makeRig();
  animate(rig);
  Transform* hand = GameObject::Create("Hand", rig.body)->transform();  // no clip moves it
  hand->localPosition = {1, 0, 0};
  GameObject* goal = GameObject::Create("Goal");
  goal->transform()->localPosition = {3, 1, 2};
  goal->transform()->localRotation = Quat::euler(0, 90, 0);
  auto* rigWeight = hand->gameObject()->AddComponent<RigWeight>();
  rigWeight->target = goal->transform();

  rigWeight->weight = 1;
  frames(1);
  EXPECT_LT(distance(hand->position(), goal->transform()->position()), 1e-4f);
  EXPECT_LT(angle(hand->rotation(), goal->transform()->rotation()), 0.01f);

  // Half weight, held over frames, stays halfway: it does not creep onto the target.
  rigWeight->weight = 0.5f;
  frames(1);
  // If each frame blended from the previous result, the remaining distance would halve every time;
  // four more frames would leave a sixteenth of it.
  Vec3 half = hand->position();
  frames(4);
  EXPECT_LT(distance(hand->position(), half), 1e-4f);
  // The rest point is taken through the body, which Idle tilts by 10 degrees: about (0.98, 0.67,
  // 0). Halfway to the goal at (3, 1, 2) is about (1.99, 0.84, 1).
  Vec3 rest = rig.body->TransformPoint({1, 0, 0});
  EXPECT_LT(distance(half, lerp(rest, goal->transform()->position(), 0.5f)), 1e-3f);

  // Weight 0 gives the part back its own pose.
  rigWeight->weight = 0;
  frames(1);
  EXPECT_LT(distance(hand->localPosition, Vec3{1, 0, 0}), 1e-5f);

  // An animated part is put on the target after the animation each frame.
  auto* armRig = rig.arm->gameObject()->AddComponent<RigWeight>();
  armRig->target = goal->transform();
  armRig->weight = 1;
  // Only the position is tied to the target. Two frames show that the placement is repeated after
  // the clip has posed the arm again.
  armRig->rotation = false;
  frames(2);
  EXPECT_LT(distance(rig.arm->position(), goal->transform()->position()), 1e-4f);
}

TEST_F(AnimatorTest, SceneFilesHoldClipsAndOverrideTables) {
  // The paths are spliced into the JSON as they are, so the raw strings end and reopen around each
  // one.
  std::string idle = (dir_ / "anim/test/idle.json").string();
  std::string scene = R"({"objects": [{"name": "Baby", "components": [
      {"type": "Animator", "controller": ")" +
                      controllerPath + R"(", "speed": 2},
      {"type": "AnimTestClipHolder", "clip": ")" +
                      wavePath + R"(", "clips": [")" + idle + R"(", null],
       "table": {"clips": {"idle": ")" +
                      wavePath + R"("}}}]}]})";
  std::vector<data::LoadError> errors;
  auto prepared = data::prepareSceneText(scene, "anim.json", &errors);
  ASSERT_TRUE(prepared) << errors.front().text();
  // Preparing only checks and reads the text; the objects exist after build().
  prepared.build();
  GameObject* baby = GameObject::Find("Baby");
  ASSERT_TRUE(baby);
  auto* holder = baby->GetComponent<ClipHolder>();
  ASSERT_TRUE(holder->clip);
  EXPECT_EQ(holder->clip->name, "wave");
  ASSERT_EQ(holder->clips.size(), 2u);
  EXPECT_EQ(holder->clips[0]->name, "idle");
  // A null entry is allowed in a clip array and keeps its place; in an override table it is a
  // fault, as the next test shows.
  EXPECT_FALSE(holder->clips[1]);
  ASSERT_TRUE(holder->table);
  EXPECT_EQ(holder->table->get("idle"), holder->clip);  // one clip file, one shared clip
  auto* a = baby->GetComponent<Animator>();
  EXPECT_EQ(a->speed, 2);
  a->setOverrideController(holder->table);
  frames(1);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo().IsName("Idle"));
  // One frame at the speed of 2 from the file gives 0.2. The state is still Idle although the
  // table makes it play the wave clip.
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo().normalizedTime, 0.2f, 1e-4);
}

// One faulty field, spliced into an otherwise valid scene, and the start of the fault text it must
// give.
struct FieldFaultCase {
  const char* what;
  const char* fields;    // JSON members of the AnimTestClipHolder component
  const char* expected;  // "/pointer: message" (a part of the fault's text)
};

TEST_F(AnimatorTest, ClipFieldFaultsNameTheirPointer) {
  const FieldFaultCase cases[] = {
      {"clip that is not a string", R"("clip": 3)",
       "/objects/0/components/0/clip: expected the path of a clip file"},
      {"missing clip file", R"("clip": "anim/none.json")",
       "/objects/0/components/0/clip: the clip cannot be loaded"},
      {"bad entry of a clip array", R"("clips": [5])", "/objects/0/components/0/clips/0: expected the path"},
      {"clip array that is not an array", R"("clips": "x")",
       "/objects/0/components/0/clips: expected an array"},
      {"override table of the wrong type", R"("table": [])",
       "/objects/0/components/0/table: expected an override"},
      {"unknown key in an override table", R"("table": {"clip": {}})",
       "/objects/0/components/0/table/clip: unknown key"},
      {"missing override clip", R"("table": {"clips": {"idle": "anim/none.json"}})",
       "/objects/0/components/0/table/clips/idle: the clip cannot be loaded"},
      {"override without a clip", R"("table": {"clips": {"idle": null}})",
       "/objects/0/components/0/table/clips/idle: an override needs a clip file"},
  };
  for (const FieldFaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string scene =
        std::string(R"({"objects": [{"name": "A", "components": [{"type": "AnimTestClipHolder", )") +
        c.fields + "}]}]}";
    std::vector<data::LoadError> errors;
    EXPECT_FALSE(data::prepareSceneText(scene, "bad.json", &errors));
    // Guards the front() below; being an ASSERT, it ends the whole test and not just this case.
    ASSERT_FALSE(errors.empty());
    // Looks for a substring of the first error, so wording that follows the expected part can
    // change freely.
    EXPECT_NE(errors.front().text().find(c.expected), std::string::npos) << errors.front().text();
  }
}

}  // namespace
}  // namespace engine::test
