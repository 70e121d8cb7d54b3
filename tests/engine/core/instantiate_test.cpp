// Instantiate: deep copies of objects and components through the registry.

#include <gmock/gmock.h>

#include "engine/core/registry.h"
#include "tests/engine/core/core_fixture.h"

namespace engine::testing {
namespace {
using ::testing::ElementsAre;

// Checks that Instantiate builds an independent copy of an object tree, using components whose
// fields and handlers the registry knows by name. Holder carries plain values, references, a list
// and bindings, so one copy exercises each kind of field, and it records its wake-up calls under
// its object's name. The tests build originals, copy them, then compare pointers to tell a
// reference moved into the copy from one left alone. Where callback order matters, take() empties
// the shared log before the copy is made.
class Holder : public Behaviour {
 public:
  int value = 0;
  std::string note;
  Ref<GameObject> inside;  // re-pointed when it points into the copied tree
  Ref<Holder> peer;
  Ref<GameObject> outside;  // kept when it points elsewhere
  std::vector<Ref<Transform>> list;
  std::vector<HandlerBinding> bindings;
  // Counts calls on this one instance and is not among the registered fields, so it shows which
  // Holder a binding reached.
  int pokes = 0;

  // The object's name goes into the log because a copied root gets "(Clone)" added, which tells
  // its calls from the original's.
  void Awake() override { record(name() + ".Awake"); }
  void OnEnable() override { record(name() + ".OnEnable"); }
  void Poke() { ++pokes; }
};

// Left out of SetUp's registration on purpose, so Instantiate meets a component it cannot copy.
class Unregistered : public Component {};

class InstantiateTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // Bindings find their method by string, so the handler name given here must match the "Poke"
    // used in the test's HandlerBinding.
    registry()
        .add<Holder>("TestHolder")
        .field("value", &Holder::value)
        .field("note", &Holder::note)
        .field("inside", &Holder::inside)
        .field("peer", &Holder::peer)
        .field("outside", &Holder::outside)
        .field("list", &Holder::list)
        .field("bindings", &Holder::bindings)
        .handler("Poke", &Holder::Poke);
  }
};

// Three levels, Crate, Lid and Hidden, each with a Holder, so that references, placement and
// wake-up are checked below the root too.
TEST_F(InstantiateTest, CopiesTheTreeAndRepointsReferencesThatPointInsideIt) {
  GameObject* external = GameObject::Create("External");
  GameObject* root = GameObject::Create("Crate");
  root->tag = "Box";
  root->layer = 5;
  GameObject* lid = GameObject::Create("Lid", root->transform());
  lid->transform()->localPosition = {0, 1, 0};
  GameObject* hidden = GameObject::Create("Hidden", lid->transform());
  hidden->SetActive(false);
  auto* h = root->AddComponent<Holder>();
  auto* lidHolder = lid->AddComponent<Holder>();
  hidden->AddComponent<Holder>();
  h->value = 7;
  h->note = "fragile";
  h->inside = lid;
  h->peer = lidHolder;
  h->outside = external;
  // Two entries inside the tree and one outside: the choice to re-point is made for each element,
  // not for the list as a whole.
  h->list = {root->transform(), lid->transform(), external->transform()};
  h->bindings = {HandlerBinding{lidHolder, "Poke", {}, false}};
  lidHolder->value = 3;
  // Drops the originals' own Awake and OnEnable, leaving only the copy's calls for the check
  // below.
  take();

  GameObject* copy = Instantiate(root, Vec3{10, 0, 0}, Quat::euler(0, 90, 0));
  ASSERT_NE(copy, nullptr);
  // Every Awake in the copied tree comes before the first OnEnable. Hidden's copy is missing
  // because its object is inactive.
  EXPECT_THAT(take(),
              ElementsAre("Crate(Clone).Awake", "Lid.Awake", "Crate(Clone).OnEnable", "Lid.OnEnable"));

  EXPECT_EQ(copy->tag, "Box");
  EXPECT_EQ(copy->layer, 5);
  ASSERT_EQ(copy->transform()->childCount(), 1);
  GameObject* lidCopy = copy->transform()->GetChild(0)->gameObject();
  EXPECT_EQ(lidCopy->name, "Lid");
  EXPECT_NE(lidCopy, lid);
  // The lid sits at (0, 1, 0) under a root placed at (10, 0, 0). A turn about Y leaves that offset
  // alone, giving (10, 1, 0), while forward +Z becomes +X.
  Vec3 lidPos = lidCopy->transform()->position();
  EXPECT_NEAR(lidPos.x, 10, 1e-5);
  EXPECT_NEAR(lidPos.y, 1, 1e-5);
  EXPECT_NEAR(lidCopy->transform()->forward().x, 1, 1e-5);

  ASSERT_EQ(lidCopy->transform()->childCount(), 1);
  GameObject* hiddenCopy = lidCopy->transform()->GetChild(0)->gameObject();
  EXPECT_FALSE(hiddenCopy->activeSelf());
  // The component was copied but stays asleep, as its object has not been shown.
  EXPECT_FALSE(hiddenCopy->GetComponent<Holder>()->awoken());

  auto* hc = copy->GetComponent<Holder>();
  ASSERT_NE(hc, nullptr);
  EXPECT_NE(hc, h);
  EXPECT_EQ(hc->value, 7);
  EXPECT_EQ(hc->note, "fragile");
  EXPECT_EQ(hc->inside.get(), lidCopy);
  EXPECT_EQ(hc->peer.get(), lidCopy->GetComponent<Holder>());
  EXPECT_EQ(hc->outside.get(), external);
  ASSERT_EQ(hc->list.size(), 3u);
  EXPECT_EQ(hc->list[0].get(), copy->transform());
  EXPECT_EQ(hc->list[1].get(), lidCopy->transform());
  EXPECT_EQ(hc->list[2].get(), external->transform());
  ASSERT_EQ(hc->bindings.size(), 1u);
  EXPECT_EQ(hc->bindings[0].target.get(), lidCopy->GetComponent<Holder>());
  // Calling through the copied bindings must raise the count on the copy's lid only; a target left
  // on the original would show up in lidHolder->pokes.
  invokeBindings(hc->bindings);
  EXPECT_EQ(lidCopy->GetComponent<Holder>()->pokes, 1);
  EXPECT_EQ(lidHolder->pokes, 0);

  // The original is untouched.
  EXPECT_EQ(h->inside.get(), lid);
  EXPECT_EQ(h->peer.get(), lidHolder);
  EXPECT_EQ(h->bindings[0].target.get(), lidHolder);
  EXPECT_EQ(root->name, "Crate");
}

