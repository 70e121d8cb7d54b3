// Sound files that stay on disk (openStream) and OGG Vorbis decoding
// (loadOgg), through libvorbisfile. FLAC is in audio_flac.cpp.

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_formats.h"
#include "engine/core/log.h"

namespace engine {
namespace {
namespace fs = std::filesystem;

// Longest file we decode whole: ten minutes, as for WAV.
constexpr size_t kMaxDecodedFrames = static_cast<size_t>(AudioClip::kSampleRate) * 600;

// Built byte by byte, so the result does not depend on the host's byte order or on p being
// aligned. The bytes 10 B1 02 00 (hex) give 0x0002B110, which is 176400. Widening each byte before
// the shift keeps p[3] << 24 out of a signed int's sign bit.
uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

using Format = StreamFormat;

// Walks the chunk headers of a RIFF/WAVE file without reading its samples.
bool probeWav(const fs::path& path, Format* out, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[12];
  if (!in.read(reinterpret_cast<char*>(head), 12) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0) {
    *why = "no RIFF/WAVE header";
    return false;
  }
  uint16_t blockAlign = 0, format = 0, bits = 0;
  // The cap bounds the work on a file made of countless tiny chunks; a data chunk that comes after
  // the first 64 headers is not found.
  for (int guard = 0; guard < 64; ++guard) {
    unsigned char chunk[8];
    if (!in.read(reinterpret_cast<char*>(chunk), 8)) break;
    uint32_t size = le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      unsigned char fmt[16];
      if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) break;
      format = le16(fmt);
      out->channels = le16(fmt + 2);
      out->rate = static_cast<long>(le32(fmt + 4));
      blockAlign = le16(fmt + 12);
      bits = le16(fmt + 14);
      // RIFF pads odd-sized chunks to an even length, so the pad byte is skipped with the rest: a
      // size of 18 skips 2 more bytes, and a size of 17 also skips 2 (1 left over and 1 of
      // padding).
      in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The fmt chunk has to come before data: until it is read blockAlign is 0, and the frame
      // count below divides by it.
      if (blockAlign == 0) break;
      auto start = static_cast<uint64_t>(in.tellg());
      in.seekg(0, std::ios::end);
      auto end = static_cast<uint64_t>(in.tellg());
      uint64_t avail = end > start ? end - start : 0;  // a truncated file keeps what it has
      // Taking the smaller value also keeps chunks stored after the samples out of the count. With
      // a declared size of 1000, 600 bytes left in the file and a blockAlign of 4, this gives 150
      // frames.
      out->frames = std::min<uint64_t>(size, avail) / blockAlign;
      const bool known = (format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                         (format == 3 && bits == 32) || format == 0xFFFE;
      if (!known) {
        *why = "unsupported sample format";
        return false;
      }
      return true;
    } else {
      in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);
    }
  }
  *why = "no fmt or data chunk";
  return false;
}

bool probeOgg(const fs::path& path, Format* out, std::string* why) {
  OggVorbis_File vf;
  if (ov_fopen(path.string().c_str(), &vf) != 0) {
    *why = "not an OGG Vorbis stream";
    return false;
  }
  const vorbis_info* info = ov_info(&vf, -1);
  ogg_int64_t total = ov_pcm_total(&vf, -1);
  // ov_pcm_total returns a negative code when the stream cannot be seeked. A chained file may
  // change channels or rate between its links, so one Format could not describe it.
  bool ok = info && total >= 0 && ov_streams(&vf) == 1;
  // info points into vf, so its values are copied out before ov_clear, which also closes the file.
  if (ok) *out = {info->channels, info->rate, static_cast<uint64_t>(total)};
  ov_clear(&vf);
  if (!ok) *why = "a chained or unseekable OGG stream";
  return ok;
}

std::string lowerExtension(const fs::path& p) {
  std::string ext = p.extension().string();
  // tolower is undefined for negative values other than EOF, which a plain char can hold for
  // non-ASCII bytes; hence the cast.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}
}  // namespace

