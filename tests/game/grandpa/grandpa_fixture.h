#pragma once
// The scenario fixture: loads the small GrandPa scene of game_scene.h through
// the scene table (so the navigation mesh is built), steps it at 60 frames a
// second and reads back GrandPa's fields, his state machine and the trace.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/prefs/player_prefs.h"
#include "tests/game/grandpa/game_scene.h"
#include "tests/support/log_watch.h"

namespace grandpa_test {

inline float flatDistance(engine::Vec3 a, engine::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The captured trace events of one type, their count, and a number field.
inline std::vector<const engine::TraceEvent*> events(std::string_view type) {
  std::vector<const engine::TraceEvent*> out;
  for (const auto& e : engine::Trace::captured())
    if (e.type == type) out.push_back(&e);
  return out;
}
inline int count(std::string_view type) { return static_cast<int>(events(type).size()); }
inline double number(const engine::TraceEvent* e, std::string_view key) {
  const engine::TraceValue* v = e ? e->get(key) : nullptr;
  if (!v) return NAN;
  if (auto* d = std::get_if<double>(v)) return *d;
  if (auto* i = std::get_if<int64_t>(v)) return static_cast<double>(*i);
  return NAN;
}

class GrandPaScene : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setQuiet(true);
    registerEverything();
    engine::World::get().reset();
    engine::SceneManager::reset();
    engine::Time::timeScale = 1;
    engine::Time::fixedDeltaTime = 0.02f;
    engine::Random::initState(42);
    engine::Trace::setCapture(true);
    engine::Trace::clearCaptured();
    game::ObjectiveManager::Obj_escapedFromGranny = false;
    engine::PlayerPrefs::resetForTests();  // the progress a scene starts from
    log = std::make_unique<test_support::LogWatch>();
  }
  void TearDown() override {
    log->check();  // no error, and no warning the test did not expect
    log.reset();
    engine::Time::timeScale = 1;
    engine::World::get().reset();
    engine::SceneManager::reset();
    engine::SceneManager::setBuildTable({});
    engine::Trace::setCapture(false);
    engine::PlayerPrefs::resetForTests();
    engine::Log::setQuiet(false);
  }

  void load(const SceneOptions& options = {}) {
    std::string error;
    ASSERT_TRUE(loadScene(options, &error)) << error;
    std::string missing;
    ASSERT_TRUE(p.find(&missing)) << missing;
  }

  static void tick(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::World::get().tick(kFrame);
  }
  static void tickSeconds(float seconds) { tick(static_cast<int>(std::lround(seconds / kFrame))); }
  // Ticks until done() or maxSeconds of frames; true when done() came true.
  static bool tickUntil(float maxSeconds, const std::function<bool()>& done) {
    for (int i = 0; i < static_cast<int>(maxSeconds / kFrame); ++i) {
      tick();
      if (done()) return true;
    }
    return false;
  }

  std::string state() const { return p.animator->GetCurrentAnimatorStateInfo(0).name; }
  engine::Vec3 grandpaPosition() const { return p.grandpaObject->transform()->position(); }
  void placeBaby(engine::Vec3 at) const { p.baby->setPosition(at); }
  // Puts the baby along +X from GrandPa so that the distance GrandPa measures
  // is exactly `d` (float), at his own height.
  void placeBabyAt(float d) const {
    engine::Vec3 g = grandpaPosition();
    engine::Vec3 b{g.x + d, g.y, g.z};
    for (int i = 0; i < 64 && engine::distance(g, b) != d; ++i)
      b.x = std::nextafter(b.x, engine::distance(g, b) < d ? INFINITY : -INFINITY);
    ASSERT_EQ(engine::distance(g, b), d);
    p.baby->setPosition(b);
  }

  SceneParts p;
  std::unique_ptr<test_support::LogWatch> log;  // a scenario logs no error and no unexpected warning
};

}  // namespace grandpa_test
