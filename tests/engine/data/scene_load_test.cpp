// Scene files that load: references, prefab instances with overrides,
// templates for Instantiate and handler bindings.

#include <gtest/gtest.h>

#include "tests/engine/data/data_fixture.h"

namespace engine::test {
namespace {

// A reference is an @ path to an object, with an optional :Type that picks one of its components.
// A path normally starts with the name of a root object, while "@." starts at the object that
// holds the component. The type of the field decides what arrives: "@./Arm/Wrist" names an object,
// yet the field where, which holds a transform, receives the Transform of Wrist.
TEST_F(DataTest, ReferencesByPathTypeAndRelativeToTheHolder) {
  ASSERT_TRUE(load(R"({"name": "Test", "objects": [
    {"name": "House", "children": [
      {"name": "Kitchen", "children": [{"name": "Chest", "components": [{"type": "Marker", "note": "chest"}]}]}]},
    {"name": "Player", "components": [{"type": "Probe", "count": 3}]},
    {"name": "Holder", "components": [{"type": "Probe",
       "target": "@House/Kitchen/Chest", "peer": "@Player:Probe", "where": "@House/Kitchen:Transform",
       "list": ["@House", null, "@."]}],
     "children": [{"name": "Hand", "children": [{"name": "Finger"}]}]},
    {"name": "Self", "components": [{"type": "Probe", "target": "@.", "where": "@./Arm/Wrist",
       "helper": "@House/Kitchen/Chest"}],
     "children": [{"name": "Arm", "children": [{"name": "Wrist"}]}]}
  ]})"));
  Probe* holder = find("Holder")->GetComponent<Probe>();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->target.get(), find("House/Kitchen/Chest"));
  EXPECT_EQ(holder->peer.get(), find("Player")->GetComponent<Probe>());
  EXPECT_EQ(holder->peer->count, 3);
  EXPECT_EQ(holder->where.get(), find("House/Kitchen")->transform());
  ASSERT_EQ(holder->list.size(), 3u);
  EXPECT_EQ(holder->list[0].get(), find("House"));
  // A null entry keeps its place in the list as an empty reference, so the entries after it do not
  // shift: "@." is still at index 2.
  EXPECT_FALSE(holder->list[1]);
  EXPECT_EQ(holder->list[2].get(), find("Holder"));

  Probe* self = find("Self")->GetComponent<Probe>();
  EXPECT_EQ(self->target.get(), find("Self"));
  EXPECT_EQ(self->where.get(), find("Self/Arm/Wrist")->transform());
  // Held by its base, found as the one component of the narrowed type.
  EXPECT_EQ(self->helper.get(), find("House/Kitchen/Chest")->GetComponent<Marker>());
}

// An instance ends up as the prefab with its own values laid over it, field by field. On BigCrate
// count goes from 1 to 7 while label stays "crate"; on its Lid label changes while count stays 5.
// A component type that the prefab's object lacks, here Marker, is added.
TEST_F(DataTest, PrefabInstanceWithOverrides) {
  write("prefabs/crate.json", R"({"name": "Crate", "tag": "Box", "layer": 3,
    "components": [{"type": "Probe", "count": 1, "label": "crate", "target": "@./Lid"}],
    "children": [{"name": "Lid", "transform": {"position": [0, 1, 0]},
                  "components": [{"type": "Probe", "count": 5, "label": "lid"}]}]})");
  ASSERT_TRUE(load(R"({"objects": [
    {"prefab": "prefabs/crate.json", "name": "BigCrate", "transform": {"position": [1, 2, 3]},
     "components": [{"type": "Probe", "count": 7}, {"type": "Marker", "note": "added"}],
     "overrides": [{"path": "Lid", "active": false, "components": [{"type": "Probe", "label": "open"}]}]},
    {"prefab": "prefabs/crate.json"}
  ]})"));
  GameObject* big = find("BigCrate");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->tag, "Box");
  EXPECT_EQ(big->layer, 3);
  EXPECT_EQ(big->transform()->position(), Vec3(1, 2, 3));
  Probe* p = big->GetComponent<Probe>();
  EXPECT_EQ(p->count, 7);        // overridden
  EXPECT_EQ(p->label, "crate");  // kept from the prefab
  ASSERT_NE(big->GetComponent<Marker>(), nullptr);
  EXPECT_EQ(big->GetComponent<Marker>()->note, "added");
  EXPECT_EQ(big->GetComponents<Probe>().size(), 1u);  // overridden in place, not added twice

  // Find on a transform reaches the child even though the override made it inactive, unlike the
  // fixture's find.
  Transform* lid = big->transform()->Find("Lid");
  ASSERT_NE(lid, nullptr);
  EXPECT_FALSE(lid->gameObject()->activeSelf());
  Probe* lp = lid->gameObject()->GetComponent<Probe>();
  EXPECT_EQ(lp->label, "open");
  EXPECT_EQ(lp->count, 5);
  // A reference inside the prefab points into this instance, not the template.
  EXPECT_EQ(p->target.get(), lid->gameObject());
  // The Lid keeps its local offset and rides on the position given to the instance: (1, 2, 3) +
  // (0, 1, 0) = (1, 3, 3).
  EXPECT_EQ(lid->position(), Vec3(1, 3, 3));

  // The plain instance keeps the prefab's values.
  GameObject* plain = find("Crate");
  // This entry gives no name, so it is found under the prefab's own. Its values also show that the
  // overrides of BigCrate were not written back into the prefab that both share.
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetComponent<Probe>()->count, 1);
  EXPECT_TRUE(plain->transform()->Find("Lid")->gameObject()->activeSelf());
  EXPECT_EQ(plain->GetComponent<Probe>()->target.get(), plain->transform()->Find("Lid")->gameObject());
}

