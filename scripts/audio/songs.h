#pragma once
// The game's three songs, each a loop of more than a minute in its own key,
// tempo and band:
//   0 "Sunny Crawl"   C major, 112 bpm, 4/4: marimba and music box over a
//                     strummed ukulele, round bass, kick, snare and shaker
//   1 "Bubble Bounce" F major, 128 bpm, 4/4: a soft square-wave lead with
//                     echo, off-beat keys, bouncing octave bass, claps
//   2 "Teddy Waltz"   G major, 144 bpm, 3/4: flute and music box over a
//                     plucked oom-pah-pah, wood blocks and a triangle

#include <string>
#include <vector>

namespace music {

constexpr int kSongCount = 3;

struct Song {
  std::string title;
  std::vector<float> samples;  // interleaved stereo, 44100 Hz, loops seamlessly
};

// Throws std::out_of_range for an index outside 0..kSongCount-1.
Song makeSong(int index);

}  // namespace music
