// The order of one frame, and what time reads inside each part of it.

#include <gmock/gmock.h>

#include "tests/engine/core/core_fixture.h"

namespace engine::testing {
namespace {
using ::testing::ElementsAre;

using FrameTest = CoreTest;

class RecordingSystem : public System {
 public:
  int order() const override { return -100; }
  void beginFrame() override { record("sys.beginFrame"); }
  void fixedStep(float dt) override {
    record(dt == Time::fixedDeltaTime ? "sys.fixedStep" : "sys.fixedStep(bad dt)");
  }
  void deliverContacts() override { record("sys.contacts"); }
  void advance(float) override { record("sys.advance"); }
  void render(float) override { record("sys.render"); }
  void endFrame() override { record("sys.endFrame"); }
};

class Ordered : public Recorder {
 public:
  Routine Loop() {
    for (;;) {
      co_await NextFrame();
      log("routine");
    }
  }
  void Tick() { log("invoke"); }
};

TEST_F(FrameTest, OneFrameRunsItsPartsInOrder) {
  RecordingSystem sys;
  World::get().addSystem(&sys);
  auto owned = std::make_unique<Ordered>();
  owned->label = "B";
  auto* b = static_cast<Ordered*>(GameObject::Create("B")->addComponent(std::move(owned)));
  b->StartRoutine(b->Loop());
  b->Invoke(&Ordered::Tick, 0.01f);
  take();

  World::get().tick(0.02f);  // exactly one fixed step
  EXPECT_THAT(take(), ElementsAre("sys.beginFrame", "B.Start", "B.FixedUpdate", "sys.fixedStep",
                                  "sys.contacts", "B.Update", "B.routine", "B.invoke", "sys.advance",
                                  "B.LateUpdate", "sys.render", "sys.endFrame"));
  World::get().removeSystem(&sys);
}

// Drawing asks the systems where a transform goes between fixed steps; the
// first in order that answers wins, and without an answer the transform is
// drawn as it is.
class PoseSystem : public System {
 public:
  PoseSystem(int order, const Transform* only, Vec3 at) : order_(order), only_(only), at_(at) {}
  int order() const override { return order_; }
  bool drawPose(const Transform* t, float alpha, Vec3* position, Quat* rotation) const override {
    if (only_ && t != only_) return false;
    *position = at_ * alpha;
    *rotation = Quat::identity();
    return true;
  }

