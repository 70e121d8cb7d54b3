// Sound files of each format the game reads, made here by their own
// encoders: they load with their lengths, in memory or streamed, play for
// that long through the null backend, and damaged ones are refused by name.

#include <FLAC/stream_encoder.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/null_audio_device.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/core/log.h"
#include "engine/data/scene_loader.h"
#include "tests/support/log_watch.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// A 440 Hz sine at half scale, `frames` long, interleaved.
std::vector<float> sine(int channels, int rate, size_t frames) {
  // Every channel of a frame gets the same value, so the peak is the same in mono and stereo
  // files.
  std::vector<float> out;
  out.reserve(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      out.push_back(0.5f * std::sin(6.2831853f * 440.0f * static_cast<float>(i) / static_cast<float>(rate)));
  return out;
}

// Returns false if any step fails, but still finishes and deletes the encoder. The result is kept
// in ok, with no early return, for that reason.
bool writeFlac(const fs::path& path, int channels, int rate, int bits, size_t frames) {
  FLAC__StreamEncoder* enc = FLAC__stream_encoder_new();
  FLAC__stream_encoder_set_channels(enc, static_cast<unsigned>(channels));
  FLAC__stream_encoder_set_bits_per_sample(enc, static_cast<unsigned>(bits));
  FLAC__stream_encoder_set_sample_rate(enc, static_cast<unsigned>(rate));
  FLAC__stream_encoder_set_total_samples_estimate(enc, frames);
  bool ok = FLAC__stream_encoder_init_file(enc, path.string().c_str(), nullptr, nullptr) ==
            FLAC__STREAM_ENCODER_INIT_STATUS_OK;
  std::vector<float> pcm = sine(channels, rate, frames);
  std::vector<FLAC__int32> ints(pcm.size());
  // The largest positive value of the sample size: 32767 for 16 bits, 127 for 8. A half-scale peak
  // at 16 bits becomes about 16384.
  const double scale = static_cast<double>((1 << (bits - 1)) - 1);
  for (size_t i = 0; i < pcm.size(); ++i) ints[i] = static_cast<FLAC__int32>(std::lround(pcm[i] * scale));
  // The count is in frames, not in single samples: a stereo buffer holds twice as many integers as
  // the number passed here. The step is skipped if the file could not be opened.
  ok = ok && FLAC__stream_encoder_process_interleaved(enc, ints.data(), static_cast<unsigned>(frames));
  // finish() stands on the left of && so that it runs even after a failure. It writes out what is
  // still buffered and completes the header, from which the tests expect the length to be known.
  ok = FLAC__stream_encoder_finish(enc) && ok;
  FLAC__stream_encoder_delete(enc);
  return ok;
}

// Runs the usual Vorbis chain: samples go into the analysis buffer, come out as blocks, become
// packets, and are gathered into Ogg pages that are written to the file. The loop ends on the page
// marked as the last, not when the samples run out, because the encoder holds some back until it
// is told the input is over.
bool writeOgg(const fs::path& path, int channels, int rate, size_t frames) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) return false;
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // The serial number tells apart streams that share a file. There is one stream here, so its
  // value does not matter.
  ogg_stream_init(&os, 7);
  std::ofstream out(path, std::ios::binary);
  auto writePage = [&](const ogg_page& og) {
    out.write(reinterpret_cast<const char*>(og.header), og.header_len);
    out.write(reinterpret_cast<const char*>(og.body), og.body_len);
  };
  ogg_packet header, comments, codebooks;
  // A decoder needs these three packets, in this order, before any audio. They are then flushed
  // instead of paged out normally, so that the first audio packet starts on a page of its own.
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page og;
  while (ogg_stream_flush(&os, &og)) writePage(og);
  std::vector<float> pcm = sine(channels, rate, frames);
  size_t done = 0;
  bool eos = false;
  while (!eos) {
    // The last pass has n = 0. With 16537 frames, 16 passes take 1024 each, one takes 153, and the
    // next passes 0 to the encoder, which makes it release its remaining blocks and mark the end.
    const size_t n = std::min<size_t>(1024, frames - done);
    float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
    for (size_t i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c) buf[c][i] = pcm[(done + i) * static_cast<size_t>(channels) + c];
    vorbis_analysis_wrote(&vd, static_cast<int>(n));  // 0 marks the end
    done += n;
    ogg_packet op;
    // One write may give no block or several, so everything ready is drained before more samples
    // go in.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        // Gives pages only once they are full enough, or at the end of the stream, so a packet may
        // wait here for later ones.
        while (ogg_stream_pageout(&os, &og)) {
          writePage(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  // Cleared from the users to what they use: the block and the analysis state depend on vi, so it
  // goes last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  // A page that could not be written leaves the stream in a failed state, which makes this false.
  return static_cast<bool>(out);
}

class SoundFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's files. What
    // a stopped run with the same id left behind is deleted first.
    root_ = fs::temp_directory_path() / ("nh_sound_files_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "audio");
    // With this root, loadClip("audio/x") finds what file("x") names.
    data::setAssetRoot(root_.string());
  }
  void TearDown() override {
    data::setAssetRoot("");
    fs::remove_all(root_);
  }
  fs::path file(const std::string& name) const { return root_ / "audio" / name; }
  fs::path root_;
};

// One file to make and what loading it should give. The field bits is read for FLAC alone, so the
// OGG rows leave it at 0; rate is that of the file as written.
struct FileCase {
  const char* name;
  int channels, rate, bits;
  double seconds;
  bool streamed;
};

TEST_F(SoundFilesTest, EachFormatLoadsWithItsLengthAndPlaysForIt) {
  const FileCase cases[] = {
      {"pick.flac", 1, 22050, 16, 0.5, false}, {"chest.flac", 2, 48000, 24, 1.25, false},
      {"keys.flac", 1, 44100, 8, 0.2, false},  {"long.flac", 2, 44100, 16, 11.0, true},
      {"laugh.ogg", 1, 22050, 0, 0.75, false}, {"voice.ogg", 2, 48000, 0, 1.5, false},
      {"music.ogg", 2, 44100, 0, 10.5, true},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Frames are counted at the file's own rate, so 0.5 s at 22050 Hz is 11025 of them.
    const size_t frames = static_cast<size_t>(c.seconds * c.rate);
    const std::string ext = fs::path(c.name).extension().string();
    ASSERT_TRUE(ext == ".flac" ? writeFlac(file(c.name), c.channels, c.rate, c.bits, frames)
                               : writeOgg(file(c.name), c.channels, c.rate, frames));
    test_support::LogWatch watch;
    ClipHandle clip = loadClip(std::string("audio/") + c.name);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->isStreamed(), c.streamed);
    EXPECT_NEAR(clip->length(), c.seconds, 0.01);
    if (!c.streamed) {
      // The length known from the header before decoding is the decoded one.
      AudioClipPtr whole =
          ext == ".flac" ? AudioClip::loadFlac(file(c.name)) : AudioClip::loadOgg(file(c.name));
      ASSERT_NE(whole, nullptr);
      // frameCount() is compared before samples() is asked for, so it is the length from before
      // decoding that is checked.
      EXPECT_EQ(clip->frameCount(), whole->frameCount());
      EXPECT_EQ(clip->samples(), whole->samples());
      // Decoded whole and resampled: a half-scale sine stays one.
      float peak = 0;
      for (float s : clip->samples()) peak = std::max(peak, std::fabs(s));
      // The margin allows for what lossy coding and resampling do to the peak.
      EXPECT_NEAR(peak, 0.5f, 0.05f);
    }

    AudioSystem sys;
    double clock = 0;
    // Time is the local variable, which the test moves by hand, so an 11 second file is checked
    // without waiting.
    sys.setClock([&clock] { return clock; });
    int src = sys.createSource();
    sys.play(src, clip);
    ASSERT_FALSE(sys.nullDevice()->events().empty());
    EXPECT_EQ(sys.nullDevice()->events().back().clip, clip->name());
    // Looks 50 ms to either side of the end, wider than the 10 ms allowed on the length: a 0.5 s
    // clip plays at 0.45 and is over at 0.55.
    clock = c.seconds - 0.05;
    EXPECT_TRUE(sys.isPlaying(src));
    clock = c.seconds + 0.05;
    EXPECT_FALSE(sys.isPlaying(src));
    watch.check();
  }
}

