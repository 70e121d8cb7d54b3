// What the PhysicsSystem hands the world each step: only what changed. A
// static collider's pose reaches the world when it is made and again only
// when it or a parent moves; an idle kinematic body is not placed; a sleeping
// body's transform is not written (its change stamp holds).

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/registry.h"

#include "tests/engine/physics/physics_scene_fixture.h"

namespace engine::test {
namespace {

uint64_t placements() { return PhysicsSystem::instance().world().placementCount(); }

// One fixed step a frame, so "the next step" is the next frame.
class PhysicsPushTest : public PhysicsSceneTest {
 protected:
  PhysicsPushTest() { Time::fixedDeltaTime = kFrame; }
};

TEST_F(PhysicsPushTest, StaticColliderReachesTheWorldOnceAndAgainWhenMoved) {
  floor();
  GameObject* cabinet = make("Cabinet", {2, 0, 0}, [](GameObject*) {});
  GameObject* shelf = box("Shelf", {0, 1, 0}, {1, 0.1f, 1});
  shelf->transform()->SetParent(cabinet->transform(), true);  // re-parented: read again once
  frames(2);
  const uint64_t settled = placements();
  frames(10);
  EXPECT_EQ(placements(), settled) << "nothing moved, nothing placed";

  struct Move {
    const char* what;
    std::function<void()> apply;
    int placed;  // placements the next step makes
    float centreX;
  } moves[] = {
      {"the shelf itself",
       [&] {
         shelf->transform()->localPosition = {1, 1, 0};
       },
       1, 3},
      {"the same value again (stamped, not moved)",
       [&] {
         shelf->transform()->localPosition = {1, 1, 0};
       },
       0, 3},
      {"its parent",
       [&] {
         cabinet->transform()->setPosition({4, 0, 0});
       },
       1, 5},
      {"its parent's turn", [&] { cabinet->transform()->setRotation(Quat::euler(0, 90, 0)); }, 1, 4},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    const uint64_t before = placements();
    m.apply();
    frames(1);
    EXPECT_EQ(placements(), before + static_cast<uint64_t>(m.placed));
    frames(5);
    EXPECT_EQ(placements(), before + static_cast<uint64_t>(m.placed)) << "placed once, not every step";
    EXPECT_NEAR(shelf->GetComponent<Collider>()->bounds().center().x, m.centreX, 1e-3f);
  }
}

// After idle steps the push visits only what lies under the transforms
// written since the last one: a collider or body moved through a parent
// (never written itself) and two written transforms one under the other
// must come out as a full walk would have them.
TEST_F(PhysicsPushTest, WhatLiesUnderAWrittenTransformIsPushedAfterIdleSteps) {
  floor();
  GameObject* room = make("Room", {0, 0, 0}, [](GameObject*) {});
  GameObject* shelf = box("Shelf", {0, 2, 0}, {1, 0.1f, 1});
  shelf->transform()->SetParent(room->transform(), true);
  GameObject* knob = box("Knob", {0, 3, 0}, {0.1f, 0.1f, 0.1f});
  knob->transform()->SetParent(shelf->transform(), true);
  GameObject* cart = make("Cart", {5, 0, 5}, [](GameObject*) {});
  GameObject* crate = box("Crate", {5, 4, 5}, {1, 1, 1}, true);
  crate->GetComponent<Rigidbody>()->useGravity = false;
  crate->transform()->SetParent(cart->transform(), true);
  Rigidbody* body = crate->GetComponent<Rigidbody>();
  auto centreX = [](GameObject* go) { return go->GetComponent<Collider>()->bounds().center().x; };

  struct Move {
    const char* what;
    std::function<void()> apply;
    float shelfX, knobX, crateX;
  } moves[] = {
      {"the room: the shelf and the knob on it",
       [&] {
         room->transform()->setPosition({1, 0, 0});
       },
       1, 1, 5},
      {"the knob, then the room it is under",
       [&] {
         knob->transform()->localPosition = {0.5f, 1, 0};
         room->transform()->setPosition({2, 0, 0});
       },
       2, 2.5f, 5},
      {"the cart: the body on it is placed",
       [&] {
         cart->transform()->setPosition({7, 0, 5});
       },
       2, 2.5f, 7},
      {"the shelf alone, the knob riding on it",
       [&] {
         shelf->transform()->localPosition = {1, 2, 0};
       },
       3, 3.5f, 7},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    frames(10);  // idle: no setting written, no component come or gone
    m.apply();
    frames(1);
    EXPECT_NEAR(centreX(shelf), m.shelfX, 1e-3f);
    EXPECT_NEAR(centreX(knob), m.knobX, 1e-3f);
    EXPECT_NEAR(body->position().x, m.crateX, 1e-3f);
    EXPECT_NEAR(centreX(crate), m.crateX, 1e-3f);
  }
}

TEST_F(PhysicsPushTest, ColliderOnABodyFollowsAChangedSizeAndParent) {
  floor();
  GameObject* crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1}, true);
  frames(5);
  // Resized by game code: built again at the new size.
  crate->GetComponent<BoxCollider>()->size = {2, 1, 2};
  frames(1);
  Collider::Bounds b = crate->GetComponent<Collider>()->bounds();
  EXPECT_NEAR(b.size().x, 2.0f, 0.05f);
  // A collider moved under the body is carried by it, not left static.
  GameObject* lid = box("Lid", {5, 3, 0}, {1, 0.1f, 1});
  lid->transform()->SetParent(crate->transform(), false);
  frames(1);
  EXPECT_EQ(lid->GetComponent<Collider>()->attachedRigidbody(), crate->GetComponent<Rigidbody>());
}

