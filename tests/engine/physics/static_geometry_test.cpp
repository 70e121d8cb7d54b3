// What the static colliders publish as the scene's static geometry
// (World::staticGeometry), which the navigation mesh is built from.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/engine/physics/physics_scene_fixture.h"

namespace engine::test {
namespace {

Vec3 minOf(const StaticGeometry& g) {
  Vec3 m = g.vertices.at(0);
  for (Vec3 v : g.vertices) m = vmin(m, v);
  return m;
}
Vec3 maxOf(const StaticGeometry& g) {
  Vec3 m = g.vertices.at(0);
  for (Vec3 v : g.vertices) m = vmax(m, v);
  return m;
}

void expectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

StaticGeometry published() { return World::get().staticGeometry(); }

BoxCollider* unitBox(const std::string& name) {
  GameObject* go = GameObject::Create(name);
  go->transform()->setPosition({0.5f, 0.5f, 0.5f});
  return go->AddComponent<BoxCollider>();
}

using StaticCollidersTest = PhysicsSceneTest;

TEST_F(StaticCollidersTest, OnlyEnabledSolidCollidersWithoutBodiesCount) {
  struct Case {
    const char* what;
    std::function<void(BoxCollider*)> change;
    int triangles;
  };
  const Case cases[] = {
      {"static box", [](BoxCollider*) {}, 12},
      {"trigger", [](BoxCollider* b) { b->isTrigger = true; }, 0},
      {"disabled collider", [](BoxCollider* b) { b->setEnabled(false); }, 0},
      {"inactive object", [](BoxCollider* b) { b->gameObject()->SetActive(false); }, 0},
      {"dynamic body", [](BoxCollider* b) { b->gameObject()->AddComponent<Rigidbody>(); }, 0},
      {"kinematic body",
       [](BoxCollider* b) { b->gameObject()->AddComponent<Rigidbody>()->setKinematic(true); }, 0},
      {"body on a parent",
       [](BoxCollider* b) {
         GameObject* p = GameObject::Create("Body");
         p->AddComponent<Rigidbody>();
         b->transform()->SetParent(p->transform());
       },
       0},
      {"inactive parent",
       [](BoxCollider* b) {
         GameObject* p = GameObject::Create("Folder");
         b->transform()->SetParent(p->transform());
         p->SetActive(false);
       },
       0},
      {"static sphere beside it (left out)",
       [](BoxCollider* b) {
         b->setEnabled(false);
         GameObject::Create("Ball")->AddComponent<SphereCollider>();
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World::get().reset();
    BoxCollider* box = unitBox("Box");
    c.change(box);
    StaticGeometry g = published();
    EXPECT_EQ(g.indices.size(), static_cast<size_t>(c.triangles) * 3);
    EXPECT_EQ(g.shapeCount, c.triangles > 0 ? 1 : 0);
  }
}

TEST_F(StaticCollidersTest, BoxFollowsCentreSizeAndTheWorldMatrix) {
  GameObject* parent = GameObject::Create("Parent");
  parent->transform()->setPosition({10, 0, 0});
  GameObject* go = GameObject::Create("Shelf", parent->transform());
  go->transform()->localPosition = {0, 1, 0};
  go->transform()->localRotation = Quat::euler(0, 90, 0);  // local +X becomes world -Z
  go->transform()->localScale = {2, 1, 1};
  auto* box = go->AddComponent<BoxCollider>();
  box->size = {1, 2, 4};
  box->center = {0.5f, 0, 0};

  StaticGeometry g = published();
  ASSERT_EQ(g.vertices.size(), 8u);
  // Local box x 0..1, y -1..1, z -2..2; scaled x 0..2; the quarter turn
  // (clockwise from above) takes local +X to world -Z and +Z to +X; then
  // moved by (10, 1, 0).
  expectNear(minOf(g), {8, 0, -2});
  expectNear(maxOf(g), {12, 2, 0});
}

TEST_F(StaticCollidersTest, MeshCollidersUseTheirVerticesOrAPrimitive) {
  GameObject* a = GameObject::Create("Ramp");
  a->transform()->setPosition({0, 1, 0});
  auto* ramp = a->AddComponent<MeshCollider>();
  ramp->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
  ramp->indices = {0, 1, 2, 2, 1, 3};
  StaticGeometry g = published();
  EXPECT_EQ(g.indices.size(), 6u);
  EXPECT_NEAR(minOf(g).y, 1, 1e-5f);

  ramp->vertices.clear();
  ramp->indices.clear();
  ramp->mesh = "plane";  // 10 x 10, ten quads a side
  g = published();
  EXPECT_EQ(g.indices.size(), 10u * 10u * 2u * 3u);
  EXPECT_NEAR(maxOf(g).x - minOf(g).x, 10, 1e-4f);
}

TEST_F(StaticCollidersTest, BadMeshDataIsSkippedWithALogLine) {
  std::vector<std::string> lines;
  const int sink = Log::addSink([&](LogLevel, std::string_view m) { lines.emplace_back(m); });
  auto count = [&](std::string_view part) {
    int n = 0;
    for (const std::string& l : lines) n += l.find(part) != std::string::npos;
    return n;
  };
  GameObject* a = GameObject::Create("Broken");
  auto* mesh = a->AddComponent<MeshCollider>();
  mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  mesh->indices = {0, 1, 2, 0, 1, 7, -1, 0, 1, 2};  // one good triangle, two bad, a stray index
  GameObject* b = GameObject::Create("FromFile");
  b->AddComponent<MeshCollider>()->mesh = "meshes/sofa_not_supported.obj";
  GameObject* c = GameObject::Create("FromFileToo");
  c->AddComponent<MeshCollider>()->mesh = "meshes/sofa_not_supported.obj";
  lines.clear();  // the physics world's own complaints about the same colliders

  StaticGeometry g = published();
  Log::removeSink(sink);
  EXPECT_EQ(g.indices.size(), 3u);
  EXPECT_EQ(g.shapeCount, 1);
  EXPECT_EQ(count("skipped 2 triangles"), 1);
  EXPECT_EQ(count("sofa_not_supported"), 1);  // once per name, not per object
  for (int i : g.indices) EXPECT_LT(i, static_cast<int>(g.vertices.size()));
}

// The same scene built twice gives the same soup, vertex for vertex: the
// navigation cache is keyed by its hash.
TEST_F(StaticCollidersTest, TheSameSceneGivesTheSameTrianglesInTheSameOrder) {
  auto build = [] {
    World::get().reset();
    GameObject* floor = GameObject::Create("Floor");
    floor->transform()->localScale = {8, 0.2f, 8};
    floor->AddComponent<BoxCollider>();
    GameObject* ramp = GameObject::Create("Ramp");
    ramp->AddComponent<MeshCollider>()->mesh = "quad";
    ramp->transform()->setPosition({2, 0.5f, 0});
    floor->AddComponent<BoxCollider>()->center = {0, 5, 0};  // a second shape on an earlier object
    return published();
  };
  const StaticGeometry first = build();
  const StaticGeometry second = build();
  EXPECT_EQ(first.shapeCount, 3);
  EXPECT_EQ(first.indices, second.indices);
  ASSERT_EQ(first.vertices.size(), second.vertices.size());
  for (size_t i = 0; i < first.vertices.size(); ++i) EXPECT_EQ(first.vertices[i], second.vertices[i]) << i;
  // Objects in creation order, each object's colliders in its component order.
  EXPECT_NEAR(first.vertices[8].y, 0.9f, 1e-5f);  // the floor's second box (y 0.9..1.1), then the ramp
}

}  // namespace
}  // namespace engine::test
