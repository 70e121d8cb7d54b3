// Many objects destroyed in one frame: the lists they leave must close up
// around them, keep their order, and leave every survivor ticking exactly
// once and findable, however the destroyed ones were spread.

#include <gmock/gmock.h>

#include <set>

#include "tests/engine/core/core_fixture.h"

namespace engine::testing {
namespace {
using ::testing::ElementsAreArray;

using DestroyManyTest = CoreTest;

struct Counted : Behaviour {
  int updates = 0;
  int lateUpdates = 0;
  bool started = false;
  std::function<void(Counted&)> onDestroy;
  void Start() override { started = true; }
  void Update() override { ++updates; }
  void LateUpdate() override { ++lateUpdates; }
  void OnDestroy() override {
    if (onDestroy) onDestroy(*this);
  }
};

constexpr int kCount = 40;

// kCount roots "O0".."O39" tagged "Box", each with a Counted; every fifth has a child with one too.
std::vector<GameObject*> makeRow() {
  std::vector<GameObject*> row;
  for (int i = 0; i < kCount; ++i) {
    GameObject* g = GameObject::Create("O" + std::to_string(i));
    g->tag = "Box";
    g->AddComponent<Counted>();
    if (i % 5 == 0) GameObject::Create("Kid", g->transform())->AddComponent<Counted>();
    row.push_back(g);
  }
  return row;
}

std::vector<std::string> rootNames() {
  std::vector<std::string> out;
  for (auto& g : World::get().objects())
    if (!g->transform()->parent()) out.push_back(g->name);
  return out;
}

// After one more frame: every living Counted ticked once, the lists hold the
// living roots in creation order, and each lookup finds exactly those.
void expectOnly(const std::vector<std::string>& living, const std::string& why) {
  SCOPED_TRACE(why);
  for (auto& g : World::get().objects())
    for (Counted* c : g->GetComponents<Counted>()) {
      c->updates = 0;
      c->lateUpdates = 0;
    }
  World::get().tick(0.1f);
  size_t counted = 0;
  for (auto& g : World::get().objects())
    for (Counted* c : g->GetComponents<Counted>()) {
      EXPECT_EQ(c->updates, 1) << g->path();
      EXPECT_EQ(c->lateUpdates, 1) << g->path();
      ++counted;
    }
  EXPECT_THAT(rootNames(), ElementsAreArray(living));
  std::vector<std::string> tagged;
  for (GameObject* g : GameObject::FindGameObjectsWithTag("Box")) tagged.push_back(g->name);
  EXPECT_THAT(tagged, ElementsAreArray(living));
  const std::set<std::string> alive(living.begin(), living.end());
  for (int i = 0; i < kCount + 10; ++i) {
    const std::string name = "O" + std::to_string(i);
    EXPECT_EQ(GameObject::Find(name) != nullptr, alive.count(name) == 1) << name;
  }
  size_t objects = 0, kids = 0;
  for (auto& g : World::get().objects()) {
    ++objects;
    kids += g->name == "Kid";
  }
  EXPECT_EQ(World::get().liveObjectCount(), objects);
  EXPECT_GE(counted, objects);
  EXPECT_EQ(objects, living.size() + kids);
}

TEST_F(DestroyManyTest, SurvivorsTickOnceAndAreFoundWhicheverOnesAreDestroyed) {
  struct Case {
    const char* name;
    std::vector<int> doomed;
  };
  std::vector<int> all, everyOther, firstHalf;
  for (int i = 0; i < kCount; ++i) {
    all.push_back(i);
    if (i % 2) everyOther.push_back(i);
    if (i < kCount / 2) firstHalf.push_back(i);
  }
  const Case cases[] = {
      {"the first", {0}},
      {"the middle", {kCount / 2}},
      {"the last", {kCount - 1}},
      {"first, middle and last", {0, kCount / 2, kCount - 1}},
      {"every other", everyOther},
      {"the first half, last first", {firstHalf.rbegin(), firstHalf.rend()}},
      {"all", all},
  };
  for (const Case& c : cases) {
    World::get().reset();
    std::vector<GameObject*> row = makeRow();
    frames(1);
    for (int i : c.doomed) Destroy(row[static_cast<size_t>(i)]);
    World::get().flushDestroyed();
    std::vector<std::string> living;
    for (int i = 0; i < kCount; ++i)
      if (std::find(c.doomed.begin(), c.doomed.end(), i) == c.doomed.end())
        living.push_back("O" + std::to_string(i));
    expectOnly(living, c.name);

    // New objects join behind the survivors, in order, and a second round of destroys still holds.
    for (int i = kCount; i < kCount + 3; ++i) GameObject::Create("O" + std::to_string(i))->tag = "Box";
    living.insert(living.end(), {"O" + std::to_string(kCount), "O" + std::to_string(kCount + 1),
                                 "O" + std::to_string(kCount + 2)});
    World::get().objects().front()->AddComponent<Counted>();  // a behaviour for an old object, late
    for (GameObject* g : {GameObject::Find("O" + std::to_string(kCount + 1)),
                          living.size() > 4 ? GameObject::Find(living.front()) : nullptr})
      if (g) {
        living.erase(std::find(living.begin(), living.end(), g->name));
        Destroy(g);
      }
    for (int i = kCount; i < kCount + 3; ++i)
      if (GameObject* g = GameObject::Find("O" + std::to_string(i))) g->AddComponent<Counted>();
    frames(1);  // Start for the new ones
    expectOnly(living, std::string(c.name) + ", then more");
  }
}

TEST_F(DestroyManyTest, ObjectsThatDestroyOthersInOnDestroy) {
  std::vector<GameObject*> row = makeRow();
  frames(1);
  auto counted = [&](int i) { return row[static_cast<size_t>(i)]->GetComponent<Counted>(); };
  auto name = [](int i) { return "O" + std::to_string(i); };
  // 3 takes down 30 (later in the list) and 1 (earlier, and already queued in
  // the same round); 30 takes down 31; 10 looks one up while the list has
  // holes and makes a new object.
  counted(3)->onDestroy = [&](Counted&) {
    Destroy(row[30]);
    Destroy(row[1]);
  };
  counted(30)->onDestroy = [&](Counted&) { Destroy(GameObject::Find(name(31))); };
  GameObject* found = nullptr;
  counted(10)->onDestroy = [&](Counted&) {
    found = GameObject::Find(name(12));
    GameObject* made = GameObject::Create(name(kCount));
    made->tag = "Box";
    made->AddComponent<Counted>();
  };
  // 20 destroys its own neighbour's component only: the object stays, its behaviour goes.
  counted(20)->onDestroy = [&](Counted&) { Destroy(counted(21)); };
  for (int i : {3, 1, 10, 20}) Destroy(row[static_cast<size_t>(i)]);
  World::get().flushDestroyed();

  EXPECT_EQ(found, row[12]);
  std::vector<std::string> living;
  for (int i = 0; i < kCount; ++i)
    if (i != 1 && i != 3 && i != 10 && i != 20 && i != 30 && i != 31) living.push_back(name(i));
  living.push_back(name(kCount));
  frames(1);                                            // Start for the one made in OnDestroy
  GameObject::Find(name(21))->AddComponent<Counted>();  // a behaviour again, in a slot of its own
  expectOnly(living, "after the chain");
}

TEST_F(DestroyManyTest, ABehaviourDestroyedBeforeItsStartNeverStarts) {
  std::vector<GameObject*> row = makeRow();  // all waiting for Start
  std::vector<Ref<Counted>> kept;
  for (GameObject* g : row) kept.push_back(g->GetComponent<Counted>());
  for (size_t i = 0; i < row.size(); i += 3) Destroy(row[i]);
  Destroy(row[1]->GetComponent<Counted>());
  World::get().flushDestroyed();
  frames(1);
  for (size_t i = 0; i < row.size(); ++i) {
    if (i % 3 == 0 || i == 1) {
      EXPECT_FALSE(kept[i]) << i;
    } else {
      ASSERT_TRUE(kept[i]) << i;
      EXPECT_TRUE(kept[i]->started) << i;
      EXPECT_EQ(kept[i]->updates, 1) << i;
    }
  }
}

}  // namespace
}  // namespace engine::testing
