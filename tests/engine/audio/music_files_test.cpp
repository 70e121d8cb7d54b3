// The committed sound files (scripts/audio/make_audio_files.sh): every file
// its list names is there with its channels and length; every song lasts
// more than a minute, is stereo, and loops without a click: decoded whole,
// the step from its last sample back to its first is no bigger than the
// steps inside it, and it does not fade to silence at either end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/data/scene_loader.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

constexpr int kSongs = 3;

float rms(const std::vector<float>& s, size_t from, size_t count) {
  double sum = 0;
  for (size_t i = from; i < from + count; ++i) sum += static_cast<double>(s[i]) * s[i];
  return static_cast<float>(std::sqrt(sum / static_cast<double>(count)));
}

#ifndef NH_SOURCE_ASSETS
#define NH_SOURCE_ASSETS "assets"
#endif

class SoundFilesOfTheGame : public ::testing::Test {
 protected:
  void SetUp() override { data::setAssetRoot(NH_SOURCE_ASSETS); }
  void TearDown() override { data::setAssetRoot(""); }
};

TEST_F(SoundFilesOfTheGame, EveryListedFileLoadsWithItsChannelsAndLength) {
  std::ifstream in(fs::path(NH_SOURCE_ASSETS) / "audio" / "sounds.json");
  ASSERT_TRUE(in) << "assets/audio/sounds.json is missing: run scripts/audio/make_audio_files.sh";
  nlohmann::json list = nlohmann::json::parse(in);
  ASSERT_GE(list["files"].size(), 10u);
  for (const auto& [path, want] : list["files"].items()) {
    SCOPED_TRACE(path);
    ClipHandle clip = loadClip("audio/" + path);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->channels(), want["channels"].get<int>());
    EXPECT_NEAR(clip->length(), want["seconds"].get<double>(), 0.01);
    if (clip->isStreamed()) continue;
    // A short file's length comes from its header, before it is decoded
    // (headless runs never decode it): it must be what decoding gives.
    AudioClipPtr whole = AudioClip::loadOgg(fs::path(NH_SOURCE_ASSETS) / "audio" / path);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(clip->frameCount(), whole->frameCount());
    EXPECT_EQ(clip->samples(), whole->samples());
  }
}

TEST_F(SoundFilesOfTheGame, EverySongIsALongSeamlessStereoLoop) {
  Log::setQuiet(true);
  std::vector<float> lengths;
  for (int i = 0; i < kSongs; ++i) {
    SCOPED_TRACE(i);
    fs::path file = fs::path(NH_SOURCE_ASSETS) / "audio" / "music" / ("song_" + std::to_string(i) + ".ogg");
    ASSERT_TRUE(fs::is_regular_file(file)) << file << " is missing: run scripts/audio/make_audio_files.sh";

    // The scene names them like this; long files stay on disk and stream.
    ClipHandle streamed = loadClip("audio/music/song_" + std::to_string(i) + ".ogg");
    ASSERT_NE(streamed, nullptr);
    EXPECT_TRUE(streamed->isStreamed());
    EXPECT_GE(streamed->length(), 60.0f);
    EXPECT_LT(streamed->length(), 180.0f);
    EXPECT_EQ(streamed->channels(), 2);
    lengths.push_back(streamed->length());

    AudioClipPtr clip = AudioClip::loadOgg(file);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->frameCount(), streamed->frameCount()) << "the probed length is the decoded one";
    const std::vector<float>& s = clip->samples();
    const size_t frames = clip->frameCount();
    ASSERT_GT(frames, 1000u);
    for (int c = 0; c < 2; ++c) {
      SCOPED_TRACE(c == 0 ? "left" : "right");
      std::vector<float> steps;
      steps.reserve(frames);
      float peak = 0;
      for (size_t f = 1; f < frames; ++f) {
        steps.push_back(std::fabs(s[2 * f + c] - s[2 * (f - 1) + c]));
        peak = std::max(peak, std::fabs(s[2 * f + c]));
      }
      std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() * 999 / 1000),
                       steps.end());
      float usualBigStep = steps[steps.size() * 999 / 1000];
      float seam = std::fabs(s[c] - s[2 * (frames - 1) + c]);
      EXPECT_LE(seam, std::max(usualBigStep, 0.01f)) << "a click where the loop joins";
      EXPECT_LT(peak, 1.0f) << "no clipping";
      EXPECT_GT(peak, 0.3f) << "loud enough to be heard";
    }
    // Music on both sides of the join, not a fade to silence and back.
    const size_t edge = AudioClip::kSampleRate / 20;  // 50 ms
    float head = rms(s, 0, edge * 2), tail = rms(s, s.size() - edge * 2, edge * 2);
    EXPECT_GT(head, 0.01f);
    EXPECT_GT(tail, 0.01f);
  }
  // Different tempos give different lengths: three songs, not one three times.
  std::sort(lengths.begin(), lengths.end());
  EXPECT_EQ(std::adjacent_find(lengths.begin(), lengths.end()), lengths.end());
  Log::setQuiet(false);
}

}  // namespace
