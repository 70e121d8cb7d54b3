// Contact, trigger and particle callbacks, what callbacks may do, particle
// systems, and a frozen clock.

#include <cmath>

#include "tests/engine/physics/physics_scene_fixture.h"

namespace engine::test {
namespace {

using PhysicsEventsTest = PhysicsSceneTest;

ContactRecorder* listen(GameObject* go) { return go->AddComponent<ContactRecorder>(); }

TEST_F(PhysicsEventsTest, CollisionEnterReachesBothObjectsOnceWithTheRelativeSpeed) {
  auto floorHeard = listen(floor())->heard;
  // Bottom 1.25 m above the floor: it lands at sqrt(2 g h) = 4.95 m/s.
  GameObject* crate = box("Crate", {0, 1.75f, 0}, {1, 1, 1}, true);
  auto crateHeard = listen(crate)->heard;
  ContactRecorder* off = listen(crate);
  off->setEnabled(false);
  seconds(2.0f);

  ASSERT_EQ(countOf(*crateHeard, "collision"), 1u);
  ASSERT_EQ(countOf(*floorHeard, "collision"), 1u);
  EXPECT_TRUE(off->heard->empty());
  const Heard& c = crateHeard->front();
  const Heard& f = floorHeard->front();
  EXPECT_EQ(c.other, "Floor");
  EXPECT_EQ(f.other, "Crate");
  // Other minus this: the floor sees the crate coming down, the crate sees the floor coming up.
  EXPECT_NEAR(c.relativeVelocity.y, 4.95f, 0.3f);
  EXPECT_NEAR(f.relativeVelocity.y, -4.95f, 0.3f);
  EXPECT_NEAR(c.relativeVelocity.x, 0.0f, 0.05f);
  ASSERT_FALSE(c.contacts.empty());
  ASSERT_FALSE(f.contacts.empty());
  for (const ContactPoint& p : c.contacts) {
    EXPECT_GT(p.normal.y, 0.9f);         // from the floor toward the crate
    EXPECT_NEAR(p.point.y, 0.0f, 0.1f);  // at the touch, sunk by up to one step's fall
  }
  for (const ContactPoint& p : f.contacts) EXPECT_LT(p.normal.y, -0.9f);
}

TEST_F(PhysicsEventsTest, CollisionOfAChildColliderGoesToTheBodysObject) {
  floor();
  GameObject* cart = make("Cart", {0, 2, 0}, [](GameObject* go) { go->AddComponent<Rigidbody>(); });
  GameObject* bumper = make(
      "Bumper", {0, 0, 0}, [](GameObject* go) { go->AddComponent<BoxCollider>(); }, cart->transform());
  auto cartHeard = listen(cart)->heard;
  auto bumperHeard = listen(bumper)->heard;
  seconds(1.5f);
  EXPECT_EQ(countOf(*cartHeard, "collision", "Floor"), 1u);
  EXPECT_TRUE(bumperHeard->empty());
}

TEST_F(PhysicsEventsTest, TriggerEnterReachesBothSidesAndDoesNotStopTheBody) {
  GameObject* zone = box("Zone", {0, 0, 0}, {2, 2, 2}, false, true);
  auto zoneHeard = listen(zone)->heard;
  GameObject* ball = make("Ball", {0, 3, 0}, [](GameObject* go) {
    go->AddComponent<SphereCollider>()->radius = 0.25f;
    go->AddComponent<Rigidbody>();
  });
  auto ballHeard = listen(ball)->heard;
  seconds(1.5f);
  EXPECT_EQ(countOf(*zoneHeard, "trigger", "Ball"), 1u);
  EXPECT_EQ(countOf(*ballHeard, "trigger", "Zone"), 1u);
  EXPECT_EQ(countOf(*zoneHeard, "collision") + countOf(*ballHeard, "collision"), 0u);
  EXPECT_LT(ball->transform()->position().y, -2.0f);
}

TEST_F(PhysicsEventsTest, CallbacksMayDestroyHideAndSpawn) {
  ContactRecorder* floorRec = listen(floor());
  GameObject* crate = box("Crate", {0, 1, 0}, {1, 1, 1}, true);
  auto crateHeard = listen(crate)->heard;
  Ref<GameObject> crateRef(crate);
  Ref<GameObject> debris;
  floorRec->onCollision = [&](const Collision& c) {
    if (c.gameObject->name != "Crate") return;
    Destroy(c.gameObject);
    debris = box("Debris", {5, 3, 0}, {0.5f, 0.5f, 0.5f}, true);
  };
  seconds(1.0f);
  EXPECT_FALSE(crateRef);
  // Destroy waits for the end of the step: the crate still heard its landing.
  EXPECT_EQ(countOf(*crateHeard, "collision", "Floor"), 1u);
  ASSERT_TRUE(debris);
  seconds(1.0f);
  EXPECT_NEAR(debris->transform()->position().y, 0.25f, 0.03f);

  // Hidden by the other side's callback: its own behaviours hear nothing.
  GameObject* ghost = box("Ghost", {-5, 1, 0}, {1, 1, 1}, true);
  auto ghostHeard = listen(ghost)->heard;
  floorRec->onCollision = [](const Collision& c) {
    if (c.gameObject->name == "Ghost") c.gameObject->SetActive(false);
  };
  seconds(1.0f);
  EXPECT_FALSE(ghost->activeSelf());
  EXPECT_TRUE(ghostHeard->empty());
  EXPECT_EQ(PhysicsSystem::instance().bodyCount(), 1u);  // the debris
  seconds(0.5f);
}

TEST_F(PhysicsEventsTest, SprayHittingAnObjectCallsOnParticleCollisionBothWays) {
  GameObject* cat = box("Cat", {0, 1, 4}, {1, 1, 1});
  auto catHeard = listen(cat)->heard;
  GameObject* hose = make("Hose", {0, 1, 0}, [](GameObject* go) {
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->rateOverTime = 50;
    ps->startSpeed = 10;
    ps->coneAngle = 0;
    ps->startLifetime = 2;
  });
  auto hoseHeard = listen(hose)->heard;
  auto* ps = hose->GetComponent<ParticleSystem>();
  EXPECT_TRUE(ps->isPlaying());  // playOnAwake
  seconds(1.0f);
  size_t hits = countOf(*catHeard, "particle", "Hose");
  EXPECT_GT(hits, 10u);
  EXPECT_LE(hits, 51u);  // at most once a step
  EXPECT_EQ(countOf(*hoseHeard, "particle", "Cat"), hits);
  ASSERT_GT(ps->particleCount(), 0);
  for (const auto& p : ps->particles()) EXPECT_LT(p.position.z, 3.5f + 1e-3f);  // they die on the face

  // The emitter follows its object; particles live in world space.
  hose->transform()->setPosition({10, 1, 0});
  seconds(0.2f);
  bool near = false;
  for (const auto& p : ps->particles()) near = near || std::fabs(p.position.x - 10) < 1e-3f;
  EXPECT_TRUE(near);
}

TEST_F(PhysicsEventsTest, SpraysReplayTheSameWayAfterAReset) {
  auto run = [this] {
    GameObject* hose = make("Hose", {0, 1, 0}, [](GameObject* go) {
      auto* ps = go->AddComponent<ParticleSystem>();
      ps->coneAngle = 25;
      ps->gravityModifier = 1;
    });
    seconds(0.5f);
    std::vector<Vec3> out;
    for (const auto& p : hose->GetComponent<ParticleSystem>()->particles()) out.push_back(p.position);
    return out;
  };
  std::vector<Vec3> first = run();
  World::get().reset();
  PhysicsSystem::reset();
  std::vector<Vec3> second = run();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

TEST_F(PhysicsEventsTest, ParticleSystemPlayStopEmitAndClear) {
  GameObject* go = make("Confetti", {0, 0, 0}, [](GameObject* g) {
    auto* ps = g->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->looping = false;
    ps->duration = 0.5f;
    ps->rateOverTime = 40;
    ps->burstCount = 7;
    ps->startLifetime = 5;
    ps->collision = false;
  });
  auto* ps = go->GetComponent<ParticleSystem>();
  seconds(0.2f);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0);
  ps->Emit(5);
  EXPECT_EQ(ps->particleCount(), 5);
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);

  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 7);  // the burst
  seconds(1.0f);                      // one cycle of 0.5 s, then it stops by itself
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_NEAR(ps->particleCount(), 7 + 20, 2);
  int left = ps->particleCount();
  seconds(0.5f);
  EXPECT_EQ(ps->particleCount(), left);

