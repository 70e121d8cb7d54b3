#pragma once
// Entry functions of the fuzz targets: take any bytes, must never crash,
// hang or leak. Shared by the libFuzzer drivers and the corpus replay test.

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Scene text through the loader; a scene that loads is built, run for a few
// frames and unloaded.
int sceneText(const uint8_t* data, size_t size);
// Script text through the parser; a script that parses is played.
int scriptText(const uint8_t* data, size_t size);

}  // namespace fuzz
