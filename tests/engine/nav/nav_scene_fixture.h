#pragma once
// Scenes for the navigation components: the test house (test_house.h) made
// of StaticBox objects (static_boxes.h: no physics here), agents, a
// scene-table entry that builds it, and a log capture. The world, the scene
// table and the nav counters are reset around every test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/navigation_system.h"
#include "tests/engine/nav/static_boxes.h"
#include "tests/engine/nav/test_house.h"

namespace engine::test {

constexpr float kFrame = 1.0f / 60.0f;

inline float horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
inline float flatSpeed(Vec3 v) { return std::hypot(v.x, v.z); }

// Collects log lines while alive.
class LogLines {
 public:
  LogLines() {
    id_ = Log::addSink([this](LogLevel, std::string_view msg) { lines.emplace_back(msg); });
  }
  ~LogLines() { Log::removeSink(id_); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;
  int count(std::string_view part) const {
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
  std::vector<std::string> lines;

 private:
  int id_ = 0;
};

// A static box filling min..max (world), placed through its transform.
inline StaticBox* makeBox(const std::string& name, Vec3 min, Vec3 max, Transform* parent = nullptr) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform()->setPosition((min + max) * 0.5f);
  auto* box = go->AddComponent<StaticBox>();
  box->size = max - min;
  return box;
}

// The house of test_house.h, each box made by `makeBox(name, min, max,
// parent)` (a StaticBox here, a BoxCollider where physics is in the test).
// The slab is a unit box scaled by its transform and the upper floor hangs
// under a moved parent, as a scene file has them.
template <class MakeBox>
GameObject* buildHouse(MakeBox makeBox) {
  GameObject* house = GameObject::Create("House");
  Transform* root = house->transform();
  Transform* slab = makeBox("Ground", Vec3{-0.5f, -0.5f, -0.5f}, Vec3{0.5f, 0.5f, 0.5f}, root)->transform();
  slab->setPosition({0, -0.1f, 0});
  slab->localScale = {24, 0.2f, 16};
  makeBox("WallWest", {-12, 0, -0.1f}, {-0.6f, 2.8f, 0.1f}, root);
  makeBox("WallEast", {0.6f, 0, -0.1f}, {12, 2.8f, 0.1f}, root);
  for (int i = 0; i < 15; ++i)
    makeBox("Step" + std::to_string(i), {kStairMinX + 0.3f * i, 0, kStairMinZ},
            {kStairMinX + 0.3f * (i + 1), 0.2f * (i + 1), kStairMaxZ}, root);
  GameObject* upper = GameObject::Create("Upper", root);
  upper->transform()->setPosition({0, 2.8f, 0});
  Transform* up = upper->transform();
  makeBox("A", {-12, 2.8f, -8}, {1.7f, 3, 8}, up);
  makeBox("B", {6.5f, 2.8f, -8}, {12, 3, 8}, up);
  makeBox("C", {1.7f, 2.8f, -8}, {6.5f, 3, 4.8f}, up);
  makeBox("D", {1.7f, 2.8f, 6.4f}, {6.5f, 3, 8}, up);
  makeBox("Table", {-10, 0, 3}, {-8, 0.9f, 5}, root);
  return house;
}
inline GameObject* buildBoxHouse() { return buildHouse(makeBox); }

inline NavMeshAgent* makeAgent(Vec3 at, const std::string& name = "Walker") {
  GameObject* go = GameObject::Create(name);
  go->transform()->setPosition(at);
  return go->AddComponent<NavMeshAgent>();
}

class NavScene : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    World::get().reset();
    SceneManager::reset();
    SceneManager::setBuildTable({});
    registerNavComponents();
    World::get().addSystem(&StaticBoxes::instance());
    Time::fixedDeltaTime = 0.02f;
    Time::timeScale = 1;
    nav().resetCounters();
  }
  void TearDown() override {
    World::get().reset();
    SceneManager::reset();
    SceneManager::setBuildTable({});
    World::get().removeSystem(&StaticBoxes::instance());
    Log::setQuiet(false);
  }

  static NavigationSystem& nav() { return NavigationSystem::instance(); }

  // Loads a scene made by `build` as build index 0, with `path` as its file
  // (for the cache; the file itself is never read).
  static void load(std::function<void()> build, const std::string& path = "") {
    SceneManager::setBuildTable({BuildEntry{0, "House", path, std::move(build)}});
    std::string error;
    ASSERT_TRUE(SceneManager::loadNow(0, &error)) << error;
  }

  // Ticks at 60 Hz until done() or maxSeconds; true when done() came true.
  static bool runUntil(float maxSeconds, const std::function<bool()>& done) {
    for (int i = 0; i < static_cast<int>(maxSeconds / kFrame); ++i) {
      World::get().tick(kFrame);
      if (done()) return true;
    }
    return false;
  }
  static void run(float seconds) {
    runUntil(seconds, [] { return false; });
  }
  static bool arrived(const NavMeshAgent* a, float within = 0.1f) {
    return !a->pathPending() && a->hasPath() && a->remainingDistance() < within;
  }
};

}  // namespace engine::test