 private:
  int order_;
  const Transform* only_;
  Vec3 at_;
};

TEST_F(FrameTest, DrawPoseComesFromTheFirstSystemThatAnswers) {
  Transform* a = GameObject::Create("A")->transform();
  Transform* b = GameObject::Create("B")->transform();
  Vec3 p;
  Quat q;
  EXPECT_FALSE(World::get().drawPose(a, 0.5f, &p, &q));

  PoseSystem any(10, nullptr, {0, 2, 0});
  PoseSystem onlyA(5, a, {4, 0, 0});
  World::get().addSystem(&any);
  World::get().addSystem(&onlyA);
  ASSERT_TRUE(World::get().drawPose(a, 0.5f, &p, &q));
  EXPECT_FLOAT_EQ(p.x, 2.0f);
  ASSERT_TRUE(World::get().drawPose(b, 0.5f, &p, &q));
  EXPECT_FLOAT_EQ(p.y, 1.0f);
  World::get().removeSystem(&any);
  World::get().removeSystem(&onlyA);
  EXPECT_FALSE(World::get().drawPose(b, 0.5f, &p, &q));
}

TEST_F(FrameTest, DeltaTimeIsTheFixedStepInsideFixedUpdateAndScaledElsewhere) {
  std::vector<float> fixedDts, updateDts;
  addRecorder(GameObject::Create("A"), "A", false, [&](Recorder& r) {
    r.onFixedUpdate = [&](Recorder&) { fixedDts.push_back(Time::deltaTime); };
    r.onUpdate = [&](Recorder&) { updateDts.push_back(Time::deltaTime); };
  });
  Time::timeScale = 0.5f;
  frames(2, 0.1f);  // 0.05 s of game time a frame: 2 fixed steps in the first, 3 in the second
  EXPECT_EQ(fixedDts.size(), 5u);
  for (float dt : fixedDts) EXPECT_FLOAT_EQ(dt, Time::fixedDeltaTime);
  ASSERT_EQ(updateDts.size(), 2u);
  EXPECT_FLOAT_EQ(updateDts[0], 0.05f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, 0.1f);
  EXPECT_NEAR(Time::time, 0.1f, 1e-6);
  EXPECT_NEAR(Time::unscaledTime, 0.2f, 1e-6);
  EXPECT_EQ(Time::frameCount, 2);
}

TEST_F(FrameTest, TimeScaleZeroFreezesFixedStepsButNotUpdate) {
  int fixed = 0, updates = 0;
  addRecorder(GameObject::Create("A"), "A", false, [&](Recorder& r) {
    r.onFixedUpdate = [&](Recorder&) { ++fixed; };
    r.onUpdate = [&](Recorder&) { ++updates; };
  });
  Time::timeScale = 0;
  frames(10, 0.1f);
  EXPECT_EQ(fixed, 0);
  EXPECT_EQ(updates, 10);
  EXPECT_FLOAT_EQ(Time::time, 0.0f);
  EXPECT_FLOAT_EQ(Time::deltaTime, 0.0f);
}

TEST_F(FrameTest, LongOrBrokenFramesAreCapped) {
  World::get().tick(5.0f);  // a stall: game time advances by the cap only
  EXPECT_NEAR(Time::time, Time::maximumDeltaTime, 1e-6);
  float before = Time::time;
  World::get().tick(-1.0f);
  World::get().tick(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(Time::time, before);
}

// Each pass calls only what a class overrides, in the order the behaviours
// were added, frame after frame: one with just LateUpdate (or a class made
// from it) keeps getting it after its empty Update and FixedUpdate ran, and
// behaviours added or destroyed in a pass join or leave as before.
class OnlyLate : public Behaviour {
 public:
  std::string label;
  void LateUpdate() override { record(label + ".LateUpdate"); }
};
class FromOnlyLate : public OnlyLate {};
class OnlyFixed : public Behaviour {
 public:
  void FixedUpdate() override { record("F.FixedUpdate"); }
};
class Plain : public Behaviour {};

TEST_F(FrameTest, PassesCallWhatEachClassOverridesInTheOrderAdded) {
  addRecorder(GameObject::Create("A"), "A");
  auto late = std::make_unique<OnlyLate>();
  late->label = "L";
  GameObject* lateObject = GameObject::Create("L");
  lateObject->addComponent(std::move(late));
  GameObject::Create("P")->AddComponent<Plain>();
  GameObject::Create("F")->AddComponent<OnlyFixed>();
  auto derived = std::make_unique<FromOnlyLate>();
  derived->label = "D";
  GameObject::Create("D")->addComponent(std::move(derived));
  Recorder* b = addRecorder(GameObject::Create("B"), "B");
  take();

  const std::vector<std::string> frame = {"A.FixedUpdate", "F.FixedUpdate", "B.FixedUpdate",
                                          "A.Update",      "B.Update",      "A.LateUpdate",
                                          "L.LateUpdate",  "D.LateUpdate",  "B.LateUpdate"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    World::get().tick(0.02f);
    auto got = take();
    std::erase_if(got, [](const std::string& e) { return e.ends_with(".Start"); });
    EXPECT_EQ(got, frame);
  }

  // A copy (as Instantiate makes) of a behaviour already taken off a pass
  // is still called where it overrides.
  GameObject::Create("L2")->addComponent(std::make_unique<OnlyLate>(*lateObject->GetComponent<OnlyLate>()));
  // Added from inside a pass: called from the next frame; destroyed from one: gone at once.
  Recorder* added = nullptr;
  b->onUpdate = [&](Recorder&) {
    if (!added) added = addRecorder(GameObject::Create("N"), "N");
  };
  b->onLateUpdate = [&](Recorder& self) { Destroy(self.gameObject()); };
  World::get().tick(0.02f);
  EXPECT_EQ(takeOnly("B.LateUpdate").size(), 1u);
  World::get().tick(0.02f);
  auto got = take();
  std::erase_if(got, [](const std::string& e) {
    return e.ends_with(".Start") || e.ends_with(".Awake") || e.ends_with(".OnEnable");
  });
  EXPECT_EQ(got, (std::vector<std::string>{"A.FixedUpdate", "F.FixedUpdate", "N.FixedUpdate", "A.Update",
                                           "N.Update", "A.LateUpdate", "L.LateUpdate", "D.LateUpdate",
                                           "L.LateUpdate", "N.LateUpdate"}));
}

}  // namespace
}  // namespace engine::testing
