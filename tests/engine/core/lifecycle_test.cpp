// Awake, OnEnable, Start, OnDisable: when each runs and what gets none.

#include <gmock/gmock.h>

#include "tests/engine/core/core_fixture.h"

namespace engine::testing {
namespace {
using ::testing::ElementsAre;

using LifecycleTest = CoreTest;

// Checks the order of lifecycle callbacks when a scene loads, when objects are made, shown or
// hidden, and when components are enabled or disabled. Recorders write each callback into one
// shared log; frames() drives the loop and take() returns the log and empties it, so every check
// sees only what happened since the last take(). Several tests therefore call take() first, just
// to discard the setup's callbacks. Awake and OnEnable come as part of the call that makes or
// shows an object, while Start waits for a frame.
TEST_F(LifecycleTest, SceneLoadAwakesEveryObjectBeforeEnablingAnyAndResolvesReferencesFirst) {
  Ref<Recorder> peerOfB;
  Ref<GameObject> hidden;
  SceneManager::setBuildTable({{0, "Level", "", [&] {
                                  // With false as the third argument a recorder leaves out the
                                  // per-frame callbacks, so the lists below hold lifecycle calls
                                  // only.
                                  Recorder* a = addRecorder(GameObject::Create("A"), "A", false);
                                  addRecorder(GameObject::Create("B"), "B", false, [&](Recorder& r) {
                                    // Reads peerOfB when Awake runs, not when the lambda is made.
                                    // "B.peerReady" thus proves that Awake waited until the whole
                                    // scene function had finished.
                                    r.onAwake = [&](Recorder&) {
                                      record(peerOfB ? "B.peerReady" : "B.peerMissing");
                                    };
                                  });
                                  GameObject* c = GameObject::Create("C");
                                  c->SetActive(false);
                                  addRecorder(c, "C", false);
                                  hidden = c;
                                  peerOfB = a;  // set after B exists, as a file's references are
                                }}});
  ASSERT_TRUE(SceneManager::loadNow(0));
  // C is missing because it was inactive when the load ended.
  EXPECT_THAT(take(), ElementsAre("A.Awake", "B.Awake", "B.peerReady", "A.OnEnable", "B.OnEnable"));

  frames(1);
  EXPECT_THAT(take(), ElementsAre("A.Start", "B.Start"));

  hidden->SetActive(true);  // first shown: both callbacks at once
  EXPECT_THAT(take(), ElementsAre("C.Awake", "C.OnEnable"));
  // Two frames but a single Start: the second frame must not repeat it.
  frames(2);
  EXPECT_THAT(take(), ElementsAre("C.Start"));
}

struct StartCase {
  const char* name;
  float frameSeconds;
  // The complete log of the first frame, in order.
  std::vector<std::string> firstFrame;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartOrderTest : public CoreTest, public ::testing::WithParamInterface<StartCase> {};

// A 0.01 s frame holds no fixed step and a 0.05 s frame holds two, so Start is checked ahead of
// both Update and FixedUpdate.
TEST_P(StartOrderTest, StartRunsOnceBeforeTheFirstFixedUpdateOrUpdate) {
  addRecorder(GameObject::Create("A"), "A");
  take();  // Awake, OnEnable
  frames(1, GetParam().frameSeconds);
  EXPECT_EQ(take(), GetParam().firstFrame);
  frames(5, GetParam().frameSeconds);
  auto later = take();
  // The first frame's list already holds one Start, so none in the next five means it ran exactly
  // once.
  EXPECT_EQ(std::count(later.begin(), later.end(), "A.Start"), 0);
  EXPECT_GT(std::count(later.begin(), later.end(), "A.Update"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    FrameLengths, StartOrderTest,
    ::testing::Values(StartCase{"NoFixedStepInFirstFrame", 0.01f, {"A.Start", "A.Update", "A.LateUpdate"}},
                      StartCase{"TwoFixedStepsInFirstFrame",
                                0.05f,
                                {"A.Start", "A.FixedUpdate", "A.FixedUpdate", "A.Update", "A.LateUpdate"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifecycleTest, ObjectMadeDuringUpdateIsAwakeAtOnceAndStartsNextFrame) {
  addRecorder(GameObject::Create("Spawner"), "S", false, [this](Recorder& r) {
    r.onUpdate = [this](Recorder&) {
      // The frame check keeps the spawner from adding a new object in every Update.
      if (Time::frameCount == 1) addRecorder(GameObject::Create("Spawned"), "N");
    };
  });
  take();
  frames(1, 0.005f);  // short frames: no fixed step in the first two
  EXPECT_THAT(take(), ElementsAre("S.Start", "N.Awake", "N.OnEnable"));  // no Update or LateUpdate yet
  frames(1, 0.005f);
  // Start belongs to the frame after the spawn and still comes ahead of that object's first
  // Update.
  EXPECT_THAT(take(), ElementsAre("N.Start", "N.Update", "N.LateUpdate"));
}

TEST_F(LifecycleTest, ShowingAndHidingCallsOnEnableAndOnDisableOnly) {
  GameObject* parent = GameObject::Create("Parent");
  GameObject* child = GameObject::Create("Child", parent->transform());
  Recorder* p = addRecorder(parent, "P", false);
  addRecorder(child, "C", false);
  frames(1);
  take();

  parent->SetActive(false);  // the child goes with it
  // Callbacks go from parent to child, here and when the parent is shown again.
  EXPECT_THAT(take(), ElementsAre("P.OnDisable", "C.OnDisable"));
  EXPECT_FALSE(child->activeInHierarchy());
  // Hiding the parent leaves the child's own flag set, which is why the child comes back with the
  // parent without a call of its own.
  EXPECT_TRUE(child->activeSelf());
  parent->SetActive(false);  // no change, no call
  EXPECT_TRUE(take().empty());

  parent->SetActive(true);  // no second Awake, no second Start
  EXPECT_THAT(take(), ElementsAre("P.OnEnable", "C.OnEnable"));
  frames(1);
  EXPECT_TRUE(take().empty());

  // Acts on this one component. The object stays active, so the child hears nothing.
  p->setEnabled(false);
  EXPECT_THAT(take(), ElementsAre("P.OnDisable"));
  p->setEnabled(true);
  EXPECT_THAT(take(), ElementsAre("P.OnEnable"));

  // Enabling a component on a hidden object waits until the object is shown.
  parent->SetActive(false);
  p->setEnabled(false);
  // Discards the OnDisable calls from hiding, so that the next check sees only the effect of
  // setEnabled(true).
  take();
  p->setEnabled(true);
  EXPECT_TRUE(take().empty());
  parent->SetActive(true);
  EXPECT_THAT(take(), ElementsAre("P.OnEnable", "C.OnEnable"));
}

TEST_F(LifecycleTest, DisabledBehaviourAndInactiveObjectGetNoFrameCallbacks) {
  Recorder* off = addRecorder(GameObject::Create("Off"), "Off");
  GameObject* hidden = GameObject::Create("Hidden");
  hidden->SetActive(false);
  addRecorder(hidden, "H");
  off->setEnabled(false);
  // Off was awake and enabled before it was switched off, hence the full trio. H has no entry
  // because its object was hidden before the recorder was added.
  EXPECT_THAT(take(), ElementsAre("Off.Awake", "Off.OnEnable", "Off.OnDisable"));

  frames(3);
  EXPECT_TRUE(take().empty());

  hidden->SetActive(true);
  EXPECT_THAT(take(), ElementsAre("H.Awake", "H.OnEnable"));
  frames(1, 0.01f);
  EXPECT_THAT(take(), ElementsAre("H.Start", "H.Update", "H.LateUpdate"));
}

TEST_F(LifecycleTest, ComponentAddedDisabledIsAwakeButNotEnabledOrStarted) {
  GameObject* go = GameObject::Create("Go");
  // The setup function runs before the component wakes, so it is already disabled by then. Awake
  // depends on the object being active, not on the component being enabled, so it still comes.
  Recorder* r = addRecorder(go, "R", false, [](Recorder& rec) { rec.setEnabled(false); });
  EXPECT_THAT(take(), ElementsAre("R.Awake"));
  frames(2);
  EXPECT_TRUE(take().empty());
  EXPECT_FALSE(r->started());

  r->setEnabled(true);
  frames(1);
  // The Start held back while the component was disabled comes with the first frame after
  // enabling.
  EXPECT_THAT(take(), ElementsAre("R.OnEnable", "R.Start"));
}

TEST_F(LifecycleTest, DisabledBeforeItsFirstFrameStartsOnlyOnceEnabledAgain) {
  Recorder* r = addRecorder(GameObject::Create("Go"), "R", false);
  // Unlike a component added disabled, this one was enabled first and is waiting for its Start.
  // That Start must neither run while it is disabled nor get lost.
  r->setEnabled(false);
  take();
  frames(2);
  EXPECT_TRUE(take().empty());
  r->setEnabled(true);
  frames(1);
  EXPECT_THAT(take(), ElementsAre("R.OnEnable", "R.Start"));
}

TEST_F(LifecycleTest, AwakeThatHidesItsOwnObjectStopsTheRestOfTheWakeUp) {
  GameObject* go = GameObject::Create("Go");
  // Hidden while the recorders are added, so both wake inside the SetActive(true) below, A first.
  go->SetActive(false);
  addRecorder(go, "A", false,
              [](Recorder& r) { r.onAwake = [](Recorder& self) { self.gameObject()->SetActive(false); }; });
  addRecorder(go, "B", false);
  go->SetActive(true);
  // A's Awake hides the object again, so B is not woken and neither gets OnEnable.
  EXPECT_THAT(take(), ElementsAre("A.Awake"));
  go->SetActive(true);
  // B catches up on its Awake before anything is enabled. A's Awake does not run twice; if it did,
  // it would hide the object once more.
  EXPECT_THAT(take(), ElementsAre("B.Awake", "A.OnEnable", "B.OnEnable"));
}

}  // namespace
}  // namespace engine::testing
