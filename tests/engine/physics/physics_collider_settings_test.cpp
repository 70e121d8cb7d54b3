// A collider's own settings written straight into its fields (as scene
// loading, reflection and game code do, with no setter) reach the world at
// the next step, and settings left alone keep it as it was.

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/registry.h"
#include "tests/engine/physics/physics_scene_fixture.h"

namespace engine::test {
namespace {

// One fixed step a frame, so "the next step" is the next frame.
class ColliderSettings : public PhysicsSceneTest {
 protected:
  ColliderSettings() { Time::fixedDeltaTime = kFrame; }
};

// Width along X of what a collider puts into the world.
float widthX(const Collider* c) { return c->bounds().size().x; }
float centreX(const Collider* c) { return c->bounds().center().x; }

TEST_F(ColliderSettings, FieldsWrittenDirectlyReachTheWorldAtTheNextStep) {
  GameObject* crate = box("Crate", {0, 5, 0}, {1, 1, 1});
  GameObject* ball =
      make("Ball", {0, 5, 3}, [](GameObject* go) { go->AddComponent<SphereCollider>()->radius = 0.5f; });
  GameObject* pole = make("Pole", {0, 5, 6}, [](GameObject* go) {
    auto* c = go->AddComponent<CapsuleCollider>();
    c->radius = 0.25f;
    c->height = 2;
  });
  auto* crateBox = crate->GetComponent<BoxCollider>();
  auto* ballSphere = ball->GetComponent<SphereCollider>();
  auto* poleCapsule = pole->GetComponent<CapsuleCollider>();
  frames(2);

  struct Change {
    const char* what;
    std::function<void()> apply;
    std::function<bool()> taken;
  } changes[] = {
      {"box size",
       [&] {
         crateBox->size = {3, 1, 1};
       },
       [&] { return std::abs(widthX(crateBox) - 3) < 0.05f; }},
      {"box size through the registry",
       [&] {
         setFieldValue(crateBox, "size", Vec3{2, 1, 1});
       },
       [&] { return std::abs(widthX(crateBox) - 2) < 0.05f; }},
      {"box centre",
       [&] {
         crateBox->center = {1, 0, 0};
       },
       [&] { return std::abs(centreX(crateBox) - 1) < 0.05f; }},
      {"sphere radius", [&] { ballSphere->radius = 1.5f; },
       [&] { return std::abs(widthX(ballSphere) - 3) < 0.05f; }},
      {"capsule direction", [&] { poleCapsule->direction = 0; },
       [&] { return std::abs(widthX(poleCapsule) - 2) < 0.05f; }},
      {"capsule height", [&] { poleCapsule->height = 3; },
       [&] { return std::abs(widthX(poleCapsule) - 3) < 0.05f; }},
      {"capsule radius", [&] { poleCapsule->radius = 0.5f; },
       [&] { return std::abs(pole->GetComponent<Collider>()->bounds().size().y - 1) < 0.05f; }},
      {"trigger flag without the setter", [&] { crateBox->isTrigger = true; },
       [&] {
         return !Physics::Raycast({0, 10, 0}, Vec3::down(), nullptr, 20);
       }},
      {"trigger flag back", [&] { crateBox->isTrigger = false; },
       [&] {
         return Physics::Raycast({0, 10, 0}, Vec3::down(), nullptr, 20);
       }},
      {"object layer", [&] { crate->layer = 2; },  // "Ignore Raycast"
       [&] {
         return !Physics::Raycast({0, 10, 0}, Vec3::down(), nullptr, 20);
       }},
      {"object layer out of range reads as 0", [&] { crate->layer = 99; },
       [&] {
         return Physics::Raycast({0, 10, 0}, Vec3::down(), nullptr, 20);
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.taken()) << "already so before the change";
    c.apply();
    frames(1);
    EXPECT_TRUE(c.taken());
    frames(3);
    EXPECT_TRUE(c.taken()) << "and it stays so";
  }
}

// Settings left alone do not rebuild a collider: a crate resting on the
// floor keeps its one pair with it, step after step.
TEST_F(ColliderSettings, UntouchedSettingsKeepTheColliderAsBuilt) {
  floor();
  GameObject* crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1}, true);
  auto* recorder = crate->AddComponent<ContactRecorder>();
  frames(30);
  ASSERT_EQ(countOf(*recorder->heard, "collision", "Floor"), 1u);
  auto* c = crate->GetComponent<BoxCollider>();
  const Vec3 same = c->size;
  c->size = same;  // the same values written again
  c->isTrigger = false;
  crate->layer = 0;
  frames(30);
  EXPECT_EQ(countOf(*recorder->heard, "collision", "Floor"), 1u);
}

}  // namespace
}  // namespace engine::test
