#pragma once
// A sound: interleaved float PCM at 44100 Hz in memory, mono or stereo,
// samples in -1..1; or a long one (music) left in its file and streamed by
// the backend while it plays, of which only the format and length are known
// here. Clips are immutable once made and shared by pointer, so a clip stays
// alive while any source or backend still holds it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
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
  // A streamed clip of `frames` frames at 44100 Hz read from `path` (openStream).
  AudioClip(std::string name, int channels, size_t frames, std::string path);
  // A clip whose samples `render` makes the first time anything asks for
  // them or for the clip's length, so that a synthesised sound that never
  // plays costs neither the time to make it nor its memory. The samples are
  // then treated as the first constructor treats them.
  AudioClip(std::string name, int channels, std::function<std::vector<float>()> render);
  // The same, of a length known beforehand (a sound file's header): the
  // length is answered without making the samples, and the samples, once
  // made, are cut or padded with silence to `frames`, so that a file that
  // decodes short still plays for what it promised and never less.
  AudioClip(std::string name, int channels, size_t frames, std::function<std::vector<float>()> render);

  static AudioClipPtr make(std::string name, int channels, std::vector<float> samples);
  static AudioClipPtr makeDeferred(std::string name, int channels,
                                   std::function<std::vector<float>()> render);
  static AudioClipPtr makeDeferred(std::string name, int channels, size_t frames,
                                   std::function<std::vector<float>()> render);

  // RIFF/WAVE: integer PCM (8, 16, 24, 32 bit) or 32-bit float, mono or
  // stereo, any rate (resampled to 44100 Hz). Null and a log line when the
  // file is missing or not a WAV we can read. The clip is named after the
  // file's stem.
  static AudioClipPtr loadWav(const std::filesystem::path& path);
  static AudioClipPtr decodeWav(std::string name, const std::vector<uint8_t>& bytes);
  // OGG Vorbis decoded whole, resampled to 44100 Hz (short effects, and
  // tools that check the music). Null and a log line when unreadable.
  static AudioClipPtr loadOgg(const std::filesystem::path& path);
  // FLAC decoded whole (4..32-bit, mono or stereo), resampled to 44100 Hz.
  // Null and a log line when unreadable.
  static AudioClipPtr loadFlac(const std::filesystem::path& path);
  // PCM at any rate (1000..384000 Hz), resampled linearly to 44100 Hz.
  static AudioClipPtr fromRate(std::string name, int channels, int rate, std::vector<float> samples);
  // How many frames fromRate makes of `frames` at `rate` Hz.
  static size_t resampledFrames(size_t frames, long rate);

  // A WAV, OGG Vorbis or FLAC file to stream: reads only its header (and,
  // for OGG, its last page) for the format and length, so opening one is cheap
  // however long it is. Null and a log line when the file is missing or is
  // neither. The clip is named after the file's stem; samples() is empty.
  static AudioClipPtr openStream(const std::filesystem::path& path);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int sampleRate() const { return kSampleRate; }
  // Frames at 44100 Hz: of the samples in memory, or what the stream decodes to.
  size_t frameCount() const {
    return isStreamed() || framesKnown_ ? frames_ : samples().size() / static_cast<size_t>(channels_);
  }
  float length() const { return static_cast<float>(frameCount()) / kSampleRate; }  // seconds
  const std::vector<float>& samples() const {                                      // empty when streamed
    if (render_) std::call_once(*rendered_, [this] { render(); });
    return samples_;
  }
  bool isStreamed() const { return !streamPath_.empty(); }
  const std::string& streamPath() const { return streamPath_; }  // the file, when streamed
  // Unique per clip made in this run; backends key their caches on it.
  uint64_t id() const { return id_; }

 private:
  void render() const;
  void tidySamples() const;

  std::string name_;
  int channels_ = 1;
  // Filled once by render_ when the clip was made deferred; fixed after that.
  mutable std::vector<float> samples_;
  std::function<std::vector<float>()> render_;
  std::unique_ptr<std::once_flag> rendered_;
  std::string streamPath_;
  size_t frames_ = 0;  // streamed, or deferred with a known length
  bool framesKnown_ = false;
  uint64_t id_ = 0;
};

}  // namespace engine
