// Particle emitters stepped against the physics world.

#include "engine/physics/particles_sim.h"

#include "tests/engine/physics/physics_fixture.h"

namespace engine::physics::test {
namespace {

// Fixture with a static wall whose near face is at x = 4.5 and a default burst of 5 particles at
// 10 m/s, so a straight shot hits after 0.45 s. Tests edit desc first and then call make(), which
// hands it to the emitter's constructor.
class ParticlesTest : public PhysicsFixture {
 protected:
  ParticlesTest() {
    wall = add(BodyType::Static, {5, 0, 0}, box({0.5f, 3, 3}), 9);
    desc.rate = 0;
    desc.burst = 5;
    desc.startSpeed = 10;
    desc.lifetime = 3;
  }
  // Emitter at the origin facing +X (the wall).
  ParticleEmitter make(uint64_t id = 77) {
    ParticleEmitter e(desc, id);
    // A quarter turn about up takes the forward axis, +Z, onto +X, so velocity.x is the speed
    // towards the wall.
    e.setPose({0, 0, 0}, Quat::angleAxis(90, Vec3::up()));
    return e;
  }
  void runEmitter(ParticleEmitter& e, int steps) {
    // step() adds to hits and leaves earlier entries in place, so a test can run many steps and
    // count every hit afterwards.
    for (int i = 0; i < steps; ++i) e.step(kDt, &world, hits);
  }
  Placed wall;
  ParticleEmitterDesc desc;
  std::vector<ParticleHit> hits;
};

TEST_F(ParticlesTest, ParticlesDieOnTheWallAndReportTheHit) {
  ParticleEmitter e = make();
  e.play();
  // play() releases the burst at once, before the first step.
  ASSERT_EQ(e.particles().size(), 5u);
  // 60 steps are 1.2 s: past the impact at 0.45 s but short of the 3 s lifetime, so an empty list
  // at the end means the wall removed them.
  runEmitter(e, 60);
  ASSERT_EQ(hits.size(), 5u);
  for (const ParticleHit& h : hits) {
    EXPECT_EQ(h.emitter, 77u);
    EXPECT_EQ(h.collider, wall.collider);
    EXPECT_EQ(h.colliderUser, 900u);
    EXPECT_EQ(h.bodyUser, 9u);
    EXPECT_NEAR(h.point.x, 4.5f, 1e-3f);
    // The reported velocity is the one before the impact.
    EXPECT_NEAR(h.velocity.x, 10.0f, 1e-3f);
    EXPECT_NEAR(h.normal.x, -1.0f, 1e-3f);
  }
  EXPECT_TRUE(e.particles().empty());
}

TEST_F(ParticlesTest, BouncingParticlesTurnBack) {
  desc.bounce = 0.5f;
  desc.burst = 1;
  ParticleEmitter e = make();
  e.play();
  // 0.6 s leaves about 0.15 s after the bounce. The speed back is 10 * 0.5 = 5 m/s, and moving
  // away from the wall must not count as a second hit.
  runEmitter(e, 30);
  ASSERT_EQ(hits.size(), 1u);
  ASSERT_EQ(e.particles().size(), 1u);
  EXPECT_NEAR(e.particles()[0].velocity.x, -5.0f, 1e-3f);
  EXPECT_LT(e.particles()[0].position.x, 4.5f);
}

TEST_F(ParticlesTest, MaskAndLifetimeLimitHits) {
  desc.collisionMask = 1u << 5;  // the wall is on layer 0
  ParticleEmitter e = make();
  e.play();
  // After 1.2 s the particles have flown about 12 m, well past the wall their mask leaves out.
  runEmitter(e, 60);
  EXPECT_TRUE(hits.empty());

  desc.collisionMask = kAllLayers;
  desc.lifetime = 0.2f;  // dies after 2 m, before the wall
  ParticleEmitter shortLived = make();
  shortLived.play();
  runEmitter(shortLived, 60);
  EXPECT_TRUE(hits.empty());
  EXPECT_TRUE(shortLived.particles().empty());
}

TEST_F(ParticlesTest, RateEmitsWhilePlayingAndStopKeepsLiveParticles) {
  desc.burst = 0;
  desc.rate = 50;  // one a step
  desc.collide = false;
  ParticleEmitter e = make();
  e.play();
  runEmitter(e, 10);
  EXPECT_EQ(e.particles().size(), 10u);
  e.stop();
  // Another 0.2 s ages the oldest particle to about 0.4 s of its 3 s, so the count can change only
  // if stop() kept emitting or removed particles.
  runEmitter(e, 10);
  EXPECT_EQ(e.particles().size(), 10u);
  EXPECT_TRUE(e.isAlive());
  e.clear();
  EXPECT_FALSE(e.isAlive());
}

TEST_F(ParticlesTest, SpreadStaysInsideTheConeAndIsReproducible) {
  desc.burst = 200;
  desc.spreadAngle = 20;
  desc.collide = false;
  // Same settings and same id, so both emitters must draw the same random directions.
  ParticleEmitter a = make(), b = make();
  a.play();
  b.play();
  ASSERT_EQ(a.particles().size(), 200u);
  const float cosMax = std::cos(20 * kDeg2Rad);
  float widest = 1;
  for (size_t i = 0; i < a.particles().size(); ++i) {
    Vec3 dir = a.particles()[i].velocity.normalized();
    // The cone's axis is +X, so dir.x is the cosine of the angle off it and the smallest value
    // belongs to the widest particle. It must lie between cos 20 (0.940) and cos 10 (0.985).
    widest = std::min(widest, dir.x);
    EXPECT_EQ(a.particles()[i].velocity, b.particles()[i].velocity);
  }
  EXPECT_GE(widest, cosMax - 1e-4f);
  EXPECT_LT(widest, std::cos(10 * kDeg2Rad));  // the cone is used, not just its axis
}

// An emitter handed on to another effect (the system keeps disabled ones)
// must start as a fresh one would: same random sequence, no particle left
// over, not playing, the new settings.
TEST_F(ParticlesTest, AResetEmitterIsAFreshOne) {
  desc.spreadAngle = 30;
  desc.collide = false;
  ParticleEmitter used = make(5);
  used.play();
  runEmitter(used, 7);
  ASSERT_FALSE(used.particles().empty());

  desc.burst = 12;
  desc.seed = 99;
  used.reset(desc, 8);
  EXPECT_TRUE(used.particles().empty());
  EXPECT_FALSE(used.isPlaying());
  EXPECT_EQ(used.id(), 8u);
  EXPECT_EQ(used.desc().burst, 12);
  ParticleEmitter fresh(desc, 8);
  for (ParticleEmitter* e : {&used, &fresh}) {
    e->setPose({0, 1, 0}, Quat::angleAxis(90, Vec3::up()));
    e->play();
  }
  runEmitter(used, 3);
  runEmitter(fresh, 3);
  ASSERT_EQ(used.particles().size(), fresh.particles().size());
  for (size_t i = 0; i < used.particles().size(); ++i) {
    // Compared exactly: any difference in the random sequence or in leftover state would show.
    EXPECT_EQ(used.particles()[i].position, fresh.particles()[i].position);
    EXPECT_EQ(used.particles()[i].velocity, fresh.particles()[i].velocity);
  }
}

TEST_F(ParticlesTest, GravityModifierBendsThePath) {
  desc.burst = 1;
  desc.gravityModifier = 1;
  // With collisions on, the particle would meet the wall after 0.45 s, about 1 m down, and not
  // live through the full second of fall measured here.
  desc.collide = false;
  ParticleEmitter e = make();
  e.play();
  runEmitter(e, 50);
  ASSERT_EQ(e.particles().size(), 1u);
  EXPECT_NEAR(e.particles()[0].velocity.y, -9.81f, 1e-3f);
  EXPECT_LT(e.particles()[0].position.y, -4.0f);
}

}  // namespace
}  // namespace engine::physics::test
