// The build table (build.json), checked against the game's assets folder.

#include <vector>

#include "app/build_table.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUpBasics();
  std::vector<engine::BuildEntry> entries;
  std::vector<engine::data::LoadError> errors;
  if (app::parseBuildTable(fuzz::text(data, size), NH_FUZZ_ASSETS, &entries, &errors)) {
    // What a run does with it: find the start scene and scenes by name or index.
    for (const engine::BuildEntry& e : entries) {
      (void)app::findScene(entries, e.name);
      (void)app::findScene(entries, std::to_string(e.index));
    }
  }
  fuzz::show(errors);
  return 0;
}