  // Hiding the object drops its particles; showing it again waits for Play.
  go->SetActive(false);
  EXPECT_EQ(ps->particleCount(), 0);
  go->SetActive(true);
  EXPECT_FALSE(ps->isPlaying());
  ps->Play();
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 7);
}

TEST_F(PhysicsEventsTest, TimeScaleZeroFreezesBodiesParticlesAndFixedUpdates) {
  GameObject* crate = box("Crate", {0, 5, 0}, {1, 1, 1}, true);
  int fixedUpdates = 0;
  listen(crate)->onFixedUpdate = [&] { ++fixedUpdates; };
  GameObject* hose = make("Hose", {3, 0, 0}, [](GameObject* g) { g->AddComponent<ParticleSystem>(); });
  auto* ps = hose->GetComponent<ParticleSystem>();
  Time::timeScale = 0;
  seconds(1.0f);
  EXPECT_EQ(fixedUpdates, 0);
  EXPECT_EQ(crate->transform()->position().y, 5.0f);
  EXPECT_EQ(ps->particleCount(), 0);
  Time::timeScale = 1;
  seconds(0.5f);
  EXPECT_GT(fixedUpdates, 20);
  EXPECT_LT(crate->transform()->position().y, 4.5f);
  EXPECT_GT(ps->particleCount(), 0);
}

