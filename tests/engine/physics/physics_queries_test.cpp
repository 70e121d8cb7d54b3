// Ray casts, sphere casts and overlaps.

#include "tests/engine/physics/physics_fixture.h"

namespace engine::physics::test {
namespace {

// A row of things along +X: a trigger, a box on layer 1, a box on layer 2.
class QueryTest : public PhysicsFixture {
 protected:
  // The near faces sit at x = 1.5, 4.5 and 7.5, since each box has a half width of 0.5 around its
  // centre. The distances expected from the origin in the tests below follow from these. The
  // fixture gives each collider its body's user times 100, so the colliders carry 100, 200 and
  // 300.
  QueryTest() {
    trigger = add(BodyType::Static, {2, 0, 0}, box({0.5f, 1, 1}), 1, true, 0);
    layer1 = add(BodyType::Static, {5, 0, 0}, box({0.5f, 1, 1}), 2, false, 1);
    layer2 = add(BodyType::Static, {8, 0, 0}, box({0.5f, 1, 1}), 3, false, 2);
  }
  Placed trigger, layer1, layer2;
};

// Each row casts the same ray and changes only the mask and the trigger flag. A collider has to
// pass both filters, and the nearest one left is the hit: with layers 0 and 2 and triggers on, the
// trigger at 1.5 wins over the box at 7.5.
TEST_F(QueryTest, RaySkipsTriggersUnlessAskedAndRespectsMasks) {
  struct Case {
    const char* name;
    uint32_t mask;
    bool triggers;
    uint64_t expectedUser;  // 0 = no hit
    float expectedDistance;
  };
  const Case cases[] = {
      {"all layers", kAllLayers, false, 200, 4.5f},
      {"with triggers", kAllLayers, true, 100, 1.5f},
      {"layer 2 only", 1u << 2, false, 300, 7.5f},
      {"layer 2 and triggers on layer 0", (1u << 2) | 1u, true, 100, 1.5f},
      {"no layer", 0, true, 0, 0},
      {"unused layer", 1u << 7, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = world.raycast({0, 0, 0}, {1, 0, 0}, 20, c.mask, c.triggers);
    // Zero can stand for a miss because no collider in this scene has user 0.
    if (c.expectedUser == 0) {
      EXPECT_FALSE(hit.has_value());
      continue;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->colliderUser, c.expectedUser);
    // Undoes the fixture's factor, 200 / 100 = 2, so a hit reporting the collider's user as the
    // body's would fail here.
    EXPECT_EQ(hit->bodyUser, c.expectedUser / 100);
    EXPECT_NEAR(hit->distance, c.expectedDistance, 1e-3f);
    EXPECT_NEAR(hit->point.x, c.expectedDistance, 1e-3f);
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);
  }
}

// The ray starts at the centre of the layer 1 box, so the first hit is the next box's face: 7.5 -
// 5 = 2.5.
TEST_F(QueryTest, RayStartingInsideABoxMissesIt) {
  auto hit = world.raycast({5, 0, 0}, {1, 0, 0}, 20);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, layer2.collider);
  EXPECT_NEAR(hit->distance, 2.5f, 1e-3f);
}

TEST_F(QueryTest, RaycastAllIsSortedAndOnePerCollider) {
  auto hits = world.raycastAll({0, 0, 0}, {1, 0, 0}, 20, kAllLayers, true);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider, trigger.collider);
  EXPECT_EQ(hits[1].collider, layer1.collider);
  EXPECT_EQ(hits[2].collider, layer2.collider);
  EXPECT_LT(hits[0].distance, hits[1].distance);
  // The trigger's face at 1.5 is within this range, so the empty result also depends on triggers
  // being left out by default.
  EXPECT_TRUE(world.raycastAll({0, 0, 0}, {1, 0, 0}, 3).empty());  // range ends before the first box
}

TEST_F(QueryTest, SphereCastDistanceIsToTheCentre) {
  auto hit = world.sphereCast({0, 0, 0}, 0.5f, {1, 0, 0}, 20);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, layer1.collider);
  // The centre stops one radius short of the face, 4.5 - 0.5 = 4, while the reported point lies on
  // the face itself.
  EXPECT_NEAR(hit->distance, 4.0f, 0.01f);
  EXPECT_NEAR(hit->point.x, 4.5f, 0.01f);
  EXPECT_NEAR(hit->normal.x, -1.0f, 0.01f);
  // Passing beside the box at a clearance smaller than the radius still hits.
  auto grazing = world.sphereCast({0, 1.3f, 0}, 0.5f, {1, 0, 0}, 20);
  ASSERT_TRUE(grazing.has_value());
  EXPECT_EQ(grazing->collider, layer1.collider);
  // The box's top is at y = 1. A centre at 1.6 passes 0.6 above it, more than the radius, while
  // the one at 1.3 leaves only 0.3.
  EXPECT_FALSE(world.sphereCast({0, 1.6f, 0}, 0.5f, {1, 0, 0}, 20).has_value());
}