TEST_F(SoundFilesTest, DamagedFilesAreRefusedByName) {
  ASSERT_TRUE(writeFlac(file("whole.flac"), 1, 44100, 16, 44100));
  std::ifstream in(file("whole.flac"), std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Twenty bytes hold the FLAC marker and a block header, then stop inside the 34 bytes of stream
  // information. The temporary stream closes at the end of the statement, so the file is complete
  // before it is loaded.
  std::ofstream(file("header_only.flac"), std::ios::binary).write(bytes.data(), 20);
  std::ofstream(file("text.flac")) << "this is not a sound";
  std::ofstream(file("text.ogg")) << "OggS but nothing after";
  std::ofstream(file("empty.flac"), std::ios::binary);
  // This one is sound as FLAC; what has it refused is its three channels.
  ASSERT_TRUE(writeFlac(file("three.flac"), 3, 44100, 16, 4410));

  for (const char* name : {"header_only.flac", "text.flac", "text.ogg", "empty.flac", "three.flac"}) {
    SCOPED_TRACE(name);
    std::string why;
    Log::setQuiet(true);
    ClipHandle clip = loadClip(std::string("audio/") + name, &why);
    Log::setQuiet(false);
    EXPECT_EQ(clip, nullptr);
    EXPECT_NE(why.find(name), std::string::npos) << why;
  }

  // Cut midway, a FLAC plays what decoded, and says so.
  std::ofstream(file("half.flac"), std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
  test_support::LogWatch watch;
  AudioClipPtr half = AudioClip::loadFlac(file("half.flac"));
  ASSERT_NE(half, nullptr);
  EXPECT_GT(half->length(), 0.2f);
  // The sine compresses evenly, so half the bytes give about half of the second. The bounds are
  // loose because the cut can fall inside a frame.
  EXPECT_LT(half->length(), 0.8f);
  ASSERT_FALSE(watch.warnings().empty());
  EXPECT_NE(watch.warnings().front().find("half.flac"), std::string::npos);

  // Played by name, its length is the header's, known before anything is
  // decoded; the part that does not decode is silence, so that a backend
  // reading frameCount() frames never reads past the samples.
  test_support::LogWatch byName;
  ClipHandle played = loadClip("audio/half.flac");
  ASSERT_NE(played, nullptr);
  EXPECT_EQ(played->frameCount(), 44100u);
  ASSERT_EQ(played->samples().size(), played->frameCount());
  // Sample 100 is early enough to have been decoded, and the sine there is about -0.007, small but
  // not zero.
  EXPECT_NE(played->samples()[100], 0.0f);
  // Undamaged, the last sample would be about -0.03, so an exact zero shows that the end was
  // filled in.
  EXPECT_EQ(played->samples().back(), 0.0f);
  ASSERT_FALSE(byName.warnings().empty()) << "decoding it still says it is damaged";
  EXPECT_NE(byName.warnings().front().find("half.flac"), std::string::npos);
}

// Long files stream through the mixer's own decoders, FLAC as well as OGG.
TEST_F(SoundFilesTest, TheMixerStreamsLongFlacAndOgg) {
  // The final 0 keeps a driver already chosen in the environment. This has to come before the
  // device is created, which is when SDL picks its driver.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  auto device = createSdlAudioDevice();
  if (!device) GTEST_SKIP() << "no SDL audio output here";
  // Eleven seconds is long enough to be streamed, as the assertion in the loop confirms.
  ASSERT_TRUE(writeFlac(file("theme.flac"), 2, 44100, 16, 44100 * 11));
  ASSERT_TRUE(writeOgg(file("theme.ogg"), 2, 44100, 44100 * 11));
  test_support::LogWatch watch;
  AudioSystem& sys = Audio::initWith(std::move(device));
  for (const char* name : {"audio/theme.flac", "audio/theme.ogg"}) {
    SCOPED_TRACE(name);
    ClipHandle clip = loadClip(name);
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(clip->isStreamed());
    int music = sys.createSource(AudioCategory::Music);
    sys.play(music, clip, true);
    EXPECT_TRUE(sys.isPlaying(music));
    sys.stop(music);
  }
  // Shut down before the watch is checked, so that what is logged while closing counts too.
  Audio::shutdown();
  watch.check();
}

}  // namespace
