// Destroy at the end of the frame, timed destroys, weak references and ids.

#include <gmock/gmock.h>

#include "tests/engine/core/core_fixture.h"

namespace engine::testing {
namespace {
using ::testing::ElementsAre;

using DestroyTest = CoreTest;

TEST_F(DestroyTest, DestroyTakesEffectAtTheEndOfTheFrameAndTheCallbackRunsOn) {
  GameObject* go = GameObject::Create("Doomed");
  GameObject* child = GameObject::Create("Child", go->transform());
  Ref<GameObject> ref = go, childRef = child;
  Ref<Recorder> self;
  self = addRecorder(go, "D", false, [&](Recorder& r) {
    r.onUpdate = [&](Recorder& me) {
      // The first frame is used up by Start, whose event take() drops, so the destroy falls in a
      // frame with nothing else to record.
      if (Time::frameCount != 2) return;
      Destroy(me.gameObject());
      me.log(ref ? "stillThere" : "goneTooSoon");
    };
  });
  addRecorder(child, "C", false);
  // LateUpdate runs after the Update that called Destroy, so this second object shows that the
  // doomed one is still visible to others in the same frame.
  addRecorder(GameObject::Create("Watcher"), "W", false, [&](Recorder& r) {
    r.onLateUpdate = [&](Recorder& me) {
      if (Time::frameCount == 2) me.log(ref ? "sawDoomed" : "sawNothing");
    };
  });
  frames(1);
  take();

  frames(1);
  // Both objects are disabled, parent first, before either gets OnDestroy.
  EXPECT_THAT(take(), ElementsAre("D.stillThere", "W.sawDoomed", "D.OnDisable", "C.OnDisable", "D.OnDestroy",
                                  "C.OnDestroy"));
  EXPECT_FALSE(ref);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(self);
  EXPECT_EQ(GameObject::Find("Doomed"), nullptr);
  // Only the watcher is left; the child went with its parent.
  EXPECT_EQ(World::get().liveObjectCount(), 1u);
}

TEST_F(DestroyTest, DestroyingAComponentKeepsItsObject) {
  GameObject* go = GameObject::Create("Go");
  Ref<Recorder> r = addRecorder(go, "R", false);
  take();
  Destroy(r.get());
  Destroy(r.get());  // twice is harmless
  EXPECT_TRUE(r);
  frames(1);
  // A component already queued for destruction still gets its Start in that frame, and the second
  // Destroy adds no second OnDestroy.
  EXPECT_THAT(take(), ElementsAre("R.Start", "R.OnDisable", "R.OnDestroy"));
  EXPECT_FALSE(r);
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
  EXPECT_NE(GameObject::Find("Go"), nullptr);

  LogCapture log;
  // A Transform cannot be removed alone: the request is logged and the object keeps it.
  Destroy(go->transform());
  frames(1);
  EXPECT_TRUE(log.contains("destroy its GameObject instead"));
  EXPECT_NE(go->transform(), nullptr);
}

TEST_F(DestroyTest, TimedDestroyWaitsScaledSecondsEvenWhenTheCallerIsGone) {
  Ref<GameObject> target = GameObject::Create("Target");
  GameObject* caller = GameObject::Create("Caller");
  // Four frames of 0.1 s reach 0.4, the 20 paused frames add nothing, and one more frame reaches
  // 0.5 and destroys the target.
  Destroy(target.get(), 0.5f);
  Destroy(caller);  // the engine holds the timer, not the caller
  frames(4, 0.1f);
  EXPECT_TRUE(target);

  Time::timeScale = 0;  // paused: the timer does not run
  frames(20, 0.1f);
  EXPECT_TRUE(target);

  Time::timeScale = 1;
  frames(1, 0.1f);
  EXPECT_FALSE(target);
}

TEST_F(DestroyTest, IdsAreNeverReusedSoOldReferencesStayEmpty) {
  std::vector<Ref<GameObject>> old;
  // Ids must grow strictly from here, so 0 is never handed out.
  uint64_t last = 0;
  for (int i = 0; i < 20; ++i) {
    GameObject* go = GameObject::Create("G" + std::to_string(i));
    EXPECT_GT(go->instanceId(), last);
    last = go->instanceId();
    old.push_back(go);
    Destroy(go);
  }
  frames(1);
  // The reset empties the world but must not restart the id counter, or the new objects could
  // answer to the old references.
  World::get().reset();  // as between tests
  for (int i = 0; i < 20; ++i) {
    GameObject* go = GameObject::Create("New");
    EXPECT_GT(go->instanceId(), last);
    last = go->instanceId();
  }
  for (auto& r : old) EXPECT_FALSE(r) << "an old reference found a new object";
  EXPECT_EQ(Object::find(old.front().id()), nullptr);
}

TEST_F(DestroyTest, DestroyNullIsHarmless) {
  Destroy(nullptr);
  Destroy(nullptr, 1.0f);
  // 20 frames of 0.1 s make 2 s, well past the one-second delay, so a timer kept for null would
  // have run out by now.
  frames(20);
  SUCCEED();
}

}  // namespace
}  // namespace engine::testing