TEST_F(QueryTest, SphereCastIgnoresWhatItStartsIn) {
  // The sphere spans x = 4.3 to 5.3 and so already overlaps the face at 4.5.
  auto hit = world.sphereCast({4.8f, 0, 0}, 0.5f, {1, 0, 0}, 20);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, layer2.collider);
  EXPECT_NEAR(hit->distance, 8 - 0.5f - 0.5f - 4.8f, 0.01f);
}

TEST_F(QueryTest, OverlapSphereListsEachColliderOnce) {
  // A mesh reports many triangles and a compound many children: one entry
  // per collider all the same.
  ShapeDesc mesh;
  mesh.type = ShapeType::Mesh;
  mesh.vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, 0, 0}};
  // Four triangles share the middle vertex, which is the centre of the query sphere, so the sphere
  // touches all of them.
  mesh.indices = {0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0};
  Placed ground = add(BodyType::Static, {0, -10, 0}, mesh, 5);
  BodyDesc bd;
  bd.type = BodyType::Kinematic;
  bd.position = {0, -10, 0};
  BodyId twin = world.createBody(bd);
  ColliderDesc cd;
  cd.shape = box({0.2f, 0.2f, 0.2f});
  cd.localPosition = {-0.3f, 0, 0};
  ColliderId left = world.addCollider(twin, cd);
  // The descriptor is reused with only the offset changed. The two boxes span 0.1 to 0.5 on either
  // side of the centre, both within the sphere's reach.
  cd.localPosition = {0.3f, 0, 0};
  ColliderId right = world.addCollider(twin, cd);

  auto found = world.overlapSphere({0, -10, 0}, 0.5f);
  ASSERT_EQ(found.size(), 3u);
  int g = 0, l = 0, r = 0;
  for (const OverlapHit& h : found) {
    g += h.collider == ground.collider;
    l += h.collider == left;
    r += h.collider == right;
  }
  EXPECT_EQ(g + l + r, 3);
  // The sum alone would accept one collider listed twice and another missing, 2 + 1 + 0; the
  // product is 1 only when each count is 1.
  EXPECT_EQ(g * l * r, 1);

  EXPECT_TRUE(world.checkSphere({2, 0, 0}, 0.2f, kAllLayers, true));
  EXPECT_FALSE(world.checkSphere({2, 0, 0}, 0.2f));  // only the trigger is there
  EXPECT_FALSE(world.checkSphere({0, 5, 0}, 1.0f));
}

TEST_F(QueryTest, MovedStaticColliderIsFoundAtItsNewPlace) {
  // The world is not stepped before the rays, so queries must see the new pose at once. The second
  // ray checks that nothing is left at the old place.
  world.setTransform(layer1.body, {5, 10, 0}, Quat::identity());
  auto hit = world.raycast({0, 10, 0}, {1, 0, 0}, 20);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, layer1.collider);
  auto below = world.raycast({0, 0, 0}, {1, 0, 0}, 20);
  ASSERT_TRUE(below.has_value());
  EXPECT_EQ(below->collider, layer2.collider);
}

TEST_F(QueryTest, DisabledAndRemovedCollidersAreNotHit) {
  world.setColliderEnabled(layer1.collider, false);
  auto hit = world.raycast({0, 0, 0}, {1, 0, 0}, 20);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, layer2.collider);
  // With layer 1 disabled and layer 2 removed only the trigger remains, which the default query
  // skips. Disabling keeps the collider's id valid, so it can be switched on again below.
  world.removeCollider(layer2.collider);
  EXPECT_FALSE(world.raycast({0, 0, 0}, {1, 0, 0}, 20).has_value());
  world.setColliderEnabled(layer1.collider, true);
  EXPECT_TRUE(world.raycast({0, 0, 0}, {1, 0, 0}, 20).has_value());
}

TEST_F(QueryTest, BadArgumentsGiveNoHit) {
  EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 0}, 20).has_value());
  EXPECT_FALSE(world.raycast({NAN, 0, 0}, {1, 0, 0}, 20).has_value());
  EXPECT_FALSE(world.raycast({0, 0, 0}, {1, 0, 0}, -1).has_value());
  // An infinite range is valid input, unlike the zero direction, NaN origin and negative range
  // above, which must give an empty result.
  EXPECT_TRUE(world.raycast({0, 0, 0}, {1, 0, 0}, INFINITY).has_value());
  EXPECT_FALSE(world.sphereCast({0, 0, 0}, 0, {1, 0, 0}, 20).has_value());
  EXPECT_TRUE(world.overlapSphere({0, 0, 0}, -1).empty());
}

}  // namespace
}  // namespace engine::physics::test
