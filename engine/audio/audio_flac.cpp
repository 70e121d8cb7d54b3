// FLAC: the length from the stream's header (openStream) and whole-file
// decoding (loadFlac) through libFLAC, the decoder SDL2_mixer streams
// FLAC music with.

#include <FLAC/stream_decoder.h>

#include <cstring>
#include <fstream>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_formats.h"
#include "engine/core/log.h"

namespace engine {
namespace {
namespace fs = std::filesystem;

// Longest file we decode whole: ten minutes, as for WAV and OGG.
constexpr size_t kMaxDecodedFrames = static_cast<size_t>(AudioClip::kSampleRate) * 600;

struct Decoding {
  std::vector<float> pcm;
  unsigned channels = 0;
  unsigned rate = 0;
  uint64_t declaredFrames = 0;  // STREAMINFO's total, 0 when unknown
  bool tooLong = false;
  bool badFormat = false;
};

FLAC__StreamDecoderWriteStatus onFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                       const FLAC__int32* const planes[], void* user) {
  auto* d = static_cast<Decoding*>(user);
  const unsigned ch = frame->header.channels;
  const unsigned bits = frame->header.bits_per_sample;
  if (d->channels == 0) d->channels = ch, d->rate = frame->header.sample_rate;
  // A stream that changes its layout midway is not one we can hold as a clip.
  if (ch != d->channels || ch < 1 || ch > 2 || bits < 4 || bits > 32) {
    d->badFormat = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  if (d->pcm.size() / ch + frame->header.blocksize > kMaxDecodedFrames) {
    d->tooLong = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  const double scale = 1.0 / static_cast<double>(1ull << (bits - 1));
  for (unsigned i = 0; i < frame->header.blocksize; ++i)
    for (unsigned c = 0; c < ch; ++c) d->pcm.push_back(static_cast<float>(planes[c][i] * scale));
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void onMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* meta, void* user) {
  if (meta->type == FLAC__METADATA_TYPE_STREAMINFO)
    static_cast<Decoding*>(user)->declaredFrames = meta->data.stream_info.total_samples;
}

void onError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {
  // Lost sync or a bad frame: libFLAC skips to the next frame, as players do.
}
}  // namespace

bool probeFlac(const fs::path& path, StreamFormat* out, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[4 + 4 + 34];
  // "fLaC", then the first metadata block, which the format requires to be
  // STREAMINFO (type 0, 34 bytes).
  if (!in.read(reinterpret_cast<char*>(head), sizeof head) || std::memcmp(head, "fLaC", 4) != 0) {
    *why = "no FLAC header";
    return false;
  }
  const unsigned char* block = head + 4;
  const unsigned length = unsigned(block[1]) << 16 | unsigned(block[2]) << 8 | block[3];
  if ((block[0] & 0x7F) != 0 || length != 34) {
    *why = "no STREAMINFO block";
    return false;
  }
  const unsigned char* info = block + 4;
  // Bits 80..99 rate, 100..102 channels - 1, 103..107 bits - 1, 108..143 total samples.
  const uint32_t rate = uint32_t(info[10]) << 12 | uint32_t(info[11]) << 4 | info[12] >> 4;
  const int channels = ((info[12] >> 1) & 0x7) + 1;
  const uint64_t total = (uint64_t(info[13] & 0x0F) << 32) | uint64_t(info[14]) << 24 |
                         uint64_t(info[15]) << 16 | uint64_t(info[16]) << 8 | info[17];
  if (total == 0) {
    *why = "the stream does not say its length";
    return false;
  }
  *out = {channels, static_cast<long>(rate), total};
  return true;
}

AudioClipPtr AudioClip::loadFlac(const fs::path& path) {
  FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
  if (!decoder) return nullptr;
  Decoding d;
  const bool opened = FLAC__stream_decoder_init_file(decoder, path.string().c_str(), onFrame, onMetadata,
                                                     onError, &d) == FLAC__STREAM_DECODER_INIT_STATUS_OK;
  const bool decoded = opened && FLAC__stream_decoder_process_until_end_of_stream(decoder);
  FLAC__stream_decoder_delete(decoder);
  if (!opened) {
    Log::warning("audio: " + path.string() + " is missing or not a FLAC file.");
    return nullptr;
  }
  if (d.badFormat) {
    Log::warning("audio: " + path.string() +
                 " is not mono or stereo of a steady layout; only those are supported.");
    return nullptr;
  }
  if (d.tooLong) {
    Log::warning("audio: " + path.string() + " is longer than ten minutes; stream it instead.");
    return nullptr;
  }
  if (d.channels == 0 || d.pcm.empty()) {
    Log::warning("audio: " + path.string() + " holds no sound.");
    return nullptr;
  }
  // libFLAC takes the end of a cut file for the end of the stream.
  const bool cut = d.declaredFrames != 0 && d.pcm.size() / d.channels < d.declaredFrames;
  if (!decoded || cut) Log::warning("audio: " + path.string() + " is damaged; playing what decoded.");
  return fromRate(path.stem().string(), static_cast<int>(d.channels), static_cast<int>(d.rate),
                  std::move(d.pcm));
}

}  // namespace engine
