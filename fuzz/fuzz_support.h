#pragma once
// What every fuzz target shares: the one-time set-up of the engine parts a
// reader needs (a quiet log, the asset folder prefab and clip paths resolve
// under, the component registry) and nothing else: no window, no sound, no
// settings folder, no file written.
//
// Each target is one file defining LLVMFuzzerTestOneInput. The fuzz build
// links it with libFuzzer; the normal build links it with replay_main.cpp,
// which feeds it every file of the target's corpus (a ctest per target).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/scene_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// Quiet log and the fuzz asset folder; idempotent.
void setUpBasics();
// setUpBasics() and every component type, codec and the scene loader, as the game registers them.
void setUpRegistry();

// With NH_FUZZ_VERBOSE set, the log is not silenced and every fault a reader
// reports is printed: for looking at what one input does.
bool verbose();
void show(std::string_view what);
void show(const std::vector<engine::data::LoadError>& errors);

inline std::string text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
