// Bodies and colliders as components: poses going both ways, activation,
// run-time settings, queries, interpolation and registration.

#include <cmath>

#include "engine/core/registry.h"
#include "tests/engine/physics/physics_scene_fixture.h"

namespace engine::test {
namespace {

using PhysicsComponentsTest = PhysicsSceneTest;

// Covers the physics-to-transform direction: 0.3 s of free fall is about 0.44 m, so the crate must
// be seen near 2.56 m on its way down and then at half its height above the floor top at y = 0.
TEST_F(PhysicsComponentsTest, DroppedBoxRestsOnFloorAndItsTransformFollows) {
  floor();
  GameObject* b = box("Crate", {0, 3, 0}, {1, 1, 1}, true);
  seconds(0.3f);
  float midway = b->transform()->position().y;
  EXPECT_LT(midway, 2.9f);  // falling, written back while in flight
  EXPECT_GT(midway, 0.5f);
  seconds(2.0f);
  EXPECT_NEAR(b->transform()->position().y, 0.5f, 0.03f);
  EXPECT_NEAR(b->transform()->position().x, 0.0f, 0.01f);
  EXPECT_LT(b->GetComponent<Rigidbody>()->velocity().magnitude(), 0.05f);
  EXPECT_NEAR(b->GetComponent<Rigidbody>()->position().y, b->transform()->position().y, 1e-4f);
}

TEST_F(PhysicsComponentsTest, ParentedAndScaledBodyWritesItsWorldPose) {
  floor();
  GameObject* holder = GameObject::Create("Holder");
  // The crate's start position is read in this parent's space, so its x of 0 becomes 5 in the
  // world.
  holder->transform()->setPosition({5, 0, 0});
  holder->transform()->localScale = {2, 2, 2};
  // A 1 m box under a 2x parent is 2 m tall: it rests with its centre at 1 m.
  GameObject* b = make(
      "Crate", {0, 2, 0},
      [](GameObject* go) {
        go->AddComponent<BoxCollider>();
        go->AddComponent<Rigidbody>();
      },
      holder->transform());
  seconds(2.5f);
  EXPECT_NEAR(b->transform()->position().y, 1.0f, 0.04f);
  EXPECT_NEAR(b->transform()->position().x, 5.0f, 0.01f);
  // The body's world height of 1 m has to be converted back through the 2x parent: 1 / 2 = 0.5.
  EXPECT_NEAR(b->transform()->localPosition->y, 0.5f, 0.02f);
}

TEST_F(PhysicsComponentsTest, GameCodeMovingADynamicBodyTeleportsItKeepingVelocity) {
  GameObject* b = box("Ball", {0, 0, 0}, {1, 1, 1}, true);
  auto* rb = b->GetComponent<Rigidbody>();
  rb->setUseGravity(false);
  rb->setVelocity({2, 0, 0});
  frames(6);
  // Writing the transform moves the body itself. x starts again from 0 here, so passing 0.1 m
  // afterwards can come only from the velocity that was kept.
  b->transform()->setPosition({0, 10, 0});
  frames(6);
  EXPECT_NEAR(b->transform()->position().y, 10.0f, 1e-3f);
  EXPECT_NEAR(rb->velocity().x, 2.0f, 1e-3f);
  EXPECT_GT(b->transform()->position().x, 0.1f);
}

// For a kinematic body the transform is the source and the body the follower, the reverse of a
// dynamic one.
TEST_F(PhysicsComponentsTest, KinematicBodyFollowsItsTransform) {
  floor();
  GameObject* b = box("Held", {0, 2, 0}, {1, 1, 1}, true);
  auto* rb = b->GetComponent<Rigidbody>();
  rb->setKinematic(true);
  EXPECT_TRUE(rb->kinematic());
  seconds(0.5f);
  EXPECT_NEAR(b->transform()->position().y, 2.0f, 1e-4f);  // no gravity on it
  b->transform()->setPosition({4, 3, 0});
  frames(3);
  EXPECT_NEAR(rb->position().x, 4.0f, 1e-4f);
  EXPECT_NEAR(rb->position().y, 3.0f, 1e-4f);
  RaycastHit hit;
  // The floor also lies under this ray, so the hit must be checked to be the box, whose top is at
  // 3.5 m.
  ASSERT_TRUE(rayDownHits({4, 10, 0}, &hit));
  EXPECT_EQ(hit.gameObject(), b);

  // Back to dynamic: it falls from where it was left.
  rb->setKinematic(false);
  seconds(2.0f);
  EXPECT_NEAR(b->transform()->position().y, 0.5f, 0.03f);
  EXPECT_NEAR(b->transform()->position().x, 4.0f, 0.05f);
}

TEST_F(PhysicsComponentsTest, MovePositionIntoAWallStopsFlushAndEndsWithTheMove) {
  floor();
  box("Wall", {3, 2, 0}, {1, 4, 10});  // face at x = 2.5
  GameObject* p = box("Player", {0, 0.5f, 0}, {1, 1, 1}, true);
  auto* rb = p->GetComponent<Rigidbody>();
  // Without this the push against the wall or the drag of the floor could tip the box, and its
  // centre would no longer sit half a metre from each face.
  rb->setFreezeRotation(true);
  auto* mover = p->AddComponent<ContactRecorder>();
  // The recorder serves only as a hook into the fixed update here. Each step asks for 5 m/s, which
  // would cover 10 m in 2 s. The wall face at 2.5 less the half width of 0.5 must stop the centre
  // at 2.0.
  mover->onFixedUpdate = [rb] { rb->MovePosition(rb->position() + Vec3{5, 0, 0} * Time::deltaTime); };
  seconds(2.0f);
  EXPECT_NEAR(p->transform()->position().x, 2.0f, 0.03f);
  EXPECT_NEAR(p->transform()->position().y, 0.5f, 0.03f);

  // Back off the wall, then stop moving: the body stops with the move.
  mover->onFixedUpdate = [rb] { rb->MovePosition(rb->position() + Vec3{-5, 0, 0} * Time::deltaTime); };
  seconds(0.2f);
  // With no further MovePosition calls the speed of the last move must not stay on the body. Two
  // frames let that move finish before x is noted, and the later check shows it did not drift on.
  mover->onFixedUpdate = nullptr;
  frames(2);
  float x = p->transform()->position().x;
  EXPECT_LT(x, 1.5f);
  EXPECT_NEAR(rb->velocity().x, 0.0f, 0.01f);
  seconds(0.5f);
  EXPECT_NEAR(p->transform()->position().x, x, 0.01f);
}

// The target height is the body's own current height on each step, yet the move must not hold it
// there: gravity and added velocity still act on y while z advances at 2 m/s.
TEST_F(PhysicsComponentsTest, MovePositionKeepsGravityAndJumps) {
  floor();
  GameObject* p = box("Player", {0, 3, 0}, {1, 1, 1}, true);
  auto* rb = p->GetComponent<Rigidbody>();
  rb->setFreezeRotation(true);
  auto* mover = p->AddComponent<ContactRecorder>();
  mover->onFixedUpdate = [rb] { rb->MovePosition(rb->position() + Vec3{0, 0, 2} * Time::deltaTime); };
  seconds(1.5f);
  EXPECT_NEAR(p->transform()->position().y, 0.5f, 0.03f);  // fell while walking
  EXPECT_NEAR(p->transform()->position().z, 3.0f, 0.1f);
  rb->AddForce(Vec3{0, 5, 0}, ForceMode::VelocityChange);
  // 5 m/s upwards for 0.25 s gives about 1.25 - 0.31 = 0.94 m, so the box should be near 1.44 m.
  seconds(0.25f);
  EXPECT_GT(p->transform()->position().y, 0.9f);
}

TEST_F(PhysicsComponentsTest, DeactivationRemovesTheBodyAndActivationRestoresIt) {
  struct Case {
    const char* name;
    bool body;
  };
  // Both cases use the same spot with no floor under it, so a downward ray can hit only the
  // target, and each case has to remove its box before the next begins.
  for (Case c : {Case{"static", false}, Case{"dynamic", true}}) {
    SCOPED_TRACE(c.name);
    GameObject* b = box("Target", {0, 0, 0}, {1, 1, 1}, c.body);
    if (c.body) b->GetComponent<Rigidbody>()->setUseGravity(false);
    frames(2);
    EXPECT_TRUE(rayDownHits({0, 5, 0}));
    b->SetActive(false);
    // Asked before any step has run: switching an object off or on changes the physics world at
    // once. The query after two frames checks that stepping does not bring it back.
    EXPECT_FALSE(rayDownHits({0, 5, 0}));
    frames(2);
    EXPECT_FALSE(rayDownHits({0, 5, 0}));
    b->SetActive(true);
    EXPECT_TRUE(rayDownHits({0, 5, 0}));
    // Disabling the collider alone works the same way.
    b->GetComponent<BoxCollider>()->setEnabled(false);
    EXPECT_FALSE(rayDownHits({0, 5, 0}));
    b->GetComponent<BoxCollider>()->setEnabled(true);
    EXPECT_TRUE(rayDownHits({0, 5, 0}));
    Destroy(b);
    // Destruction is given a frame to take effect. With nothing else in the scene the counts must
    // then be exactly zero, which also catches a body or shape left behind that the ray would
    // miss.
    frames(1);
    EXPECT_FALSE(rayDownHits({0, 5, 0}));
    EXPECT_EQ(PhysicsSystem::instance().colliderCount(), 0u);
    EXPECT_EQ(PhysicsSystem::instance().bodyCount(), 0u);
  }
}

// The near face is at z = 5 - 0.5 = 4.5, the distance expected below. A ray limited to 4 m stops
// short of it.
TEST_F(PhysicsComponentsTest, RaycastReturnsTheComponentsAndHonoursMasksAndTriggers) {
  GameObject* b = box("Target", {0, 0, 5}, {1, 1, 1}, true);
  auto* rb = b->GetComponent<Rigidbody>();
  rb->setUseGravity(false);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vec3::forward(), &hit));
  EXPECT_EQ(hit.collider, b->GetComponent<BoxCollider>());
  EXPECT_EQ(hit.rigidbody, rb);
  EXPECT_EQ(hit.transform, b->transform());
  EXPECT_EQ(hit.gameObject(), b);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vec3::forward(), &hit, 4.0f));

  // "Ignore Raycast" is out of the default set; a layer change is seen at the next step.
  b->layer = Layers::kIgnoreRaycast;
  frames(2);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vec3::forward(), &hit));
  // The fifth argument replaces the default layer set, so a full mask finds the object on the
  // ignored layer while a mask for layer 5 alone does not.
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, Vec3::forward(), &hit, 100, LayerMask::everything()));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vec3::forward(), &hit, 100, LayerMask(1u << 5)));

  b->layer = 0;
  b->GetComponent<BoxCollider>()->setTrigger(true);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vec3::forward(), &hit));
  // The last argument lets triggers into the result. They are left out unless a query asks for
  // them.
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, Vec3::forward(), &hit, 100, LayerMask::everything(), true));

  auto all = Physics::RaycastAll({0, 0, 0}, Vec3::forward(), 100, LayerMask::everything(), true);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].collider, b->GetComponent<BoxCollider>());
  // The sphere reaches z = 5 and so overlaps the box from 4.5 on. CheckSphere below uses the same
  // sphere without asking for triggers.
  auto near = Physics::OverlapSphere({0, 0, 4}, 1.0f, LayerMask::everything(), true);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0], b->GetComponent<BoxCollider>());
  EXPECT_FALSE(Physics::CheckSphere({0, 0, 4}, 1.0f));  // triggers left out by default
}