TEST_F(PhysicsEventsTest, IgnoredPairMeetsNoMore) {
  GameObject* f = floor();
  GameObject* crate = box("Crate", {0, 2, 0}, {1, 1, 1}, true);
  auto heard = listen(crate)->heard;
  Physics::IgnoreCollision(f->GetComponent<Collider>(), crate->GetComponent<Collider>());
  seconds(1.0f);
  EXPECT_LT(crate->transform()->position().y, -1.0f);
  EXPECT_TRUE(heard->empty());
}

// A fast ball meeting a kinematic walker head on (a throw at someone walking
// up): however the steps fall, it is one collision at the full closing speed,
// even when the solver stops the ball short of touching and they touch only
// a step later, slowly.
TEST_F(PhysicsEventsTest, AFastBallMeetingAKinematicWalkerIsOneCollisionAtTheClosingSpeed) {
  for (int phase = 0; phase < 10; ++phase) {
    World::get().reset();
    PhysicsSystem::reset();
    GameObject* walker = make("Walker", {3.0f + 0.027f * phase, 0, 0}, [](GameObject* go) {
      go->AddComponent<Rigidbody>()->isKinematic = true;
      auto* c = go->AddComponent<CapsuleCollider>();
      c->radius = 0.35f;
      c->height = 1.8f;
      c->center = {0, 0.9f, 0};  // standing on his feet: the body's shape is offset from its object
    });
    GameObject* ball = make("Ball", {0, 1, 0}, [](GameObject* go) {
      go->AddComponent<SphereCollider>()->radius = 0.15f;
      go->AddComponent<Rigidbody>()->useGravity = false;
    });
    ball->GetComponent<Rigidbody>()->setVelocity({10, 0, 0});
    auto heard = listen(ball)->heard;
    for (int f = 0; f < 40; ++f) {  // moved by its transform every frame, as a navigation agent does
      Transform* t = walker->transform();
      t->setPosition(t->position() + Vec3(-1.9f * kFrame, 0, 0));
      frames(1);
    }
    ASSERT_EQ(countOf(*heard, "collision", "Walker"), 1u) << "phase " << phase;
    // 10 m/s and the walker's 1.9, give or take how its frame moves fall into steps.
    EXPECT_NEAR(heard->front().relativeVelocity.x, -11.9f, 1.5f) << "phase " << phase;
  }
}

}  // namespace
}  // namespace engine::test
