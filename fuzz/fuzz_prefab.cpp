// Prefab files through the scene loader. A prefab is one object, read by the
// same code as a scene's root objects; the input is set in a scene of one
// root so that its text reaches that code as a prefab file's would.

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUpRegistry();
  std::string scene = "{\"objects\": [\n" + fuzz::text(data, size) + "\n]}";
  std::vector<engine::data::LoadError> errors;
  auto p = engine::data::prepareSceneText(scene, "prefabs/fuzz.json", &errors);
  fuzz::show(errors);
  if (p) {
    fuzz::show("prefab loaded");
    engine::World::get().destroyBundle(p.bundle);
  }
  return 0;
}