TEST_F(InstantiateTest, TemplatesAreDataUntilInstantiated) {
  GameObject* prefab = World::get().createTemplate("Prefab");
  prefab->AddComponent<Holder>()->value = 4;
  EXPECT_TRUE(take().empty());
  EXPECT_FALSE(prefab->activeInHierarchy());
  // Frames run here to show that a template is not woken later by the loop either.
  frames(2);
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(GameObject::Find("Prefab"), nullptr);

  GameObject* a = Instantiate(prefab);
  GameObject* b = Instantiate(prefab);
  EXPECT_NE(a, b);
  EXPECT_TRUE(a->activeInHierarchy());
  EXPECT_FALSE(a->isTemplate());
  EXPECT_EQ(a->GetComponent<Holder>()->value, 4);
  // No frame runs between the two calls, so waking is part of Instantiate itself: the first copy
  // gets both callbacks before the second gets its Awake.
  EXPECT_THAT(take(), ElementsAre("Prefab(Clone).Awake", "Prefab(Clone).OnEnable", "Prefab(Clone).Awake",
                                  "Prefab(Clone).OnEnable"));
}

TEST_F(InstantiateTest, UnregisteredComponentIsSkippedWithALogLine) {
  LogCapture log;
  GameObject* go = GameObject::Create("Mixed");
  go->AddComponent<Unregistered>();
  go->AddComponent<Holder>()->value = 2;
  GameObject* copy = Instantiate(go);
  ASSERT_NE(copy, nullptr);
  // Only the unknown component is dropped; the object and its registered Holder still arrive.
  EXPECT_EQ(copy->GetComponent<Unregistered>(), nullptr);
  EXPECT_EQ(copy->GetComponent<Holder>()->value, 2);
  EXPECT_TRUE(log.contains("no registered type"));

  // A null original gives a null result and a log line instead of a crash.
  EXPECT_EQ(Instantiate(nullptr), nullptr);
  EXPECT_TRUE(log.contains("no original"));
}

TEST_F(InstantiateTest, CopyUnderAParentKeepsTheGivenWorldPlacement) {
  GameObject* parent = GameObject::Create("Parent");
  parent->transform()->localPosition = {0, 0, 5};
  parent->transform()->localScale = {2, 2, 2};
  GameObject* item = GameObject::Create("Item");
  // The position is in world space. Under a parent at (0, 0, 5) with scale 2, the copy's local
  // position has to be (0.5, 1, -1); taking (1, 2, 3) as local would put it at (2, 4, 11).
  GameObject* copy = Instantiate(item, Vec3{1, 2, 3}, Quat::identity(), parent->transform());
  EXPECT_EQ(copy->transform()->parent(), parent->transform());
  Vec3 p = copy->transform()->position();
  EXPECT_NEAR(p.x, 1, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  EXPECT_NEAR(p.z, 3, 1e-5);
}

}  // namespace
}  // namespace engine::testing
