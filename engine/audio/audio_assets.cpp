// Clips by name: the SoundBank's synthesized sounds, or WAV files under the
// asset root, each file read once for the rest of the run.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include "engine/audio/audio_source.h"
#include "engine/audio/sound_bank.h"
#include "engine/core/log.h"
#include "engine/data/scene_loader.h"

namespace engine {
namespace {
namespace fs = std::filesystem;

// Keyed by the resolved path, so "sounds/a.wav" and "./sounds/a.wav" share a clip.
// Bank clips are not kept here: SoundBank::clear must be able to free them.
std::map<std::string, ClipHandle>& fileCache() {
  static std::map<std::string, ClipHandle> cache;
  return cache;
}

std::string lowerExtension(const fs::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

std::string bankNames() {
  std::string out;
  for (std::string_view n : SoundBank::names()) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}
}  // namespace

ClipHandle loadClip(const std::string& nameOrPath, std::string* error) {
  std::string ignored;
  std::string& why = error ? *error : ignored;
  why.clear();
  if (nameOrPath.empty()) {
    why = "empty clip name; use a SoundBank name or a WAV file under assets/";
    return nullptr;
  }
  if (SoundBank::has(nameOrPath)) return SoundBank::get(nameOrPath);

  fs::path rel(nameOrPath);
  std::string ext = lowerExtension(rel);
  if (ext != ".wav") {
    why = ext.empty() ? "unknown sound '" + nameOrPath + "'; the SoundBank has " + bankNames() +
                            ", or name a WAV file under assets/ (\"sounds/door.wav\")"
                      : "cannot read '" + nameOrPath + "': clips are SoundBank names or WAV files (.wav)";
    return nullptr;
  }
  fs::path full = rel.is_absolute() ? rel : fs::path(data::assetRoot()) / rel;
  std::string key = full.lexically_normal().string();
  auto& cache = fileCache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::error_code ec;
  if (!fs::is_regular_file(full, ec)) {
    why = "no sound file '" + nameOrPath + "' under " + data::assetRoot();
    return nullptr;
  }
  ClipHandle clip = AudioClip::loadWav(full);
  if (!clip) {
    why = "'" + nameOrPath +
          "' is not a WAV file the game can read (PCM 8/16/24/32-bit or float, mono or stereo)";
    return nullptr;
  }
  cache.emplace(key, clip);
  return clip;
}

ClipHandle loadClip(const std::string& nameOrPath) {
  std::string error;
  ClipHandle clip = loadClip(nameOrPath, &error);
  if (!clip) Log::warning("audio: " + error);
  return clip;
}

}  // namespace engine
