// Writes the game's synthesized sound effects as 16-bit mono WAV files, one
// per name, for scripts/audio/make_audio_files.sh to encode and commit.
//
//   make_effects --out DIR [name ...]     # every SoundBank sound when no names

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/audio/sound_bank.h"

namespace {

void put(std::ofstream& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool writeWav(const std::filesystem::path& path, const engine::AudioClip& clip) {
  const std::vector<float>& s = clip.samples();
  const auto channels = static_cast<uint32_t>(clip.channels());
  const auto rate = static_cast<uint32_t>(clip.sampleRate());
  const auto bytes = static_cast<uint32_t>(s.size() * 2);
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4);
  put(out, 36 + bytes, 4);
  out.write("WAVEfmt ", 8);
  put(out, 16, 4);
  put(out, 1, 2);  // integer PCM
  put(out, channels, 2);
  put(out, rate, 4);
  put(out, rate * channels * 2, 4);
  put(out, channels * 2, 2);
  put(out, 16, 2);
  out.write("data", 4);
  put(out, bytes, 4);
  for (float v : s) put(out, static_cast<uint32_t>(static_cast<int16_t>(std::lround(v * 32767.0f))), 2);
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path dir;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc)
      dir = argv[++i];
    else if (!arg.empty() && arg[0] != '-')
      names.push_back(arg);
    else {
      std::cerr << "usage: make_effects --out DIR [name ...]\n";
      return 2;
    }
  }
  if (dir.empty()) {
    std::cerr << "usage: make_effects --out DIR [name ...]\n";
    return 2;
  }
  if (names.empty())
    for (std::string_view n : engine::SoundBank::names()) names.emplace_back(n);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (const std::string& name : names) {
    if (!engine::SoundBank::has(name)) {
      std::cerr << "make_effects: no sound named '" << name << "'\n";
      return 1;
    }
    engine::AudioClipPtr clip = engine::SoundBank::get(name);
    const std::filesystem::path file = dir / (name + ".wav");
    if (!clip || !writeWav(file, *clip)) {
      std::cerr << "make_effects: cannot write " << file << "\n";
      return 1;
    }
    std::cout << name << " " << clip->length() << " s\n";
  }
  return 0;
}