TEST_F(PhysicsPushTest, IdleKinematicBodyIsNotPlacedAgain) {
  GameObject* door = box("Door", {0, 1, 0}, {1, 2, 0.1f}, true);
  Rigidbody* body = door->GetComponent<Rigidbody>();
  body->setKinematic(true);
  frames(3);
  const uint64_t idle = placements();
  frames(10);
  EXPECT_EQ(placements(), idle);
  body->MovePosition({0, 1, 1});
  frames(1);
  EXPECT_EQ(placements(), idle + 1);
  EXPECT_NEAR(door->transform()->position().z, 1.0f, 1e-4f);
  door->transform()->setPosition({0, 1, 2});  // moved by its transform
  frames(1);
  EXPECT_NEAR(body->position().z, 2.0f, 1e-4f);
  const uint64_t moved = placements();
  frames(5);
  EXPECT_EQ(placements(), moved);
}

TEST_F(PhysicsPushTest, SleepingBodyIsLeftAloneUntilMoved) {
  floor();
  GameObject* crate = box("Crate", {0, 0.6f, 0}, {1, 1, 1}, true);
  Rigidbody* body = crate->GetComponent<Rigidbody>();
  Transform* t = crate->transform();
  uint64_t stamp = t->worldStamp();
  frames(1);
  EXPECT_NE(t->worldStamp(), stamp) << "a falling body is written back";
  seconds(4);
  ASSERT_TRUE(body->IsSleeping());
  stamp = t->worldStamp();
  const Vec3 rest = t->position();
  const uint64_t placed = placements();
  frames(60);
  EXPECT_TRUE(body->IsSleeping());
  EXPECT_EQ(t->worldStamp(), stamp) << "asleep: nothing written";
  EXPECT_EQ(t->position(), rest);
  EXPECT_EQ(placements(), placed);
  // Game code moves it: teleported there, awake, and written back again.
  t->setPosition({3, 2, 0});
  frames(1);
  EXPECT_FALSE(body->IsSleeping());
  EXPECT_NEAR(body->position().x, 3.0f, 1e-4f);
  seconds(1);
  EXPECT_LT(t->position().y, 1.0f) << "it fell from where it was put";
}

// Woken by what hits it, not by game code: a sleeper knocked by a ball is
// written back again and its transform follows the body until it rests.
TEST_F(PhysicsPushTest, SleepingBodyKnockedByAnotherIsWrittenBackAgain) {
  floor();
  GameObject* crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1}, true);
  Rigidbody* body = crate->GetComponent<Rigidbody>();
  Transform* t = crate->transform();
  seconds(4);
  ASSERT_TRUE(body->IsSleeping());
  const Vec3 rest = t->position();
  GameObject* ball = box("Ball", {-3, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, true);
  ball->GetComponent<Rigidbody>()->mass = 5;
  ball->GetComponent<Rigidbody>()->setVelocity({12, 0, 0});
  bool moved = false;
  for (int f = 0; f < 120; ++f) {
    frames(1);
    EXPECT_NEAR((t->position() - body->position()).magnitude(), 0.0f, 1e-4f) << "frame " << f;
    moved = moved || (t->position() - rest).magnitude() > 0.2f;
  }
  EXPECT_TRUE(moved) << "the ball should have shoved the crate along";
}

// A body's settings written after many steps in which none was (so the
// push has stopped comparing them), straight into the field or through the
// registry as a scene file or another feature does, reach the world at the
// next step.
TEST_F(PhysicsPushTest, BodySettingsWrittenAfterIdleStepsReachTheWorld) {
  // Far apart, out of each other's way.
  auto floating = [](const char* name, float z) {
    GameObject* go = box(name, {0, 20, z}, {1, 1, 1}, true);
    go->GetComponent<Rigidbody>()->useGravity = false;
    return go->GetComponent<Rigidbody>();
  };
  Rigidbody* faller = box("Faller", {-10, 20, 0}, {1, 1, 1}, true)->GetComponent<Rigidbody>();
  Rigidbody* held = box("Held", {-5, 20, 0}, {1, 1, 1}, true)->GetComponent<Rigidbody>();
  Rigidbody* slowed = floating("Slowed", 10);
  Rigidbody* heavy = floating("Heavy", 20);
  Rigidbody* dropped = floating("Dropped", 30);
  slowed->setVelocity({10, 0, 0});
  frames(10);

  struct Change {
    const char* what;
    std::function<void()> apply;
    std::function<bool()> taken;
  } changes[] = {
      {"gravity off, written directly", [&] { faller->useGravity = false; },
       [&] {
         const float vy = faller->velocity().y;
         frames(3);
         return vy < -1 && std::abs(faller->velocity().y - vy) < 1e-3f;
       }},
      {"kinematic through the registry", [&] { EXPECT_TRUE(setFieldValue(held, "isKinematic", true)); },
       [&] {
         const Vec3 at = held->transform()->position();
         frames(10);
         return (held->transform()->position() - at).magnitude() < 1e-4f;
       }},
      {"drag through the registry", [&] { EXPECT_TRUE(setFieldValue(slowed, "drag", 5.0f)); },
       [&] {
         frames(30);
         return slowed->velocity().magnitude() < 3;
       }},
      {"mass, written directly", [&] { heavy->mass = 4; },
       [&] {
         heavy->AddForce({40, 0, 0});
         frames(1);
         return std::abs(heavy->velocity().x - 10 * kFrame) < 0.02f;  // 40 N on 4 kg
       }},
      {"gravity on through the registry", [&] { EXPECT_TRUE(setFieldValue(dropped, "useGravity", true)); },
       [&] {
         frames(10);
         return dropped->velocity().y < -1;
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    frames(5);
    c.apply();
    frames(1);
    EXPECT_TRUE(c.taken());
  }
}

}  // namespace
}  // namespace engine::test
