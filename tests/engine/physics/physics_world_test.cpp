// Bodies, stepping and contact events.

#include <cmath>

#include "tests/engine/physics/physics_fixture.h"

namespace engine::physics::test {
namespace {

using PhysicsWorldTest = PhysicsFixture;

// The tolerance holds for each axis by itself, not for the distance between the points.
void expectNear(Vec3 a, Vec3 b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// The throw preview draws p0 + v t + ½ g t²; a body of mass 1 given that v
// as an impulse must fly along it.
TEST_F(PhysicsWorldTest, ThrownSphereFollowsBallisticArc) {
  const Vec3 p0{0, 2, 0};
  const Vec3 v{3, 6, -2};
  Placed ball = add(BodyType::Dynamic, p0, sphere(0.1f), 7);
  // With mass 1 the impulse equals the change in velocity, so the ball leaves at exactly v.
  world.addImpulse(ball.body, v);
  const Vec3 g = world.gravity();
  float worst = 0;
  for (int i = 1; i <= 50; ++i) {
    world.step(kDt);
    const float t = i * kDt;
    const Vec3 expected = p0 + v * t + g * (0.5f * t * t);
    // The worst of all 50 steps counts, not just the end. Adding g dt to the velocity and then
    // moving by it would drift by ½ g t dt, about 0.098 m after 1 s, so the 0.05 bound demands a
    // more exact integration.
    worst = std::max(worst, distance(world.getTransform(ball.body).position, expected));
  }
  EXPECT_LT(worst, 0.05f);
  // The loop ends at t = 50 * 0.02 = 1 s, hence g times 1.
  expectNear(world.velocity(ball.body), v + g * 1.0f, 0.05f);
}

TEST_F(PhysicsWorldTest, RestingBodyReadsZeroVelocityAndStaysOnFloor) {
  floor();
  Placed b = add(BodyType::Dynamic, {0, 0.5f, 0}, box({0.5f, 0.5f, 0.5f}), 2);
  // Two seconds of contact: the velocity read back must not show the gravity that each step adds
  // and the floor takes away again.
  run(100);
  EXPECT_NEAR(world.getTransform(b.body).position.y, 0.5f, 0.02f);
  EXPECT_NEAR(world.velocity(b.body).y, 0.0f, 0.01f);
}

TEST_F(PhysicsWorldTest, CollisionEnterOncePerNewPairWithImpactSpeed) {
  world.setGravity({});
  Placed wall = add(BodyType::Static, {3, 0, 0}, box({0.5f, 2, 2}), 1);
  Placed ball = add(BodyType::Dynamic, {0, 0, 0}, sphere(0.25f), 2);
  world.setVelocity(ball.body, {5, 0, 0});
  // The wall's face is at x = 2.5 and the ball touches it with its centre at 2.25. At 5 m/s that
  // takes 0.45 s, about 23 steps; the rest show that a lasting contact gives no second enter.
  run(60);
  auto hits = entersOf(ball.collider, wall.collider);
  ASSERT_EQ(hits.size(), 1u);
  const ContactEvent& e = hits[0];
  EXPECT_FALSE(e.isTrigger);
  // Which collider is A is not fixed, so the checks below first find the ball's side and then read
  // the matching fields.
  const bool ballIsA = e.colliderA == ball.collider;
  EXPECT_EQ(ballIsA ? e.colliderUserA : e.colliderUserB, 200u);
  EXPECT_EQ(ballIsA ? e.bodyUserB : e.bodyUserA, 1u);
  // This is the speed before the solver stopped the ball, not what was left after the hit.
  EXPECT_NEAR(e.relativeVelocity.magnitude(), 5.0f, 0.1f);
  ASSERT_FALSE(e.points.empty());
  EXPECT_NEAR(e.points[0].point.x, 2.5f, 0.05f);
  // The normal points from B toward A.
  EXPECT_NEAR(e.points[0].normal.x, ballIsA ? -1.0f : 1.0f, 0.01f);

  // Separate and touch again: a new pair again, with an exit in between.
  world.setTransform(ball.body, {0, 0, 0}, Quat::identity());
  // Setting the transform does not clear the velocity, so it is zeroed here to keep the ball away
  // from the wall while the exit is reported.
  world.setVelocity(ball.body, {0, 0, 0});
  run(2);
  EXPECT_EQ(exits.size(), 1u);
  world.setVelocity(ball.body, {3, 0, 0});
  run(60);
  hits = entersOf(ball.collider, wall.collider);
  // The list gathers enters over the whole test, so the first hit is still at index 0 and the new
  // one is at index 1.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_NEAR(hits[1].relativeVelocity.magnitude(), 3.0f, 0.1f);
}

TEST_F(PhysicsWorldTest, DroppedBoxReportsItsFallSpeedOnce) {
  Placed f = floor();
  Placed b = add(BodyType::Dynamic, {0, 1.5f, 0}, box({0.5f, 0.5f, 0.5f}), 2);  // 1 m gap
  run(150);
  // The fall takes about 0.45 s, some 23 of the 150 steps. Rocking or a small bounce after landing
  // must not count as a new meeting.
  auto hits = entersOf(f.collider, b.collider);
  ASSERT_EQ(hits.size(), 1u);
  // About 4.43 m/s. One step of gravity changes the speed by 0.2 m/s, so the tolerance allows for
  // the step in which the contact is found.
  EXPECT_NEAR(hits[0].relativeVelocity.magnitude(), std::sqrt(2 * 9.81f * 1.0f), 0.25f);
}

// Triggers meet dynamic bodies, kinematic bodies and, when they ride on a
// rigid body, static colliders.
TEST_F(PhysicsWorldTest, TriggerEntersForEachKindOfMover) {
  world.setGravity({});
  Placed zone = add(BodyType::Static, {0, 0, 0}, box({1, 1, 1}), 1, true);
  Placed dyn = add(BodyType::Dynamic, {-4, 0, 0}, sphere(0.25f), 2);
  Placed kin = add(BodyType::Kinematic, {0, 0, 4}, box({0.25f, 0.25f, 0.25f}), 3);
  Placed wall = add(BodyType::Static, {0, 5, 0}, box({2, 0.2f, 2}), 4);
  Placed rider = add(BodyType::Dynamic, {0, 3, 0}, sphere(0.1f), 5);
  ColliderDesc sensor;
  sensor.shape = sphere(0.5f);
  sensor.isTrigger = true;
  sensor.user = 555;
  // A second collider on the rider's body. With radius 0.5 it reaches the wall's underside, y =
  // 4.8, when the body is at 4.3, well before the solid ball of radius 0.1 does.
  ColliderId riderSensor = world.addCollider(rider.body, sensor);

  world.setVelocity(dyn.body, {4, 0, 0});
  world.setVelocity(rider.body, {0, 3, 0});
  for (int i = 0; i < 40; ++i) {
    // The target moves on by 0.1 m before every step. The box meets the zone at z = 1.25, after
    // 2.75 m, so in the 28th of the 40 steps.
    world.moveKinematic(kin.body, {0, 0, 4 - 0.1f * (i + 1)}, Quat::identity());
    run(1);
  }
  auto d = entersOf(zone.collider, dyn.collider);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_TRUE(d[0].isTrigger);
  // At 4 m/s for 0.8 s the ball gets to x = -0.8; a solid zone would have held it at -1.25.
  EXPECT_GT(world.getTransform(dyn.body).position.x, -1.0f);  // went on into the zone, not stopped
  auto k = entersOf(zone.collider, kin.collider);
  ASSERT_EQ(k.size(), 1u);
  EXPECT_TRUE(k[0].isTrigger);
  EXPECT_NEAR(k[0].relativeVelocity.magnitude(), 5.0f, 0.2f);  // 0.1 m a step
  auto r = entersOf(wall.collider, riderSensor);
  ASSERT_EQ(r.size(), 1u);
  // The body value names the rider that carries the sensor, 5, and not the sensor's own 555.
  EXPECT_EQ(r[0].colliderA == riderSensor ? r[0].bodyUserA : r[0].bodyUserB, 5u);
}

TEST_F(PhysicsWorldTest, KinematicToggleOffRestoresGravity) {
  Placed b = add(BodyType::Dynamic, {0, 10, 0}, sphere(0.5f), 2);
  world.setKinematic(b.body, true);
  EXPECT_TRUE(world.isKinematic(b.body));
  // Half a second held in place. Any velocity gathered meanwhile, up to 4.9 m/s, would make the
  // fall below too long.
  run(25);
  EXPECT_NEAR(world.getTransform(b.body).position.y, 10.0f, 1e-4f);
  world.setKinematic(b.body, false);
  EXPECT_FALSE(world.isKinematic(b.body));
  run(25);  // 0.5 s of fall: ½ g t² = 1.23 m
  EXPECT_NEAR(world.getTransform(b.body).position.y, 10.0f - 0.5f * 9.81f * 0.25f, 0.03f);
}

TEST_F(PhysicsWorldTest, KinematicBodyPushesDynamicOne) {
  world.setGravity({});
  Placed pusher = add(BodyType::Kinematic, {0, 0, 0}, box({0.5f, 0.5f, 0.5f}), 1);
  Placed ball = add(BodyType::Dynamic, {1.5f, 0, 0}, sphere(0.25f), 2);
  for (int i = 1; i <= 30; ++i) {
    // The pusher's front starts at 0.5 and the ball's near side is at 1.25, so they meet after
    // 0.75 m, at step 15. The pusher ends where the ball's centre began.
    world.moveKinematic(pusher.body, {0.05f * i, 0, 0}, Quat::identity());
    run(1);
  }
  EXPECT_GT(world.getTransform(ball.body).position.x, 1.5f);
  // The tight tolerance shows that the contact does not push back: a kinematic body reaches its
  // target whatever it meets.
  EXPECT_NEAR(world.getTransform(pusher.body).position.x, 1.5f, 1e-4f);
}

TEST_F(PhysicsWorldTest, MoveTowardsStopsFlushAtWallAndKeepsFalling) {
  floor();
  add(BodyType::Static, {3, 1, 0}, box({0.5f, 1, 2}), 9);  // face at x = 2.5
  BodyDesc bd;
  bd.type = BodyType::Dynamic;
  bd.position = {0, 0.5f, 0};
  // Without rotation the box keeps its half width of 0.3 towards the wall, which fixes the
  // stopping point at 2.5 - 0.3 = 2.2.
  bd.freezeRotation = true;
  BodyId player = world.createBody(bd);
  ColliderDesc cd;
  cd.shape = box({0.3f, 0.5f, 0.3f});
  world.addCollider(player, cd);
  for (int i = 0; i < 100; ++i) {
    Pose p = world.getTransform(player);
    // The target is taken from the current position each step, so a blocked player builds up no
    // distance to catch up on. In all 10 m are asked for and 2.2 m are free.
    world.moveTowards(player, p.position + Vec3{0.1f, 0, 0});  // 5 m/s
    run(1);
  }
  Pose p = world.getTransform(player);
  EXPECT_NEAR(p.position.x, 2.2f, 0.05f);
  EXPECT_NEAR(p.position.y, 0.5f, 0.03f);

  // Off a ledge the vertical velocity is kept: it falls while moving.
  world.setTransform(player, {-5, 5, 0}, Quat::identity());
  for (int i = 0; i < 20; ++i) {
    // The target has the height the player is at now, yet the downward velocity must not be
    // replaced by zero. Over 0.4 s it grows to about -3.9 m/s, while z runs at 0.1 / 0.02 = 5 m/s.
    world.moveTowards(player, world.getTransform(player).position + Vec3{0, 0, 0.1f});
    run(1);
  }
  EXPECT_LT(world.velocity(player).y, -3.0f);
  EXPECT_NEAR(world.velocity(player).z, 5.0f, 0.01f);
}

TEST_F(PhysicsWorldTest, IgnoredPairPassesThrough) {
  world.setGravity({});
  Placed a = add(BodyType::Dynamic, {-2, 0, 0}, box({0.5f, 0.5f, 0.5f}), 1);
  Placed b = add(BodyType::Dynamic, {2, 0, 0}, box({0.5f, 0.5f, 0.5f}), 2);
  world.ignoreCollision(a.collider, b.collider);
  world.setVelocity(a.body, {4, 0, 0});
  world.setVelocity(b.body, {-4, 0, 0});
  // Each box travels 4 m in this second, so they swap places and end near x = 2 and x = -2. A
  // collision would have kept each on its own side.
  run(50);
  EXPECT_GT(world.getTransform(a.body).position.x, 1.5f);
  EXPECT_LT(world.getTransform(b.body).position.x, -1.5f);
  EXPECT_TRUE(entersOf(a.collider, b.collider).empty());

  // Resumed, they meet.
  world.ignoreCollision(a.collider, b.collider, false);
  // The boxes are now on swapped sides, so the velocities are swapped too and drive them together
  // again.
  world.setVelocity(a.body, {-4, 0, 0});
  world.setVelocity(b.body, {4, 0, 0});
  run(50);
  EXPECT_EQ(entersOf(a.collider, b.collider).size(), 1u);
  // They met and held: a is still to the right of b. Passing through would have put it on the
  // left.
  EXPECT_GT(world.getTransform(a.body).position.x, world.getTransform(b.body).position.x);
}

TEST_F(PhysicsWorldTest, LayerMatrixLetsBodyFallThroughFloor) {
  add(BodyType::Static, {0, -0.5f, 0}, box({5, 0.5f, 5}), 1, false, 2);
  Placed b = add(BodyType::Dynamic, {0, 1, 0}, sphere(0.5f), 2, false, 3);
  // Set after both colliders exist, so the matrix must apply to them as well. It is written as (2,
  // 3) and read back as (3, 2), because the order of the layers does not matter.
  world.setLayerCollision(2, 3, false);
  EXPECT_FALSE(world.layersCollide(3, 2));
  run(50);
  // Resting on the floor the ball would stay at y = 0.5; a free fall of one second takes it to
  // about -3.9.
  EXPECT_LT(world.getTransform(b.body).position.y, -1.0f);
}

TEST_F(PhysicsWorldTest, ExplosionPushesOnlyBodiesWithinRadius) {
  world.setGravity({});
  Placed nearBody = add(BodyType::Dynamic, {1, 0, 0}, sphere(0.25f), 1);
  Placed midBody = add(BodyType::Dynamic, {0, 0, 2}, sphere(0.25f), 2);
  Placed farBody = add(BodyType::Dynamic, {6, 0, 0}, sphere(0.25f), 3);
  // Strength 10, radius 3 and no upwards modifier. The bodies are 1, 2 and 6 m from the centre, so
  // the last is out of reach.
  world.explode(10, {0, 0, 0}, 3, 0, ForceMode::Impulse);
  const Vec3 vn = world.velocity(nearBody.body), vm = world.velocity(midBody.body);
  EXPECT_GT(vn.x, 0.1f);
  EXPECT_NEAR(vn.y, 0.0f, 1e-4f);
  EXPECT_GT(vm.z, 0.1f);
  EXPECT_GT(vn.magnitude(), vm.magnitude());  // falls off with distance
  EXPECT_EQ(world.velocity(farBody.body), Vec3{});

  // The upwards modifier lowers the centre, so a level body is lifted.
  world.addExplosionForce(farBody.body, 10, {5, 0, 0}, 3, 1.0f, ForceMode::Impulse);
  // The centre is lowered from y = 0 to y = -1, 1 m to the side of the body and 1 m below it, so
  // the push goes up as much as sideways. The first blast left this body at rest, so the lift
  // comes from this one.
  EXPECT_GT(world.velocity(farBody.body).y, 0.1f);
}

TEST_F(PhysicsWorldTest, DisabledBodyKeepsStateAndLeavesQueries) {
  world.setGravity({});
  Placed b = add(BodyType::Dynamic, {0, 0, 0}, sphere(0.5f), 1);
  world.setVelocity(b.body, {1, 0, 0});
  world.setEnabled(b.body, false);
  run(10);
  EXPECT_EQ(world.getTransform(b.body).position, Vec3{});
  EXPECT_FALSE(world.raycast({-5, 0, 0}, {1, 0, 0}, 10).has_value());
  world.setEnabled(b.body, true);
  EXPECT_TRUE(world.raycast({-5, 0, 0}, {1, 0, 0}, 10).has_value());
  run(10);
  // Ten steps at the kept 1 m/s give 0.2 m. A lost velocity would give 0, and making up for the
  // disabled time would give 0.4.
  EXPECT_NEAR(world.getTransform(b.body).position.x, 0.2f, 1e-3f);
}

// The component layer destroys objects from inside contact callbacks.
TEST_F(PhysicsWorldTest, DestroyWhileReadingContactsIsSafe) {
  Placed f = floor();
  Placed a = add(BodyType::Dynamic, {0, 0.5f, 0}, sphere(0.5f), 2);
  Placed b = add(BodyType::Dynamic, {3, 0.5f, 0}, sphere(0.5f), 3);
  // Steps the world directly, so that the loop below walks the world's own event list. Both balls
  // start just touching the floor, which makes two enters in one step.
  world.step(kDt);
  ASSERT_EQ(world.contactEnters().size(), 2u);
  for (const ContactEvent& e : world.contactEnters()) {
    // The list must stay valid while a body named in it is destroyed, since the loop goes on to
    // the next event.
    if (e.colliderA == a.collider || e.colliderB == a.collider) world.destroyBody(a.body);
  }
  EXPECT_FALSE(world.isAlive(a.body));
  // A body's colliders go with it, so their handles die too.
  EXPECT_FALSE(world.isAlive(a.collider));
  run(5);
  EXPECT_TRUE(exits.empty());  // destruction is not a separation
  // A new body reuses the slot; the stale handle must not reach it.
  Placed c = add(BodyType::Dynamic, {-3, 0.5f, 0}, sphere(0.5f), 4);
  // Only the slot is the same: the old handle must still count as dead, although its index now
  // leads to a live body.
  EXPECT_EQ(c.body.index, a.body.index);
  world.setVelocity(a.body, {100, 0, 0});
  // Nothing has stepped since the ball was added, so a velocity other than zero could only have
  // come through the stale handle.
  EXPECT_EQ(world.velocity(c.body), Vec3{});
  run(2);
  // The new ball gets its own enter. A pair remembered by slot from the destroyed ball would make
  // this contact look old and hide it.
  EXPECT_EQ(entersOf(f.collider, c.collider).size(), 1u);
  EXPECT_TRUE(world.isAlive(b.body));
}

// Several colliders on one body: contacts name the child that touched.
TEST_F(PhysicsWorldTest, CompoundChildReportsItsOwnCollider) {
  world.setGravity({});
  Placed wall = add(BodyType::Static, {3, 0, 0}, box({0.5f, 3, 3}), 1);
  BodyDesc bd;
  bd.type = BodyType::Dynamic;
  bd.user = 42;
  BodyId body = world.createBody(bd);
  ColliderDesc left, right;
  left.shape = box({0.25f, 0.25f, 0.25f});
  left.localPosition = {-1, 0, 0};
  left.user = 1001;
  // Copies shape and side offset from the left child; only position and user value then differ, so
  // the user value tells which child was hit.
  right = left;
  right.localPosition = {1, 0, 0};
  right.user = 1002;
  world.addCollider(body, left);
  // Added second on purpose for the check: naming the body's first collider instead of the one
  // that touched would report 1001.
  ColliderId r = world.addCollider(body, right);
  world.setVelocity(body, {3, 0, 0});
  // The right child's outer face starts at 1.25 and the wall's at 2.5, so at 3 m/s they meet after
  // about 21 steps. The left child stays 2 m behind, hence a single enter.
  run(40);
  ASSERT_EQ(enters.size(), 1u);
  const ContactEvent& e = enters[0];
  const bool rIsA = e.colliderA == r;
  EXPECT_EQ(rIsA ? e.colliderB : e.colliderA, wall.collider);
  EXPECT_EQ(rIsA ? e.colliderUserA : e.colliderUserB, 1002u);
  EXPECT_EQ(rIsA ? e.bodyUserA : e.bodyUserB, 42u);
  const Bounds rb = world.getBounds(r);
  // The bounds follow the moving body, and the child has stopped flush with the wall.
  EXPECT_NEAR(rb.max.x, 2.5f, 0.05f);
}

TEST_F(PhysicsWorldTest, StaleHandlesAndBadInputAreRefused) {
  EXPECT_FALSE(world.isAlive(BodyId{}));
  // No body has been made yet, so slot 5 does not exist; reading it gives a default pose instead
  // of reaching outside the storage.
  EXPECT_EQ(world.getTransform(BodyId{5, 1}).position, Vec3{});
  Placed b = add(BodyType::Dynamic, {0, 1, 0}, sphere(0.5f), 1);
  world.setVelocity(b.body, {NAN, 0, 0});
  world.setTransform(b.body, {INFINITY, 0, 0}, Quat::identity());
  // Gravity is on here, so if either bad time step were carried out the ball would leave y = 1 and
  // the exact comparison below would fail.
  world.step(-1);
  world.step(NAN);
  EXPECT_TRUE(world.velocity(b.body).isFinite());
  EXPECT_EQ(world.getTransform(b.body).position, (Vec3{0, 1, 0}));
  ShapeDesc mesh;
  mesh.type = ShapeType::Mesh;
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  // Index 7 points past the three vertices. The whole collider is refused and the returned handle
  // is invalid.
  mesh.indices = {0, 1, 7};
  ColliderDesc cd;
  cd.shape = mesh;
  EXPECT_FALSE(world.addCollider(b.body, cd).valid());
  Placed s = add(BodyType::Static, {}, box({1, 1, 1}), 2);
  world.setKinematic(s.body, true);  // static bodies have no rigid state
  EXPECT_FALSE(world.isKinematic(s.body));
}

TEST_F(PhysicsWorldTest, CapsuleHeightRunsCapToCap) {
  ShapeDesc cap;
  cap.type = ShapeType::Capsule;
  cap.radius = 0.5f;
  cap.height = 2.0f;
  Placed y = add(BodyType::Static, {}, cap, 1);
  cap.axis = Axis::X;
  Placed x = add(BodyType::Static, {10, 0, 0}, cap, 2);
  // The height of 2 includes both caps: a straight part of 1 plus two radii of 0.5. Were the caps
  // added on top, the size along the axis would be 3.
  expectNear(world.getBounds(y.collider).size(), {1, 2, 1}, 1e-3f);
  expectNear(world.getBounds(x.collider).size(), {2, 1, 1}, 1e-3f);

  // Scale stretches along the axis and across it by the larger scale.
  BodyId body = world.createBody({});
  ColliderDesc cd;
  cd.shape = cap;
  cd.shape.axis = Axis::Y;
  cd.scale = {2, 3, 1};
  cd.shape.center = {0, 1, 0};
  ColliderId c = world.addCollider(body, cd);
  Bounds b = world.getBounds(c);
  // Along the axis 2 * 3 = 6. Across it the larger of the x and z scales, 2, makes the radius 1
  // and the width 2 on both sides, although z is scaled by 1. The centre offset is scaled as well,
  // from 1 to 3.
  expectNear(b.size(), {2, 6, 2}, 1e-3f);
  expectNear(b.center(), {0, 3, 0}, 1e-3f);
}

TEST_F(PhysicsWorldTest, SphereRollsAcrossMeshFloorWithoutHopping) {
  // A floor of many small triangles: inner edges must not kick the ball up.
  ShapeDesc mesh;
  mesh.type = ShapeType::Mesh;
  const int n = 20;
  for (int z = 0; z <= n; ++z) {
    // 21 x 21 vertices, 1 m apart, from -10 to 10 on both axes.
    for (int x = 0; x <= n; ++x) mesh.vertices.push_back({x - n / 2.0f, 0, z - n / 2.0f});
  }
  for (int z = 0; z < n; ++z) {
    for (int x = 0; x < n; ++x) {
      // The vertex one row further along z is n + 1 = 21 places on. Cell 0 gives the triangles 0,
      // 21, 1 and 1, 21, 22, both wound so that their normals point up.
      uint32_t i = static_cast<uint32_t>(z * (n + 1) + x);
      mesh.indices.insert(mesh.indices.end(), {i, i + n + 1, i + 1, i + 1, i + n + 1, i + n + 2});
    }
  }
  add(BodyType::Static, {}, mesh, 1);
  // Starts exactly on the floor, with the centre one radius up. The offset z = 0.3 keeps the path
  // off the vertices, so the ball crosses cell borders and diagonals alike.
  Placed ball = add(BodyType::Dynamic, {-8, 0.25f, 0.3f}, sphere(0.25f), 2);
  world.setVelocity(ball.body, {6, 0, 0});
  float highest = 0;
  for (int i = 0; i < 100; ++i) {
    run(1);
    // Tracked at every step, because a hop could be over before the end. The limit of 0.3 allows 5
    // cm above the rolling height.
    highest = std::max(highest, world.getTransform(ball.body).position.y);
  }
  EXPECT_LT(highest, 0.3f);
  // The ball must cover 8 m in 2 s, an average of 4 m/s out of the 6 it was given, so edges that
  // brake it fail the test too.
  EXPECT_GT(world.getTransform(ball.body).position.x, 0.0f);
}

}  // namespace
}  // namespace engine::physics::test
