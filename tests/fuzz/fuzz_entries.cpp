/*
 * Turns arbitrary bytes into scene or script text and runs the engine on it, returning 0 whatever
 * the input was. Both entries share a one-time setup of log, asset root and component registry.
 * The scene entry builds and ticks what loaded in the global world, then resets world and scene
 * manager so that the next input starts afresh. The script entry plays into an input that only
 * counts.
 */
#include "tests/fuzz/fuzz_entries.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/input_glue.h"
#include "app/registration.h"
#include "app/script.h"
#include "engine/core/console.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"

namespace fuzz {

namespace {

void setUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::Log::setQuiet(true);
  // A few prefabs of its own, so "prefab" keys reach real files.
  engine::data::setAssetRoot(NH_FUZZ_ASSETS);
  app::registerAllComponents();
}

// Counts what it is given; the script's names are not checked here.
struct NullInput : app::ScriptInput {
  int calls = 0;
  void setAxis(const std::string&, float) override { ++calls; }
  void setButton(const std::string&, bool) override { ++calls; }
  void setKey(const std::string&, bool) override { ++calls; }
};

}  // namespace

int sceneText(const uint8_t* data, size_t size) {
  setUpOnce();
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<engine::data::LoadError> errors;
  engine::SceneManager::Prepared p = engine::data::prepareSceneText(text, "fuzz.json", &errors);
  if (p) {
    engine::World& w = engine::World::get();
    w.unloadScene(p.bundle);
    w.beginBatch();
    p.build();
    w.endBatch();
    for (int i = 0; i < 3; ++i) w.tick(1.0f / 60.0f);
  }
  // The text is dropped; the call is here so that formatting the errors is exercised too.
  for (auto& e : errors) (void)e.text();
  engine::World::get().reset();
  engine::SceneManager::reset();
  return 0;
}

int scriptText(const uint8_t* data, size_t size) {
  setUpOnce();
  std::string text(reinterpret_cast<const char*>(data), size);
  app::Script script;
  std::string error;
  if (!app::parseScript(text, &script, &error)) return 0;
  (void)app::checkScriptNames(script, "fuzz.txt", &error);
  NullInput input;
  std::vector<std::string> words;
  app::ScriptPlayer player(std::move(script), &input, [&words](const std::string& line) {
    std::string why;
    engine::Console::split(line, &words, &why);
  });
  // Frames are cheap but not free: play the start of long scripts only.
  int last = std::min(player.script().lastFrame(), 300);
  // A last frame of 10 plays 0 to 11, one past the end; a last frame of 1000 is cut to 300 and
  // plays 0 to 301.
  for (int f = 0; f <= last + 1; ++f) player.applyFrame(f);
  return 0;
}

}  // namespace fuzz
