// Writes one of the game's songs as a WAV file, which
// scripts/audio/make_audio_files.sh encodes with oggenc into
// assets/audio/music, or straight to OGG Vorbis through libvorbisenc:
//
//   make_music --song 0 --wav song_0.wav
//   make_music --song 0 --out song_0.ogg
//
// The output is the same on every run: the songs are written out note by
// note (songs.cpp) and the encoder's stream serial number is fixed.

#include <vorbis/vorbisenc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "scripts/audio/instruments.h"
#include "scripts/audio/songs.h"

namespace {

constexpr float kQuality = 0.4f;  // Vorbis VBR quality 0..1: about 128 kbit/s, transparent for this music

bool writeOgg(const std::string& path, const music::Song& song) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 2, music::kRate, kQuality) != 0) return false;
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", song.title.c_str());
  vorbis_comment_add_tag(&vc, "ALBUM", "Nappy Havoc");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x4e480000 + static_cast<int>(song.title.size()));

  auto writePage = [&out](const ogg_page& page) {
    out.write(reinterpret_cast<const char*>(page.header), page.header_len);
    out.write(reinterpret_cast<const char*>(page.body), page.body_len);
  };
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) writePage(page);

  const size_t frames = song.samples.size() / 2;
  const size_t chunk = 4096;
  for (size_t at = 0;; at += chunk) {
    size_t n = at < frames ? std::min(chunk, frames - at) : 0;
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i) {
        buf[0][i] = song.samples[2 * (at + i)];
        buf[1][i] = song.samples[2 * (at + i) + 1];
      }
    }
    vorbis_analysis_wrote(&vd, static_cast<int>(n));  // 0: the end of the stream
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) writePage(page);
      }
    }
    if (n == 0) break;
  }
  while (ogg_stream_flush(&os, &page) != 0) writePage(page);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return static_cast<bool>(out);
}

void put(std::ofstream& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
}

bool writeWav(const std::string& path, const music::Song& song) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  const auto bytes = static_cast<uint32_t>(song.samples.size() * 2);
  out.write("RIFF", 4);
  put(out, 36 + bytes, 4);
  out.write("WAVEfmt ", 8);
  put(out, 16, 4);
  put(out, 1, 2);
  put(out, 2, 2);
  put(out, music::kRate, 4);
  put(out, music::kRate * 4, 4);
  put(out, 4, 2);
  put(out, 16, 2);
  out.write("data", 4);
  put(out, bytes, 4);
  for (float v : song.samples) put(out, static_cast<uint32_t>(static_cast<int16_t>(v * 32767.0f)), 2);
  return static_cast<bool>(out);
}

int usage() {
  std::cerr << "usage: make_music --song 0.." << music::kSongCount - 1
            << " [--out FILE.ogg] [--wav FILE.wav]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int index = -1;
  std::string ogg, wav;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--song") {
      index = std::atoi(value.c_str());
    } else if (flag == "--out") {
      ogg = value;
    } else if (flag == "--wav") {
      wav = value;
    } else {
      return usage();
    }
  }
  if (argc % 2 == 0 || index < 0 || index >= music::kSongCount || (ogg.empty() && wav.empty()))
    return usage();

  auto start = std::chrono::steady_clock::now();
  music::Song song;
  try {
    song = music::makeSong(index);
  } catch (const std::exception& e) {
    std::cerr << "make_music: song " << index << ": " << e.what() << "\n";
    return 1;
  }
  if (!ogg.empty() && !writeOgg(ogg, song)) {
    std::cerr << "make_music: cannot write " << ogg << "\n";
    return 1;
  }
  if (!wav.empty() && !writeWav(wav, song)) {
    std::cerr << "make_music: cannot write " << wav << "\n";
    return 1;
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("make_music: \"%s\", %.1f s of music in %.2f s\n", song.title.c_str(),
              static_cast<double>(song.samples.size() / 2) / music::kRate, secs);
  return 0;
}