TEST_F(PhysicsComponentsTest, SphereCastAndBoundsSeeTheScaledShape) {
  GameObject* s = make("Ball", {0, 0, 10}, [](GameObject* go) {
    go->transform()->localScale = {2, 2, 2};
    go->AddComponent<SphereCollider>()->radius = 0.5f;  // 1 m across the 2x scale
  });
  auto* col = s->GetComponent<SphereCollider>();
  Collider::Bounds b = col->bounds();
  EXPECT_NEAR(b.size().x, 2.0f, 0.1f);
  // Seen from the origin the nearest point of the ball is straight ahead, at its smallest z, so it
  // must agree with the bounds.
  EXPECT_NEAR(col->ClosestPoint({0, 0, 0}).z, b.min.z, 1e-5f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, Vec3::forward(), &hit));
  EXPECT_EQ(hit.collider, col);
  // The distance is how far the cast sphere's centre travels: 10 less the ball's scaled radius of
  // 1 and the cast radius of 0.5.
  EXPECT_NEAR(hit.distance, 8.5f, 0.05f);
}

// One crate and one floor go through several changes in turn, and each stage starts from the state
// the last one left. Most changes are plain field writes that the world has to pick up while
// stepping.
TEST_F(PhysicsComponentsTest, RunTimeChangesToTriggerLayerAndSizeTakeEffect) {
  GameObject* f = floor();
  GameObject* b = box("Crate", {0, 0.5f, 0}, {1, 1, 1}, true);
  seconds(0.5f);
  EXPECT_NEAR(b->transform()->position().y, 0.5f, 0.03f);

  // Grow the floor by 1 m: the crate rides up on it.
  f->GetComponent<BoxCollider>()->size = {20, 3, 20};
  seconds(1.0f);
  EXPECT_NEAR(b->transform()->position().y, 1.5f, 0.05f);

  // Layers that ignore each other let it drop through.
  Physics::IgnoreLayerCollision(8, 9);
  f->layer = 8;
  b->layer = 9;
  // A crate at rest may be asleep, and a sleeping body would not notice that the floor no longer
  // holds it.
  b->GetComponent<Rigidbody>()->WakeUp();
  seconds(0.5f);
  EXPECT_LT(b->transform()->position().y, 0.5f);  // it rested at 1.5

  // A solid floor set as a trigger, field written directly.
  b->layer = 0;
  f->layer = 0;
  // The crate has sunk below the floor's top at 1 m, so it is lifted clear to land on it again at
  // 1.5 once both are back on layer 0.
  b->transform()->setPosition({0, 3, 0});
  seconds(1.5f);
  EXPECT_NEAR(b->transform()->position().y, 1.5f, 0.05f);
  f->GetComponent<BoxCollider>()->isTrigger = true;
  b->GetComponent<Rigidbody>()->WakeUp();
  seconds(0.5f);
  EXPECT_LT(b->transform()->position().y, 1.0f);
}

