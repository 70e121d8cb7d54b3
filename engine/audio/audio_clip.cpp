/*
 * Builds sound clips that hold their samples, render them later, or merely name a file to stream,
 * and decodes WAV data into the first kind. Loading runs from loadWav through decodeWav, which
 * checks the chunks and converts samples to floats, to fromRate, which resamples to the one
 * internal rate, and on to make. Held and rendered samples both pass through tidySamples, leaving
 * whole frames of finite values in -1..1. An unusable WAV gives null with a warning, while a bad
 * channel count given to a constructor gives an empty or mono clip.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"

namespace engine {
namespace {

// Each constructor takes the next number; being atomic, it gives distinct ids even to clips built
// on different threads.
std::atomic<uint64_t> gNextId{1};

// Longest WAV we accept: ten minutes of stereo, far above any game sound.
constexpr size_t kMaxFrames = static_cast<size_t>(AudioClip::kSampleRate) * 600;

// Built byte by byte, so neither the host's byte order nor the alignment of `p` matters: 10 01 00
// 00 in hex reads as 272. The caller guarantees four readable bytes.
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

AudioClip::AudioClip(std::string name, int channels, std::vector<float> samples)
    : name_(std::move(name)), channels_(channels), samples_(std::move(samples)), id_(gNextId++) {
  // Must precede tidySamples, which takes a remainder by channels_ and would divide by zero for a
  // count of 0.
  if (channels_ != 1 && channels_ != 2) {
    Log::error("audio: clip \"" + name_ + "\" has " + std::to_string(channels_) +
               " channels; only mono and stereo are supported, so it is left empty.");
    channels_ = 1;
    samples_.clear();
  }
  tidySamples();
}

// Stores the function without running it. For a refused channel count it is swapped for one that
// returns nothing, so the clip stays empty when rendered.
AudioClip::AudioClip(std::string name, int channels, std::function<std::vector<float>()> render)
    : name_(std::move(name)),
      channels_(channels),
      render_(std::move(render)),
      rendered_(std::make_unique<std::once_flag>()),
      id_(gNextId++) {
  if (channels_ != 1 && channels_ != 2) {
    Log::error("audio: clip \"" + name_ + "\" has " + std::to_string(channels_) +
               " channels; only mono and stereo are supported, so it is left empty.");
    channels_ = 1;
    render_ = [] { return std::vector<float>{}; };
  }
}

AudioClip::AudioClip(std::string name, int channels, size_t frames,
                     std::function<std::vector<float>()> render)
    : AudioClip(std::move(name), channels, std::move(render)) {
  // The delegated constructor sets channels_ to 1 on refusal, so asking for 6 leaves 1 against 6
  // and the promised length is not recorded.
  if (channels_ != channels) return;  // refused above: stays empty
  frames_ = frames;
  framesKnown_ = true;
}

// Holds the result to the length promised at construction, by cutting or by padding with silence.
// For 1000 stereo frames, a render of 1990 floats gets 10 zeros, and a render that failed and
// returned nothing becomes 2000 zeros.
void AudioClip::render() const {
  samples_ = render_();
  tidySamples();
  if (framesKnown_) samples_.resize(frames_ * static_cast<size_t>(channels_), 0.0f);
}

// Dropping one sample is enough, since with one or two channels the remainder is at most 1.
// Non-finite values become silence because clamp would let NaN through.
void AudioClip::tidySamples() const {
  if (samples_.size() % static_cast<size_t>(channels_) != 0) samples_.pop_back();
  for (float& s : samples_) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
}

// Reads nothing from the path; the frame count is taken from the caller. Any channel count other
// than 2 becomes mono.
AudioClip::AudioClip(std::string name, int channels, size_t frames, std::string path)
    : name_(std::move(name)),
      channels_(channels == 2 ? 2 : 1),
      streamPath_(std::move(path)),
      frames_(frames),
      id_(gNextId++) {}

AudioClipPtr AudioClip::make(std::string name, int channels, std::vector<float> samples) {
  return std::make_shared<const AudioClip>(std::move(name), channels, std::move(samples));
}

AudioClipPtr AudioClip::makeDeferred(std::string name, int channels,
                                     std::function<std::vector<float>()> render) {
  return std::make_shared<const AudioClip>(std::move(name), channels, std::move(render));
}

AudioClipPtr AudioClip::makeDeferred(std::string name, int channels, size_t frames,
                                     std::function<std::vector<float>()> render) {
  return std::make_shared<const AudioClip>(std::move(name), channels, frames, std::move(render));
}

AudioClipPtr AudioClip::loadWav(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::warning("audio: cannot open " + path.string() + "; check the asset path.");
    return nullptr;
  }
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  // Caps the size before allocating: the longest clip in stereo at four bytes a sample, plus 4096
  // bytes for headers and other chunks.
  if (ec || size > kMaxFrames * 2 * 4 + 4096) {
    Log::warning("audio: " + path.string() + " is unreadable or too large for a sound clip.");
    return nullptr;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) {
    Log::warning("audio: could not read " + path.string());
    return nullptr;
  }
  return decodeWav(path.stem().string(), bytes);
}

AudioClipPtr AudioClip::decodeWav(std::string name, const std::vector<uint8_t>& bytes) {
  // Captures `name` by reference, so the name may be moved away only after the last possible
  // failure.
  auto fail = [&](const char* why) -> AudioClipPtr {
    Log::warning("audio: \"" + name + "\" is not a WAV we can play (" + why +
                 "); use 8/16/24/32-bit PCM or 32-bit float, mono or stereo.");
    return nullptr;
  };
  const size_t n = bytes.size();
  if (n < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return fail("no RIFF/WAVE header");
  }
  uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  // Walk the chunks; every size is checked against what is left.
  for (size_t pos = 12; pos + 8 <= n;) {
    const uint8_t* chunk = bytes.data() + pos;
    // The loop condition guarantees the eight header bytes, so `avail` cannot wrap below zero.
    size_t size = le32(chunk + 4);
    size_t body = pos + 8;
    size_t avail = n - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // The fields below reach 16 bytes into the body, and the extensible subformat sits at body
      // offset 24, hence the two size checks.
      if (size < 16 || size > avail) return fail("short fmt chunk");
      format = le16(chunk + 8);
      channels = le16(chunk + 10);
      rate = le32(chunk + 12);
      blockAlign = le16(chunk + 20);
      bits = le16(chunk + 22);
      if (format == 0xFFFE && size >= 40) format = le16(chunk + 32);  // WAVE_FORMAT_EXTENSIBLE subformat
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // Points into `bytes` without copying. If there are several data chunks the last one found
      // is used.
      data = chunk + 8;
      dataSize = std::min(size, avail);  // a truncated file keeps what it has
    }
    if (size > avail) break;
    // Chunks start at even offsets, so an odd size is followed by a pad byte: size 5 at offset 36
    // leads to 36 + 8 + 5 + 1 = 50.
    pos = body + size + (size & 1);
  }
  // Checked after the walk, so the fmt and data chunks may come in either order.
  if (channels == 0) return fail("no fmt chunk");
  if (!data) return fail("no data chunk");
  if (channels > 2) return fail("more than two channels");
  if (rate < 1000 || rate > 384000) return fail("sample rate out of range");
  const bool isFloat = format == 3 && bits == 32;
  const bool isPcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  if (!isFloat && !isPcm) return fail("unsupported sample format");
  const size_t bytesPerSample = bits / 8;
  // 16-bit stereo must say 2 * 2 = 4. This also ensures the division by blockAlign below is not by
  // zero.
  if (blockAlign != bytesPerSample * channels) return fail("inconsistent block size");

  // An incomplete last frame is dropped, so 1003 bytes at 4 per frame give 250 frames; anything
  // beyond kMaxFrames is cut.
  size_t frames = std::min(dataSize / blockAlign, kMaxFrames);
  std::vector<float> in(frames * channels);
  for (size_t i = 0; i < in.size(); ++i) {
    const uint8_t* p = data + i * bytesPerSample;
    float v = 0;
    if (isFloat) {
      uint32_t u = le32(p);
      std::memcpy(&v, &u, 4);
    } else if (bits == 8) {
      // 8-bit samples are unsigned with silence at 128: 0 becomes -1 and 192 becomes 0.5.
      v = (static_cast<int>(p[0]) - 128) / 128.0f;
    } else if (bits == 16) {
      v = static_cast<int16_t>(le16(p)) / 32768.0f;
    } else if (bits == 24) {
      // Places the three bytes at the top of the word so that shifting back extends the sign: 00
      // 00 C0 becomes -4194304, which is -0.5.
      int32_t s =
          static_cast<int32_t>(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
      v = static_cast<float>(s) / 8388608.0f;
    } else {
      // Divides in double because a float cannot hold every 32-bit integer exactly.
      v = static_cast<float>(static_cast<int32_t>(le32(p)) / 2147483648.0);
    }
    in[i] = v;
  }

  return fromRate(std::move(name), channels, static_cast<int>(rate), std::move(in));
}

// Counts output frames so that none falls past the last input frame. At half the internal rate the
// step is 0.5, and 100 frames give 99 / 0.5 + 1 = 199, not 200. Callers that know only a file's
// header use the same sum, so it must stay in step with fromRate.
size_t AudioClip::resampledFrames(size_t frames, long rate) {
  if (rate == kSampleRate || frames < 2 || rate <= 0) return frames;
  const double step = static_cast<double>(rate) / kSampleRate;
  return static_cast<size_t>(static_cast<double>(frames - 1) / step) + 1;
}

// Bad input gives an empty clip rather than null.
AudioClipPtr AudioClip::fromRate(std::string name, int channels, int rate, std::vector<float> in) {
  if (channels != 1 && channels != 2) return make(std::move(name), channels, {});  // says why
  const size_t ch = static_cast<size_t>(channels);
  const size_t frames = in.size() / ch;
  if (rate < 1000 || rate > 384000) {
    Log::warning("audio: \"" + name + "\" has a sample rate of " + std::to_string(rate) +
                 " Hz; 1000..384000 Hz are playable, so it is left empty.");
    return make(std::move(name), channels, {});
  }
  if (rate == kSampleRate || frames < 2) return make(std::move(name), channels, std::move(in));
  // Linear resampling: good enough for effects, and keeps one rate inside.
  const double step = static_cast<double>(rate) / kSampleRate;
  const size_t outFrames = resampledFrames(frames, rate);
  std::vector<float> out(outFrames * ch);
  for (size_t f = 0; f < outFrames; ++f) {
    double src = static_cast<double>(f) * step;
    // Blends the two input frames around the source position: with a step of 0.5, output 3 falls
    // at 1.5 and averages frames 1 and 2. The limits make the last frame its own neighbour, so
    // reads stay inside `in`.
    size_t i0 = std::min(static_cast<size_t>(src), frames - 1);
    size_t i1 = std::min(i0 + 1, frames - 1);
    float t = static_cast<float>(src - static_cast<double>(i0));
    for (size_t c = 0; c < ch; ++c) out[f * ch + c] = in[i0 * ch + c] * (1 - t) + in[i1 * ch + c] * t;
  }
  return make(std::move(name), channels, std::move(out));
}

}  // namespace engine
