#pragma once
// Shared set-up for the core tests: a world reset around every test, a
// behaviour that records its callbacks into one event list, and a log
// capture. Tests assert on the recorded order.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"

namespace engine::testing {

inline std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}
inline void record(const std::string& e) { events().push_back(e); }

// Records "<label>.<Callback>" for each callback it gets. Hooks let a test
// act from inside a callback without a new class per case.
class Recorder : public Behaviour {
 public:
  std::string label = "R";
  bool logFrames = true;     // FixedUpdate/Update/LateUpdate
  bool logLifecycle = true;  // Awake/OnEnable/Start/OnDisable/OnDestroy
  std::function<void(Recorder&)> onAwake, onStart, onFixedUpdate, onUpdate, onLateUpdate;

  void Awake() override { hook("Awake", onAwake); }
  void OnEnable() override { lifecycle("OnEnable"); }
  void Start() override { hook("Start", onStart); }
  void FixedUpdate() override { frameHook("FixedUpdate", onFixedUpdate); }
  void Update() override { frameHook("Update", onUpdate); }
  void LateUpdate() override { frameHook("LateUpdate", onLateUpdate); }
  void OnDisable() override { lifecycle("OnDisable"); }
  void OnDestroy() override { lifecycle("OnDestroy"); }

  void log(const std::string& what) { record(label + "." + what); }

 private:
  void lifecycle(const char* what) {
    if (logLifecycle) record(label + "." + what);
  }
  void hook(const char* what, const std::function<void(Recorder&)>& fn) {
    lifecycle(what);
    if (fn) fn(*this);
  }
  void frameHook(const char* what, const std::function<void(Recorder&)>& fn) {
    if (logFrames) record(label + "." + what);
    if (fn) fn(*this);
  }
};

// Collects log lines while alive.
class LogCapture {
 public:
  LogCapture() {
    id_ = Log::addSink([this](LogLevel level, std::string_view msg) {
      lines.push_back(std::string(toString(level)) + ": " + std::string(msg));
    });
  }
  ~LogCapture() { Log::removeSink(id_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  bool contains(std::string_view part) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  std::vector<std::string> lines;

 private:
  int id_ = 0;
};

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    World::get().reset();
    SceneManager::reset();
    SceneManager::setBuildTable({});
    Time::fixedDeltaTime = 0.02f;
    Time::maximumDeltaTime = 1.0f / 3.0f;
    events().clear();
  }
  void TearDown() override {
    World::get().reset();
    SceneManager::reset();
    SceneManager::setBuildTable({});
    events().clear();
    Log::setQuiet(false);
  }

  static void frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) World::get().tick(dt);
  }
  // The recorded events since the last take(), then clears them.
  static std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(events());
    return out;
  }
  // Only the events that start with `prefix`.
  static std::vector<std::string> takeOnly(const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& e : take())
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }
  // Labelled before it joins the object, so an immediate Awake is named right;
  // `setup` runs first too (hooks for Awake).
  static Recorder* addRecorder(GameObject* go, std::string label, bool logFrames = true,
                               const std::function<void(Recorder&)>& setup = {}) {
    auto r = std::make_unique<Recorder>();
    r->label = std::move(label);
    r->logFrames = logFrames;
    if (setup) setup(*r);
    return static_cast<Recorder*>(go->addComponent(std::move(r)));
  }
};

}  // namespace engine::testing