bool probeSoundFile(const fs::path& path, StreamFormat* out, std::string* why) {
  std::string ext = lowerExtension(path);
  // The extension alone picks the prober. Anything other than .ogg or .flac goes to the WAV one,
  // which rejects files without a RIFF/WAVE header.
  bool ok = ext == ".ogg"    ? probeOgg(path, out, why)
            : ext == ".flac" ? probeFlac(path, out, why)
                             : probeWav(path, out, why);
  if (ok && (out->channels < 1 || out->channels > 2)) ok = false, *why = "more than two channels";
  // Besides refusing odd files, the lower bound guarantees that openStream never divides by a zero
  // rate.
  if (ok && (out->rate < 1000 || out->rate > 384000)) ok = false, *why = "sample rate out of range";
  return ok;
}

AudioClipPtr AudioClip::openStream(const fs::path& path) {
  std::error_code ec;
  // With the error_code overload a path that cannot be examined counts as missing instead of
  // throwing.
  if (!fs::is_regular_file(path, ec)) {
    Log::warning("audio: no sound file " + path.string() + "; check the asset path.");
    return nullptr;
  }
  Format f;
  std::string why;
  if (!probeSoundFile(path, &f, &why)) {
    Log::warning("audio: cannot stream " + path.string() + " (" + why +
                 "); use a mono or stereo WAV, OGG Vorbis or FLAC file.");
    return nullptr;
  }
  // The clip's length is counted in frames at kSampleRate, not at the file's own rate: 96000
  // frames at 48000 Hz become 88200 at 44100 Hz, still two seconds.
  auto frames =
      static_cast<size_t>(static_cast<double>(f.frames) * kSampleRate / static_cast<double>(f.rate));
  return std::make_shared<const AudioClip>(path.stem().string(), f.channels, frames, path.string());
}

AudioClipPtr AudioClip::loadOgg(const fs::path& path) {
  OggVorbis_File vf;
  if (ov_fopen(path.string().c_str(), &vf) != 0) {
    Log::warning("audio: " + path.string() + " is missing or not an OGG Vorbis file.");
    return nullptr;
  }
  const vorbis_info* info = ov_info(&vf, -1);
  // Copied now because info belongs to vf and is gone after ov_clear.
  const int channels = info ? info->channels : 0;
  const long rate = info ? info->rate : 0;
  if (channels < 1 || channels > 2) {
    ov_clear(&vf);
    Log::warning("audio: " + path.string() + " has " + std::to_string(channels) +
                 " channels; only mono and stereo are supported.");
    return nullptr;
  }
  std::vector<float> pcm;
  const size_t ch = static_cast<size_t>(channels);
  int section = 0;
  for (;;) {
    float** planes = nullptr;
    // Returns at most 4096 samples per channel, often fewer; 0 is the end of the stream and
    // negative values are errors. The planes belong to vf and hold only until the next read.
    long n = ov_read_float(&vf, &planes, 4096, &section);
    if (n == OV_HOLE) continue;  // a gap in the data: skip it, as players do
    if (n <= 0) {
      if (n < 0) Log::warning("audio: " + path.string() + " is damaged; playing what decoded.");
      break;
    }
    // The decoder gives one array per channel, while pcm is interleaved: left, right, left, right
    // for stereo.
    for (long i = 0; i < n; ++i)
      for (size_t c = 0; c < ch; ++c) pcm.push_back(planes[c][i]);
    if (pcm.size() / ch > kMaxDecodedFrames) {
      Log::warning("audio: " + path.string() + " is longer than ten minutes; stream it instead.");
      break;
    }
  }
  ov_clear(&vf);
  // Reached after damage or the length limit too, so the caller then gets a clip of what was
  // decoded up to that point.
  return fromRate(path.stem().string(), channels, static_cast<int>(rate), std::move(pcm));
}

}  // namespace engine
