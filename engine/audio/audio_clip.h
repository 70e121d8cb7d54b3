#pragma once
// A sound in memory: interleaved float PCM at 44100 Hz, mono or stereo,
// samples in -1..1. Clips are immutable once made and shared by pointer, so
// a clip stays alive while any source or backend still holds it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioClip {
 public:
  static constexpr int kSampleRate = 44100;  // Hz, every clip

  // `samples` interleaved, channels 1 or 2; anything else gives an empty
  // mono clip and a log line. Samples are clamped to -1..1 and NaNs zeroed.
  AudioClip(std::string name, int channels, std::vector<float> samples);

  static AudioClipPtr make(std::string name, int channels, std::vector<float> samples);

  // RIFF/WAVE: integer PCM (8, 16, 24, 32 bit) or 32-bit float, mono or
  // stereo, any rate (resampled to 44100 Hz). Null and a log line when the
  // file is missing or not a WAV we can read. The clip is named after the
  // file's stem.
  static AudioClipPtr loadWav(const std::filesystem::path& path);
  static AudioClipPtr decodeWav(std::string name, const std::vector<uint8_t>& bytes);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int sampleRate() const { return kSampleRate; }
  size_t frameCount() const { return samples_.size() / static_cast<size_t>(channels_); }
  float length() const { return static_cast<float>(frameCount()) / kSampleRate; }  // seconds
  const std::vector<float>& samples() const { return samples_; }
  // Unique per clip made in this run; backends key their caches on it.
  uint64_t id() const { return id_; }

 private:
  std::string name_;
  int channels_ = 1;
  std::vector<float> samples_;
  uint64_t id_ = 0;
};

}  // namespace engine