TEST_F(PhysicsComponentsTest, ChildColliderIsPartOfTheBodyAndMovesWithIt) {
  // The cart has a body but no collider of its own; its only shape comes from the child.
  GameObject* parent = make("Cart", {0, 0, 0}, [](GameObject* go) {
    auto* rb = go->AddComponent<Rigidbody>();
    rb->useGravity = false;
  });
  GameObject* child = box("Wheel", {2, 0, 0}, {1, 1, 1});
  // The wheel was made as a separate static collider. Keeping its world position on re-parenting
  // leaves it 2 m along x from the cart.
  child->transform()->SetParent(parent->transform(), true);
  frames(2);  // re-parented under a body: rebuilt as its child shape at the next step
  auto* rb = parent->GetComponent<Rigidbody>();
  auto* col = child->GetComponent<BoxCollider>();
  EXPECT_EQ(col->attachedRigidbody(), rb);

  rb->setVelocity({1, 0, 0});
  seconds(1.0f);
  float x = parent->transform()->position().x;
  EXPECT_NEAR(x, 1.0f, 0.05f);
  EXPECT_NEAR(child->transform()->position().x, x + 2, 1e-3f);
  RaycastHit hit;
  ASSERT_TRUE(rayDownHits({x + 2, 5, 0}, &hit));
  EXPECT_EQ(hit.collider, col);
  // A hit on a child shape names the child's collider but the parent's body.
  EXPECT_EQ(hit.rigidbody, rb);
  // The wheel now covers about 2.5 to 3.5, so a ray at x = 2 hits only if a static copy stayed
  // behind.
  EXPECT_FALSE(rayDownHits({2, 5, 0}));
}

