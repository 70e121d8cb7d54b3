/*
 * Builds small scenes and checks the triangles that gatherStaticGeometry() collects from their
 * colliders. The tests cover which colliders count, how a collider's shape and transform become
 * world-space vertices, and what happens to bad mesh data. Each scene is set up through the World
 * that the gathering reads, so leftover objects would change the counts.
 */
#include "engine/nav/nav_geometry.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/nav/nav_scene_fixture.h"

namespace engine::test {
namespace {

Vec3 minOf(const NavGeometry& g) {
  // at() throws on an empty list, so a gather that found nothing fails the test instead of reading
  // past the end.
  Vec3 m = g.vertices.at(0);
  for (Vec3 v : g.vertices) m = vmin(m, v);
  return m;
}
Vec3 maxOf(const NavGeometry& g) {
  Vec3 m = g.vertices.at(0);
  for (Vec3 v : g.vertices) m = vmax(m, v);
  return m;
}

void expectNear(Vec3 a, Vec3 b) {
  // Compares with a tolerance because rotating by a quarter turn leaves small rounding errors in
  // the coordinates.
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

using NavGeometryTest = NavScene;

// Which colliders the mesh is built from.
TEST_F(NavGeometryTest, OnlyEnabledSolidCollidersWithoutBodiesCount) {
  // Each case starts from the same valid box and makes one change before gathering. A box that
  // counts gives 12 triangles, two for each of its six faces.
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
         // The box has no body of its own here; one further up the hierarchy is enough to exclude
         // it.
         GameObject* p = GameObject::Create("Body");
         p->AddComponent<Rigidbody>();
         b->transform()->SetParent(p->transform());
       },
       0},
      {"inactive parent",
       [](BoxCollider* b) {
         // The box itself stays active, so this shows that the parent's state is taken into
         // account.
         GameObject* p = GameObject::Create("Folder");
         b->transform()->SetParent(p->transform());
         p->SetActive(false);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the reset, boxes from earlier cases would still be in the world and add to the
    // counts.
    World::get().reset();
    BoxCollider* box = makeBox("Box", {0, 0, 0}, {1, 1, 1});
    c.change(box);
    NavGeometry g = gatherStaticGeometry();
    // Three indices make a triangle, so the static box must give 36.
    EXPECT_EQ(g.indices.size(), static_cast<size_t>(c.triangles) * 3);
    EXPECT_EQ(g.colliderCount, c.triangles > 0 ? 1 : 0);
  }
}

TEST_F(NavGeometryTest, BoxFollowsCentreSizeAndTheWorldMatrix) {
  GameObject* parent = GameObject::Create("Parent");
  parent->transform()->setPosition({10, 0, 0});
  GameObject* go = GameObject::Create("Shelf", parent->transform());
  go->transform()->localPosition = {0, 1, 0};
  go->transform()->localRotation = Quat::euler(0, 90, 0);  // local +X becomes world -Z
  go->transform()->localScale = {2, 1, 1};
  auto* box = go->AddComponent<BoxCollider>();
  box->size = {1, 2, 4};
  box->center = {0.5f, 0, 0};

  NavGeometry g = gatherStaticGeometry();
  // Eight vertices mean the faces share their corners. The check is fatal because the bounds below
  // need vertices to work on.
  ASSERT_EQ(g.vertices.size(), 8u);
  // Local box x 0..1, y -1..1, z -2..2; scaled x 0..2; the quarter turn
  // (clockwise from above) takes local +X to world -Z and +Z to +X; then
  // moved by (10, 1, 0).
  expectNear(minOf(g), {8, 0, -2});
  // Local z -2..2 becomes world x 8..12, local y -1..1 becomes 0..2, and scaled local x 0..2
  // becomes world z 0..-2.
  expectNear(maxOf(g), {12, 2, 0});
}

TEST_F(NavGeometryTest, MeshCollidersUseTheirVerticesOrAPrimitive) {
  GameObject* a = GameObject::Create("Ramp");
  a->transform()->setPosition({0, 1, 0});
  auto* ramp = a->AddComponent<MeshCollider>();
  ramp->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
  ramp->indices = {0, 1, 2, 2, 1, 3};
  NavGeometry g = gatherStaticGeometry();
  EXPECT_EQ(g.indices.size(), 6u);
  // The ramp's own vertices lie at y 0, so a result of 1 shows that the object's position was
  // applied.
  EXPECT_NEAR(minOf(g).y, 1, 1e-5f);

  // With its own vertices and indices gone, the collider falls back to the primitive named in
  // mesh.
  ramp->vertices.clear();
  ramp->indices.clear();
  ramp->mesh = "plane";  // 10 x 10, ten quads a side
  g = gatherStaticGeometry();
  EXPECT_EQ(g.indices.size(), 10u * 10u * 2u * 3u);
  EXPECT_NEAR(maxOf(g).x - minOf(g).x, 10, 1e-4f);
}

TEST_F(NavGeometryTest, BadMeshDataIsSkippedWithALogLine) {
  LogLines log;
  GameObject* a = GameObject::Create("Broken");
  auto* mesh = a->AddComponent<MeshCollider>();
  mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  // Only 0, 1, 2 is usable: 7 is past the three vertices, -1 is negative, and the final 2 does not
  // complete a triangle, so it is not counted among the skipped ones.
  mesh->indices = {0, 1, 2, 0, 1, 7, -1, 0, 1, 2};  // one good triangle, two bad, a stray index
  GameObject* b = GameObject::Create("FromFile");
  b->AddComponent<MeshCollider>()->mesh = "meshes/sofa_not_supported.obj";
  GameObject* c = GameObject::Create("FromFileToo");
  c->AddComponent<MeshCollider>()->mesh = "meshes/sofa_not_supported.obj";

  NavGeometry g = gatherStaticGeometry();
  EXPECT_EQ(g.indices.size(), 3u);
  // The two colliders with an unsupported mesh name add no triangles and are not counted either.
  EXPECT_EQ(g.colliderCount, 1);
  EXPECT_EQ(log.count("skipped 2 triangles"), 1);
  EXPECT_EQ(log.count("sofa_not_supported"), 1);  // once per name, not per object
  for (int i : g.indices) EXPECT_LT(i, static_cast<int>(g.vertices.size()));
}

}  // namespace
}  // namespace engine::test
