/*
 * Swaps whole scenes. LoadScene and LoadSceneAsync record a request, and endOfFrame carries it out
 * in two stages: prepare, which may fail and leaves the current scene untouched, then activate,
 * which unloads the old scene and builds the new one. An asynchronous request can pause between
 * the two stages. loadNow runs both stages at once and leaves a recorded request alone. Everything
 * shares one process-wide state.
 */
#include "engine/core/scene_manager.h"

#include <map>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {
namespace {
struct State {
  std::vector<BuildEntry> table;
  SceneManager::Preparer preparer;
  Scene active;
  // A requested change: at most one; a later request replaces an earlier one.
  bool pending = false;
  // Means something while pending is true; reset leaves the old number in place.
  int pendingIndex = -1;
  // Null for a plain LoadScene, which therefore has no activation hold to check.
  std::shared_ptr<AsyncOperation> pendingOp;
  // Kept from frame to frame during a hold, so the scene is prepared once.
  SceneManager::Prepared prepared;  // held background load
  std::map<int, std::function<void(const Scene&)>> listeners;
  int nextListener = 1;
};
State& st() {
  static auto* s = new State();
  return *s;
}

// A builder wins over a scene file and has bundle 0. An empty result means failure, which callers
// test through Prepared's operator bool.
SceneManager::Prepared prepare(const BuildEntry& e, std::string* error) {
  if (e.builder) return {e.builder, 0};
  if (!st().preparer) {
    if (error) *error = "scene '" + e.name + "' has a file but no scene loader is installed";
    return {};
  }
  return st().preparer(e, error);
}

void activate(const BuildEntry& e, const SceneManager::Prepared& prepared) {
  World& w = World::get();
  w.unloadScene(prepared.bundle);
  // Set before the build, so code run by the builder already gets the new scene from
  // GetActiveScene.
  st().active = Scene{e.index, e.name, e.path};
  w.beginBatch();
  prepared.build();
  w.endBatch();
  w.notifySceneLoaded();
  Log::info("Scene loaded: " + e.name + " (" + std::to_string(e.index) + ")");
  // Walks a copy, so a listener may add or remove listeners. One removed during the walk is still
  // called this time.
  auto listeners = st().listeners;
  for (auto& [id, fn] : listeners) fn(st().active);
}

// Gives the entry's own index, not its position in the table. With duplicate names the first entry
// wins.
int resolve(const std::string& name) {
  for (auto& e : st().table)
    if (e.name == name) return e.index;
  return -1;
}
}  // namespace

void SceneManager::setBuildTable(std::vector<BuildEntry> entries) { st().table = std::move(entries); }
const std::vector<BuildEntry>& SceneManager::buildTable() { return st().table; }
// The pointer leads into the table, so setBuildTable invalidates it.
const BuildEntry* SceneManager::entry(int index) {
  for (auto& e : st().table)
    if (e.index == index) return &e;
  return nullptr;
}
const BuildEntry* SceneManager::entry(const std::string& name) {
  int i = resolve(name);
  return i < 0 ? nullptr : entry(i);
}
void SceneManager::setPreparer(Preparer p) { st().preparer = std::move(p); }

void SceneManager::LoadScene(int buildIndex) {
  if (!entry(buildIndex)) {
    Log::error("LoadScene: no scene with build index " + std::to_string(buildIndex) + " in the build table.");
    return;
  }
  st().pending = true;
  st().pendingIndex = buildIndex;
  st().pendingOp = nullptr;
  // Drops a scene prepared for the replaced request; otherwise endOfFrame would activate it under
  // the new index.
  st().prepared = {};
}

void SceneManager::LoadScene(const std::string& name) {
  int i = resolve(name);
  if (i < 0) {
    Log::error("LoadScene: no scene named '" + name + "' in the build table.");
    return;
  }
  LoadScene(i);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  auto op = std::make_shared<AsyncOperation>();
  if (!entry(buildIndex)) {
    Log::error("LoadSceneAsync: no scene with build index " + std::to_string(buildIndex) + ".");
    op->failed = true;
    return op;
  }
  st().pending = true;
  st().pendingIndex = buildIndex;
  st().pendingOp = op;
  st().prepared = {};
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  int i = resolve(name);
  if (i < 0) {
    Log::error("LoadSceneAsync: no scene named '" + name + "'.");
    auto op = std::make_shared<AsyncOperation>();
    op->failed = true;
    return op;
  }
  return LoadSceneAsync(i);
}

Scene SceneManager::GetActiveScene() { return st().active; }

bool SceneManager::loadNow(int buildIndex, std::string* error) {
  const BuildEntry* e = entry(buildIndex);
  if (!e) {
    if (error) *error = "no scene with build index " + std::to_string(buildIndex);
    return false;
  }
  std::string err;
  auto build = prepare(*e, &err);
  if (!build) {
    if (error) *error = err;
    return false;
  }
  // The builder may call setBuildTable, which would leave e dangling while activate still reads
  // it.
  BuildEntry copy = *e;
  activate(copy, build);
  return true;
}

bool SceneManager::loadNow(const std::string& name, std::string* error) {
  int i = resolve(name);
  if (i < 0) {
    if (error) *error = "no scene named '" + name + "'";
    return false;
  }
  return loadNow(i, error);
}

void SceneManager::endOfFrame() {
  State& s = st();
  if (!s.pending) return;
  const BuildEntry* e = entry(s.pendingIndex);
  if (!e) {
    s.pending = false;
    return;
  }
  if (!s.prepared) {
    std::string err;
    s.prepared = prepare(*e, &err);
    if (!s.prepared) {
      Log::error("Scene '" + e->name + "' refused: " + err);
      if (s.pendingOp) s.pendingOp->failed = true;
      s.pending = false;
      s.pendingOp = nullptr;
      return;
    }
  }
  if (s.pendingOp) {
    s.pendingOp->progress = 0.9f;
    // The request and the prepared scene stay in place, so the next call skips prepare and tests
    // the flag again.
    if (!s.pendingOp->allowSceneActivation) return;  // held: try again next frame
  }
  // The request moves into locals and is cleared before activate. A LoadScene made by the builder
  // or a listener is then a new request for the next endOfFrame, not one wiped out here.
  auto build = std::move(s.prepared);
  auto op = s.pendingOp;
  BuildEntry copy = *e;
  s.pending = false;
  // A moved-from std::function may still hold a target, so it is emptied explicitly.
  s.prepared = {};
  s.pendingOp = nullptr;
  activate(copy, build);
  if (op) {
    op->progress = 1.0f;
    op->isDone = true;
  }
}

// The build table, the preparer and the listeners survive a reset.
void SceneManager::reset() {
  State& s = st();
  s.pending = false;
  s.pendingOp = nullptr;
  s.prepared = {};
  s.active = Scene{};
}

int SceneManager::addLoadedListener(std::function<void(const Scene&)> fn) {
  int id = st().nextListener++;
  st().listeners[id] = std::move(fn);
  return id;
}
void SceneManager::removeLoadedListener(int id) { st().listeners.erase(id); }

}  // namespace engine