// attachedRigidbody() is checked right after each change, with no step between, so the collider
// must change owner as the body is added or disabled.
TEST_F(PhysicsComponentsTest, BodyEnabledAfterItsColliderTakesItOverAndGivesItBack) {
  floor();
  GameObject* b = box("Crate", {0, 3, 0}, {1, 1, 1});
  auto* col = b->GetComponent<BoxCollider>();
  EXPECT_EQ(col->attachedRigidbody(), nullptr);
  auto* rb = b->AddComponent<Rigidbody>();
  EXPECT_EQ(col->attachedRigidbody(), rb);
  seconds(2.0f);
  EXPECT_NEAR(b->transform()->position().y, 0.5f, 0.03f);

  // Without its body it is a static collider where it stands.
  rb->setEnabled(false);
  EXPECT_EQ(col->attachedRigidbody(), nullptr);
  RaycastHit hit;
  ASSERT_TRUE(rayDownHits({0, 10, 0}, &hit));
  EXPECT_EQ(hit.collider, col);
  EXPECT_EQ(hit.rigidbody, nullptr);
  // The crate had come to rest with its centre at 0.5, so its top is at 1.0 and the shape must
  // still be there without a body.
  EXPECT_NEAR(hit.point.y, 1.0f, 0.05f);
}

