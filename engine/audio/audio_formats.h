#pragma once
// What a sound file's header says, read without decoding it: for streaming
// (the length) and for choosing a decoder. Internal to engine/audio.

#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

struct StreamFormat {
  int channels = 0;
  long rate = 0;        // Hz
  uint64_t frames = 0;  // at `rate`
};

// False with `why` when the file is not a FLAC stream we can read.
bool probeFlac(const std::filesystem::path& path, StreamFormat* out, std::string* why);
// A WAV, OGG Vorbis or FLAC file by its extension (anything else is read as
// WAV): false with `why` when it is none we can play (also more than two
// channels, or a rate outside 1000..384000 Hz).
bool probeSoundFile(const std::filesystem::path& path, StreamFormat* out, std::string* why);

}  // namespace engine
