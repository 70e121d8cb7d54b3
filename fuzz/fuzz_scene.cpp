// Scene files through the scene loader: parse, build every object as a
// template, resolve references, load the prefabs named, then throw it away.

#include <vector>

#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUpRegistry();
  std::vector<engine::data::LoadError> errors;
  auto p = engine::data::prepareSceneText(fuzz::text(data, size), "fuzz.json", &errors);
  fuzz::show(errors);
  if (p) {
    fuzz::show("scene loaded");
    engine::World::get().destroyBundle(p.bundle);
  }
  return 0;
}
