// Clips by name: the SoundBank's synthesized sounds, or WAV, OGG and FLAC files
// under the asset root, each file opened once for the rest of the run. Long
// files are streamed; short ones are decoded the first time they play.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "engine/audio/audio_formats.h"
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

// The file of a relative asset path under the asset root; empty when it has none.
fs::path findAsset(const fs::path& rel) {
  std::error_code ec;
  if (rel.is_absolute()) return fs::is_regular_file(rel, ec) ? rel : fs::path();
  const std::string& root = data::assetRoot();
  if (root.empty()) return {};
  fs::path full = fs::path(root) / rel;
  return fs::is_regular_file(full, ec) ? full : fs::path();
}

AudioClipPtr decodeWhole(const fs::path& full, const std::string& ext) {
  if (ext == ".ogg") return AudioClip::loadOgg(full);
  if (ext == ".flac") return AudioClip::loadFlac(full);
  return AudioClip::loadWav(full);
}

// Streamed when long. A short one is decoded into memory the first time a
// backend asks for its samples, as synthesized sounds are made: a scene names
// many sounds that a run never plays, start-up reads only their headers, and
// the header's length is all the recording backend of a headless run needs.
ClipHandle openFile(const fs::path& full, const std::string& ext) {
  StreamFormat f;
  std::string why;
  if (!probeSoundFile(full, &f, &why)) return AudioClip::openStream(full);  // null, and says why
  auto streamed = static_cast<size_t>(static_cast<double>(f.frames) * AudioClip::kSampleRate /
                                      static_cast<double>(f.rate));
  if (static_cast<float>(streamed) / AudioClip::kSampleRate > kStreamAboveSeconds) {
    return std::make_shared<const AudioClip>(full.stem().string(), f.channels, streamed, full.string());
  }
  const size_t frames = AudioClip::resampledFrames(static_cast<size_t>(f.frames), f.rate);
  return AudioClip::makeDeferred(full.stem().string(), f.channels, frames, [full, ext] {
    AudioClipPtr whole = decodeWhole(full, ext);
    return whole ? whole->samples() : std::vector<float>{};
  });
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
  if (ext != ".wav" && ext != ".ogg" && ext != ".flac") {
    why = ext.empty()
              ? "unknown sound '" + nameOrPath + "'; the SoundBank has " + bankNames() +
                    ", or name a WAV, OGG or FLAC file under the assets (\"sounds/door.wav\")"
              : "cannot read '" + nameOrPath + "': clips are SoundBank names or WAV, OGG or FLAC files";
    return nullptr;
  }
  fs::path full = findAsset(rel);
  if (full.empty()) {
    why = "no sound file '" + nameOrPath + "' under " + data::assetRoot();
    return nullptr;
  }
  std::string key = full.lexically_normal().string();
  auto& cache = fileCache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  ClipHandle clip = openFile(full, ext);
  if (!clip) {
    why = "'" + nameOrPath + "' is not a sound file the game can read (WAV: PCM 8/16/24/32-bit or float; " +
          "OGG Vorbis; FLAC; mono or stereo)";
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