TEST_F(PhysicsComponentsTest, CopiesMakeTheirOwnBodies) {
  GameObject* templ = World::get().createTemplate("CratePrefab");
  auto* c = templ->AddComponent<BoxCollider>();
  c->size = {1, 1, 1};
  templ->AddComponent<Rigidbody>()->mass = 3;
  EXPECT_EQ(PhysicsSystem::instance().bodyCount(), 0u);  // templates stay data
  GameObject* a = Instantiate(templ, {0, 5, 0}, Quat::identity());
  // The second copy is taken from a live object that already has a body. It must get a native body
  // of its own and not share the id, while plain settings such as the mass carry over.
  GameObject* b = Instantiate(a, {3, 5, 0}, Quat::identity());
  EXPECT_EQ(PhysicsSystem::instance().bodyCount(), 2u);
  EXPECT_NE(a->GetComponent<Rigidbody>()->nativeId, b->GetComponent<Rigidbody>()->nativeId);
  EXPECT_EQ(b->GetComponent<Rigidbody>()->mass, 3.0f);
  frames(30);
  EXPECT_LT(a->transform()->position().y, 5.0f);
  EXPECT_LT(b->transform()->position().y, 5.0f);
  EXPECT_NEAR(b->transform()->position().x, 3.0f, 1e-3f);
}

TEST_F(PhysicsComponentsTest, VelocitySetBeforeTheBodyExistsIsKept) {
  GameObject* go = GameObject::Create("Shot");
  // While the object is inactive there is no native body to take the velocity, so both calls below
  // must be remembered and applied on activation.
  go->SetActive(false);
  go->AddComponent<SphereCollider>();
  auto* rb = go->AddComponent<Rigidbody>();
  rb->useGravity = false;
  rb->setVelocity({0, 0, 3});
  rb->AddForce({0, 1, 0}, ForceMode::VelocityChange);
  go->SetActive(true);
  // No step has run, so these are the set velocity and the 1 m/s velocity change added together,
  // untouched by simulation.
  EXPECT_NEAR(rb->velocity().z, 3.0f, 1e-4f);
  EXPECT_NEAR(rb->velocity().y, 1.0f, 1e-4f);
}

