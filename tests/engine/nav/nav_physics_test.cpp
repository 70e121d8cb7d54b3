// The navigation on physics colliders, as the game has it: the static
// colliders reach the mesh through World::staticGeometry, and bodies,
// triggers and switched-off colliders never become walls.

#include <gtest/gtest.h>

#include "engine/physics/components.h"
#include "engine/physics/physics_system.h"
#include "tests/engine/nav/nav_scene_fixture.h"

namespace engine::test {
namespace {

BoxCollider* colliderBox(const std::string& name, Vec3 min, Vec3 max, Transform* parent = nullptr) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform()->setPosition((min + max) * 0.5f);
  auto* box = go->AddComponent<BoxCollider>();
  box->size = max - min;
  return box;
}

// The house in BoxColliders, and what must not become walls: a crate that
// can be pushed (in the doorway), a trigger over the stairs, a switched-off
// collider in the south room, a sphere by the table.
GameObject* buildColliderHouse() {
  GameObject* house = buildHouse(colliderBox);
  Transform* root = house->transform();
  colliderBox("Crate", {-0.6f, 0, -0.6f}, {0.6f, 1.2f, 0.6f}, root)->gameObject()->AddComponent<Rigidbody>();
  colliderBox("StairTrigger", {kStairMinX, 0, kStairMinZ}, {kStairMaxX, 3, kStairMaxZ}, root)->isTrigger =
      true;
  colliderBox("Disabled", {-8, 0, -7}, {-4, 2, -3}, root)->setEnabled(false);
  GameObject* ball = GameObject::Create("Ball", root);
  ball->transform()->setPosition({-7, 0.5f, 4});
  ball->AddComponent<SphereCollider>();
  return house;
}

class NavOnPhysicsTest : public NavScene {
 protected:
  void SetUp() override {
    NavScene::SetUp();
    registerPhysicsComponents();
    PhysicsSystem::reset();
  }
  void TearDown() override {
    NavScene::TearDown();
    PhysicsSystem::reset();
  }
};

TEST_F(NavOnPhysicsTest, TheCollidersGiveTheTrianglesOfTheBoxesTheyStandFor) {
  buildBoxHouse();
  const StaticGeometry boxes = World::get().staticGeometry();
  World::get().reset();
  buildColliderHouse();
  const StaticGeometry colliders = World::get().staticGeometry();

  EXPECT_EQ(colliders.shapeCount, boxes.shapeCount);
  EXPECT_EQ(colliders.indices, boxes.indices);
  ASSERT_EQ(colliders.vertices.size(), boxes.vertices.size());
  for (size_t i = 0; i < boxes.vertices.size(); ++i) EXPECT_EQ(colliders.vertices[i], boxes.vertices[i]) << i;
  const NavBuildSettings settings;
  EXPECT_EQ(NavMesh::hashGeometry(colliders.vertices, colliders.indices, settings),
            NavMesh::hashGeometry(boxes.vertices, boxes.indices, settings));
}

TEST_F(NavOnPhysicsTest, WalksUpstairsPastTheCrateAndUnderTheTrigger) {
  NavMeshAgent* agent = nullptr;
  load([&] {
    buildColliderHouse();
    agent = makeAgent(kGroundStart, "GrandPa");
  });
  ASSERT_TRUE(agent->isOnNavMesh());
  ASSERT_TRUE(agent->SetDestination(kUpstairsGoal));
  ASSERT_TRUE(runUntil(60, [&] { return arrived(agent); }));
  EXPECT_LT(horizontal(agent->transform()->position(), kUpstairsGoal), 0.15f);
  EXPECT_NEAR(agent->transform()->position().y, 3.0f, 0.03f);
}

TEST_F(NavOnPhysicsTest, ColliderOnlyOnAKinematicBodyGivesNoMesh) {
  LogLines log;
  NavMeshAgent* agent = nullptr;
  load([&] {
    agent = makeAgent({1, 0, 1});
    agent->gameObject()->AddComponent<BoxCollider>();
    agent->gameObject()->AddComponent<Rigidbody>()->setKinematic(true);
  });
  EXPECT_FALSE(Navigation::ready());
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_EQ(log.count("no static geometry"), 1);
}

}  // namespace
}  // namespace engine::test
