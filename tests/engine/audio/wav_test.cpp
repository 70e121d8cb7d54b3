/*
 * Builds WAV files byte by byte in memory and checks what AudioClip makes of them, so no sound
 * files need to be stored with the tests. wav() writes the chunks through tag(), put16() and
 * put32(), which all go through append(), and can claim a false data size. The tests decode the
 * bytes directly, damage them first, or write them to a temporary file for loading. Tests that
 * expect refusals silence the shared log and must turn it on again before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"

namespace {

using engine::AudioClip;

// Appends by resize + memcpy: g++ 12 at -O2 warns falsely about
// vector<uint8_t>::insert here (-Wstringop-overflow).
void append(std::vector<uint8_t>& b, const void* p, size_t n) {
  // The old size is the write position. data() is read after the resize, since growing may move
  // the buffer.
  size_t old = b.size();
  b.resize(old + n);
  std::memcpy(b.data() + old, p, n);
}
void put16(std::vector<uint8_t>& b, uint16_t v) {
  // WAV numbers are little-endian, so the low byte goes first: 0x1234 is stored as 34 12.
  uint8_t x[2] = {static_cast<uint8_t>(v & 0xff), static_cast<uint8_t>(v >> 8)};
  append(b, x, 2);
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  uint8_t x[4];
  for (int i = 0; i < 4; ++i) x[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xff);
  append(b, x, 4);
}
// Copies exactly four characters without the terminator, so `t` needs at least four; that is why
// "fmt " carries a trailing space.
void tag(std::vector<uint8_t>& b, const char* t) { append(b, t, 4); }

// A WAV file: `frames` frames of a ramp, in the given format.
std::vector<uint8_t> wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames,
                         uint32_t claimedDataSize = 0) {
  // Bytes in one frame over all channels: 2 channels * 16 bits / 8 = 4.
  uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  std::vector<uint8_t> data;
  for (uint32_t f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      // The first channel climbs from 0 towards 0.5 and the others fall towards -0.5, so a test
      // can tell left from right. With 4410 frames the last left value is 4409 / 4410 * 0.5, about
      // 0.4999.
      float v = (static_cast<float>(f) / frames) * (c ? -0.5f : 0.5f);
      if (format == 3) {
        uint32_t u;
        // Copies the bits of the float unchanged, so put32() can write them in file order.
        std::memcpy(&u, &v, 4);
        put32(data, u);
      } else if (bits == 8) {
        // 8-bit WAV samples are unsigned with silence at 128: 0.5 gives 191 and -0.5 gives 64
        // after truncation.
        uint8_t x = static_cast<uint8_t>(128 + v * 127);
        append(data, &x, 1);
      } else if (bits == 16) {
        // Goes through int16_t first, because converting a negative float straight to an unsigned
        // type is undefined.
        put16(data, static_cast<uint16_t>(static_cast<int16_t>(v * 32767)));
      } else if (bits == 24) {
        int32_t s = static_cast<int32_t>(v * 8388607);
        uint8_t x[3];
        for (int i = 0; i < 3; ++i) x[i] = static_cast<uint8_t>((static_cast<uint32_t>(s) >> (8 * i)) & 0xff);
        append(data, x, 3);
      }
    }
  }
  std::vector<uint8_t> b;
  tag(b, "RIFF");
  put32(b, static_cast<uint32_t>(4 + 8 + 16 + 8 + 8 + data.size()));
  tag(b, "WAVE");
  tag(b, "LIST");  // an unrelated chunk to skip
  put32(b, 4);
  tag(b, "INFO");
  tag(b, "fmt ");
  put32(b, 16);
  put16(b, format);
  put16(b, channels);
  put32(b, rate);
  put32(b, rate * align);
  put16(b, align);
  put16(b, bits);
  tag(b, "data");
  // A claimed size of 0 means the true size is written.
  put32(b, claimedDataSize ? claimedDataSize : static_cast<uint32_t>(data.size()));
  // An empty vector may return a null data(), which memcpy must not be given even for zero bytes.
  if (!data.empty()) append(b, data.data(), data.size());
  return b;
}

TEST(Wav, DecodesTheCommonFormats) {
  struct Case {
    const char* name;
    uint16_t format, channels;
    uint32_t rate;
    uint16_t bits;
    size_t expectFrames;
  };
  // Other rates are resampled to 44100. The counts fit a span from the first source frame to the
  // last: 2205 frames at 22050 give 2204 * 2 + 1 = 4409, and 4800 at 48000 give 4799 * 0.91875,
  // rounded down to 4409, plus 1.
  const Case cases[] = {
      {"pcm16 stereo", 1, 2, 44100, 16, 4410},   {"pcm8 mono", 1, 1, 44100, 8, 4410},
      {"pcm24 mono", 1, 1, 44100, 24, 4410},     {"float stereo", 3, 2, 44100, 32, 4410},
      {"pcm16 at 22050", 1, 1, 22050, 16, 4409}, {"pcm16 at 48000", 1, 2, 48000, 16, 4410},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t frames = static_cast<uint32_t>(c.rate / 10);  // 0.1 s
    auto clip = AudioClip::decodeWav(c.name, wav(c.format, c.channels, c.rate, c.bits, frames));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->frameCount(), c.expectFrames);
    EXPECT_NEAR(clip->length(), 0.1f, 0.001f);
    // The ramp survives: rises to about 0.5 on the left, falls on the right.
    const auto& s = clip->samples();
    // The index is the first, or left, sample of the last frame; back() below is the right one in
    // stereo.
    EXPECT_NEAR(s[(clip->frameCount() - 1) * c.channels], 0.5f, 0.02f);
    if (c.channels == 2) {
      EXPECT_NEAR(s.back(), -0.5f, 0.02f);
    }
  }
}

TEST(Wav, RejectsOrTrimsDamagedFilesWithoutCrashing) {
  engine::Log::setQuiet(true);
  auto good = wav(1, 1, 44100, 16, 1000);
  // 12 bytes of RIFF header and 12 of LIST come first, so byte 30 falls inside the size field of
  // the fmt chunk.
  std::vector<uint8_t> truncatedHeader(good.begin(), good.begin() + 30);
  // 1000 mono 16-bit frames take 2000 bytes; without the last 500 there are 1500 left, the 750
  // frames expected below.
  std::vector<uint8_t> truncatedData(good.begin(), good.end() - 500);
  // Claims almost 4 GB while 200 bytes follow; the decoder has to go by what is there, 100 frames.
  auto lyingSize = wav(1, 1, 44100, 16, 100, 0xFFFFFFF0u);
  auto wrongBits = wav(1, 1, 44100, 12, 100);
  auto fiveChannels = wav(1, 5, 44100, 16, 100);
  auto zeroRate = wav(1, 1, 0, 16, 100);
  std::vector<uint8_t> garbage(200, 0xAB);

  EXPECT_EQ(AudioClip::decodeWav("h", truncatedHeader), nullptr);
  EXPECT_EQ(AudioClip::decodeWav("b", wrongBits), nullptr);
  EXPECT_EQ(AudioClip::decodeWav("c", fiveChannels), nullptr);
  EXPECT_EQ(AudioClip::decodeWav("r", zeroRate), nullptr);
  EXPECT_EQ(AudioClip::decodeWav("g", garbage), nullptr);
  EXPECT_EQ(AudioClip::decodeWav("e", {}), nullptr);
  auto cut = AudioClip::decodeWav("d", truncatedData);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->frameCount(), 750u);
  auto lying = AudioClip::decodeWav("l", lyingSize);
  ASSERT_NE(lying, nullptr);
  EXPECT_EQ(lying->frameCount(), 100u);
  engine::Log::setQuiet(false);
}

TEST(Wav, LoadsFromDiskNamedAfterTheFile) {
  auto path = std::filesystem::path(::testing::TempDir()) / "nh_wav_test_boing.wav";
  auto bytes = wav(1, 1, 44100, 16, 441);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before loadWav() opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  auto clip = AudioClip::loadWav(path);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name(), "nh_wav_test_boing");
  std::filesystem::remove(path);
  engine::Log::setQuiet(true);
  // The file was just removed, so this load meets a missing path and must return null.
  EXPECT_EQ(AudioClip::loadWav(path), nullptr);
  engine::Log::setQuiet(false);
}

TEST(AudioClipTest, BadInputIsCleanedUp) {
  engine::Log::setQuiet(true);
  auto clip = AudioClip::make("x", 1, {2.0f, -3.0f, NAN, 0.5f});
  EXPECT_EQ(clip->samples(), (std::vector<float>{1.0f, -1.0f, 0.0f, 0.5f}));
  // Unlike decodeWav(), make() answers a bad channel count with an empty clip, not null, so the
  // result can be used directly.
  EXPECT_EQ(AudioClip::make("y", 6, {1, 2, 3})->frameCount(), 0u);
  // Three samples on two channels hold one whole frame; the odd sample is dropped.
  EXPECT_EQ(AudioClip::make("z", 2, {0.1f, 0.2f, 0.3f})->frameCount(), 1u);
  // Ids tell clips apart even when their names are the same.
  EXPECT_NE(clip->id(), AudioClip::make("x", 1, {})->id());
  engine::Log::setQuiet(false);
}

}  // namespace