// Asked as the renderer asks: through the World, which hands it to physics.
// A scene's body at rest starts asleep and stays put, in the air too, until
// woken; made again (disabled and enabled), it starts awake. A kinematic
// body cannot sleep: the setting is refused there.
TEST_F(PhysicsComponentsTest, StartAsleepHoldsTheBodyUntilWokenOnlyWhenFirstMade) {
  floor();
  // The settings are written in the setup callback so that they are in place when the body is
  // first made; startAsleep matters only at that moment.
  auto asleepBox = [](const char* name, Vec3 at, bool kinematic) {
    return make(name, at, [kinematic](GameObject* go) {
      go->AddComponent<BoxCollider>();
      auto* rb = go->AddComponent<Rigidbody>();
      rb->startAsleep = true;
      rb->isKinematic = kinematic;
    });
  };
  GameObject* hanging = asleepBox("Hanging", {0, 3, 0}, false);
  GameObject* remade = asleepBox("Remade", {3, 3, 0}, false);
  GameObject* moved = asleepBox("Moved", {-3, 1, 0}, true);
  auto* rb = hanging->GetComponent<Rigidbody>();
  EXPECT_TRUE(rb->IsSleeping());
  seconds(0.5f);
  EXPECT_TRUE(rb->IsSleeping());
  // Compared exactly: a sleeping body must not move at all, not even by one small step of gravity.
  EXPECT_EQ(hanging->transform()->position().y, 3.0f);
  rb->WakeUp();
  remade->GetComponent<Rigidbody>()->setEnabled(false);
  // This makes a new body. It must fall although startAsleep is still true, as the setting counts
  // only the first time.
  remade->GetComponent<Rigidbody>()->setEnabled(true);
  moved->transform()->setPosition({-3, 2, 0});
  seconds(2);
  EXPECT_NEAR(hanging->transform()->position().y, 0.5f, 0.03f);
  EXPECT_NEAR(remade->transform()->position().y, 0.5f, 0.03f);
  EXPECT_NEAR(moved->transform()->position().y, 2.0f, 1e-4f) << "kinematic: follows its transform";
  EXPECT_FALSE(moved->GetComponent<Rigidbody>()->IsSleeping());
}

TEST_F(PhysicsComponentsTest, InterpolatedPoseLiesBetweenTheLastTwoSteps) {
  GameObject* b = box("Ball", {0, 0, 0}, {1, 1, 1}, true);
  GameObject* tip = make(
      "Tip", {0, 1, 0}, [](GameObject*) {}, b->transform());
  auto* rb = b->GetComponent<Rigidbody>();
  rb->setUseGravity(false);
  rb->setVelocity({3, 0, 0});
  frames(10);
  Vec3 p0, p1, ph;
  Quat q;
  // The second argument blends between steps: 0 gives the previous step's pose and 1 the latest,
  // which is also what the transform holds. At 3 m/s the two lie 3 * fixedDeltaTime apart.
  ASSERT_TRUE(World::get().drawPose(b->transform(), 0, &p0, &q));
  ASSERT_TRUE(World::get().drawPose(b->transform(), 1, &p1, &q));
  ASSERT_TRUE(World::get().drawPose(b->transform(), 0.5f, &ph, &q));
  EXPECT_NEAR(p1.x - p0.x, 3.0f * Time::fixedDeltaTime, 1e-4f);
  EXPECT_NEAR(p1.x, b->transform()->position().x, 1e-4f);
  EXPECT_NEAR(ph.x, (p0.x + p1.x) * 0.5f, 1e-4f);
  Vec3 tipPos;
  // The tip has no body of its own, but it must be drawn with its parent's blended pose, or it
  // would appear to shake against it.
  ASSERT_TRUE(World::get().drawPose(tip->transform(), 0, &tipPos, &q));
  EXPECT_NEAR(tipPos.x, p0.x, 1e-4f);
  EXPECT_NEAR(tipPos.y, 1.0f, 1e-4f);

  // Placed by game code since the step: draw it where it was put.
  b->transform()->setPosition({0, 7, 0});
  // False means there is no blended pose to use. Blending here would draw the box on a path
  // between its old place and the new one.
  EXPECT_FALSE(World::get().drawPose(b->transform(), 0.5f, &ph, &q));
  GameObject* loose = GameObject::Create("Loose");
  // An object with no body on itself or above it has nothing to interpolate either.
  EXPECT_FALSE(World::get().drawPose(loose->transform(), 0.5f, &ph, &q));
}