// A "prefab:" string in an object field yields a template: an object outside the scene that serves
// as the source for copies. Two fields that name the same file share one template, so changing it
// through one of them would show in the other.
TEST_F(DataTest, TemplateFieldIsCopiedByInstantiate) {
  write("prefabs/piece.json",
        R"({"name": "Piece", "components": [{"type": "Probe", "count": 9, "target": "@./Tip"}],
    "children": [{"name": "Tip"}]})");
  ASSERT_TRUE(load(R"({"objects": [
    {"name": "Spawner", "components": [{"type": "Probe", "piece": "prefab:prefabs/piece.json"}]},
    {"name": "Other", "components": [{"type": "Probe", "piece": "prefab:prefabs/piece.json"}]}
  ]})"));
  Probe* spawner = find("Spawner")->GetComponent<Probe>();
  ASSERT_TRUE(spawner->piece);
  EXPECT_TRUE(spawner->piece->isTemplate());
  EXPECT_FALSE(spawner->piece->activeInHierarchy());
  EXPECT_EQ(find("Piece"), nullptr);  // a template is not in the scene
  // Loaded once per scene.
  EXPECT_EQ(spawner->piece.get(), find("Other")->GetComponent<Probe>()->piece.get());

  // The copy's target must lead to its own Tip. Copied as a plain pointer, it would still lead
  // into the template.
  GameObject* made = Instantiate(spawner->piece.get(), Vec3(0, 0, 5), Quat());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name, "Piece(Clone)");
  EXPECT_FALSE(made->isTemplate());
  EXPECT_TRUE(made->activeInHierarchy());
  EXPECT_EQ(made->GetComponent<Probe>()->count, 9);
  EXPECT_EQ(made->GetComponent<Probe>()->target.get(), made->transform()->Find("Tip")->gameObject());
  EXPECT_EQ(made->transform()->position(), Vec3(0, 0, 5));
}

// A binding has a short form, with path, type and handler in one string, and an object form that
// can also carry an argument. Target stands after Button in the scene, so a reference may point
// forward to an object described later.
TEST_F(DataTest, HandlerBindingsCallTheirTargets) {
  ASSERT_TRUE(load(R"({"objects": [
    {"name": "Button", "components": [{"type": "Probe", "onPoke": [
      "@Target:Probe.poke", {"target": "@Target:Probe", "handler": "add", "arg": 10}]}]},
    {"name": "Target", "components": [{"type": "Probe"}]}
  ]})"));
  Probe* button = find("Button")->GetComponent<Probe>();
  Probe* target = find("Target")->GetComponent<Probe>();
  ASSERT_EQ(button->onPoke.size(), 2u);
  // poke adds 1 and add brings its arg of 10, so poked ends at 11. If one of the two did not run,
  // it would be 10 or 1.
  invokeBindings(button->onPoke);
  EXPECT_EQ(target->poked, 11);
}

TEST_F(DataTest, SceneLoadRunsAwakeAndKeepsInactiveObjectsAsleep) {
  ASSERT_TRUE(load(R"({"objects": [
    {"name": "On", "components": [{"type": "Probe"}]},
    {"name": "Off", "active": false, "components": [{"type": "Probe"}]}
  ]})"));
  GameObject* on = find("On");
  ASSERT_NE(on, nullptr);
  EXPECT_TRUE(on->GetComponent<Probe>()->awoken());
  EXPECT_EQ(find("Off"), nullptr);  // Find sees active objects only
  GameObject* off = nullptr;
  // The world's own list also holds inactive objects, so the search goes through that.
  for (auto& g : World::get().objects())
    if (g->name == "Off") off = g.get();
  ASSERT_NE(off, nullptr);
  EXPECT_FALSE(off->GetComponent<Probe>()->awoken());
  // Activation wakes the component within the call: the check follows with no world tick in
  // between.
  off->SetActive(true);
  EXPECT_TRUE(off->GetComponent<Probe>()->awoken());
}

}  // namespace
}  // namespace engine::test
