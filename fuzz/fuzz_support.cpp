#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <iostream>

#include "app/registration.h"
#include "engine/core/log.h"
#include "engine/data/scene_loader.h"

namespace fuzz {

void setUpBasics() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::Log::setQuiet(!verbose());
  // The game's prefabs and clips (linked in), plus a few faulty prefabs of
  // our own, so "prefab" keys and clip names reach real files.
  engine::data::setAssetRoot(NH_FUZZ_ASSETS);
}

bool verbose() {
  static const bool on = std::getenv("NH_FUZZ_VERBOSE") != nullptr;
  return on;
}

void show(std::string_view what) {
  if (verbose()) std::cerr << "fuzz: " << what << "\n";
}

void show(const std::vector<engine::data::LoadError>& errors) {
  for (const auto& e : errors) show(e.text());
}

void setUpRegistry() {
  static bool done = false;
  if (done) return;
  done = true;
  setUpBasics();
  app::registerAllComponents();
}

}  // namespace fuzz