TEST_F(PhysicsComponentsTest, ResetKeepsLiveComponentsInTheFreshWorld) {
  GameObject* b = box("Target", {0, 0, 0}, {1, 1, 1});
  PhysicsSystem::reset();
  RaycastHit hit;
  // No step runs after the reset, so the live collider must already have been put into the new
  // world.
  ASSERT_TRUE(rayDownHits({0, 5, 0}, &hit));
  EXPECT_EQ(hit.gameObject(), b);
}

// Scene files and reflection find components and fields by these names, so renaming one in the
// code breaks this table.
TEST_F(PhysicsComponentsTest, TypesRegisterWithTheirFields) {
  struct Case {
    const char* type;
    std::vector<const char*> fields;
  };
  const Case cases[] = {
      {"Rigidbody",
       {"mass", "drag", "angularDrag", "useGravity", "isKinematic", "freezeRotation", "continuous",
        "startAsleep"}},
      {"BoxCollider", {"isTrigger", "center", "size"}},
      {"SphereCollider", {"isTrigger", "center", "radius"}},
      {"CapsuleCollider", {"isTrigger", "center", "radius", "height", "direction"}},
      {"MeshCollider", {"isTrigger", "center", "mesh"}},
      {"ParticleSystem",
       {"playOnAwake", "looping", "duration", "rateOverTime", "burstCount", "startSpeed", "startLifetime",
        "startSize", "startColor", "gravityModifier", "coneAngle", "collision", "collidesWith", "bounce",
        "maxParticles", "look"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const TypeInfo* info = registry().find(c.type);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->create);
    for (const char* f : c.fields) EXPECT_NE(info->findField(f), nullptr) << f;
  }
  ASSERT_NE(registry().find("Collider"), nullptr);
  // The base type is registered but has no create function, so it can be looked up but not made by
  // name.
  EXPECT_FALSE(registry().find("Collider")->create);
  registerPhysicsComponents();  // twice is harmless
  // Registering again must not append the fields a second time: still isTrigger, center and size.
  EXPECT_EQ(registry().find("BoxCollider")->fields.size(), 3u);
}

TEST_F(PhysicsComponentsTest, MeshColliderFromPrimitiveOrVerticesAndBadDataIsRefused) {
  make("Ramp", {0, 0, 0}, [](GameObject* go) { go->AddComponent<MeshCollider>()->mesh = "plane"; });
  // The plane reaches 5 m each way from its centre, so a ray at (4, 4) is inside it.
  EXPECT_TRUE(rayDownHits({4, 5, 4}));  // the plane primitive is 10 x 10
  GameObject* tri = make("Tri", {20, 0, 0}, [](GameObject* go) {
    auto* m = go->AddComponent<MeshCollider>();
    m->vertices = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, 0}};
    // Valid indices are 0 to 2. The triangle using 7 is refused while the first is kept, and its
    // winding gives a normal along +Y, towards the ray from above.
    m->indices = {0, 1, 2, 0, 1, 7};  // the second triangle points past the vertices
  });
  EXPECT_TRUE(rayDownHits({20, 5, 0}));
  EXPECT_NE(tri->GetComponent<MeshCollider>()->nativeId, 0u);
  GameObject* bad =
      make("Bad", {40, 0, 0}, [](GameObject* go) { go->AddComponent<MeshCollider>()->mesh = "teapot.obj"; });
  // An id of 0 means no native collider was made for the unknown mesh name; the frames after it
  // check that stepping copes with that and adds none later.
  EXPECT_EQ(bad->GetComponent<MeshCollider>()->nativeId, 0u);
  frames(3);
  EXPECT_FALSE(rayDownHits({40, 5, 0}));
}

}  // namespace
}  // namespace engine::test
