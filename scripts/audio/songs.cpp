#include "scripts/audio/songs.h"

#include <stdexcept>

#include "scripts/audio/score.h"

namespace music {
namespace {

// A stretch of a song: one chord a bar and, when it has one, the tune.
struct Section {
  enum Kind { Intro, Verse, Chorus, Reprise, Outro } kind;
  std::vector<std::string> chords;
  std::string melody;
};

// Lays a parsed tune from `bar` on with one instrument.
template <class Voice>
void tune(Loop& loop, const std::string& text, int bar, Voice voice, float gain, float pan, float echo,
          float room) {
  const int perBar = loop.beatsPerBar() * 2;
  for (const Note& n : parseMelody(text, perBar)) {
    Buffer b = voice(n.midi, static_cast<float>(n.eighths * loop.eighthSeconds() * 0.92));
    loop.add(b, bar * perBar + n.start, gain, pan, echo, room);
  }
}

// Walks the sections bar by bar: f(section, bar index in the song, bar index in the section, chord).
template <class F>
void eachBar(const std::vector<Section>& sections, F f) {
  int bar = 0;
  for (const Section& s : sections)
    for (size_t i = 0; i < s.chords.size(); ++i, ++bar) f(s, bar, static_cast<int>(i), chord(s.chords[i]));
}

int barCount(const std::vector<Section>& sections) {
  int n = 0;
  for (const Section& s : sections) n += static_cast<int>(s.chords.size());
  return n;
}

// ---- 0: Sunny Crawl -----------------------------------------------------------

const char* kSunnyA =
    "E5:2 G5:2 C6:3 r:1 | B5:2 A5:1 G5:1 D5:4 | C6:2 B5:1 A5:1 E5:2 A5:2 | A5:2 G5:1 F5:1 C5:4 | "
    "E5:2 G5:2 C6:2 E6:2 | D6:3 C6:1 B5:2 G5:2 | A5:2 C6:2 B5:2 D6:2 | C6:6 r:2";
const char* kSunnyB =
    "A5:1 A5:1 C6:2 A5:2 F5:2 | G5:1 G5:1 B5:2 D6:4 | E6:2 D6:1 C6:1 B5:2 G5:2 | C6:3 B5:1 A5:4 | "
    "F5:2 A5:2 C6:2 A5:2 | B5:2 D6:2 G6:4 | E6:2 D6:1 C6:1 G5:2 E5:2 | D5:2 G5:2 B5:2 D6:2";
const char* kSunnyOutro = "A5:2 G5:2 F5:2 E5:2 | D5:2 E5:2 F5:2 G5:2 | A5:2 G5:2 F5:2 A5:2 | G5:4 B5:2 D6:2";

Song sunnyCrawl() {
  const std::vector<Section> sections = {
      {Section::Intro, {"C", "Am", "F", "G"}, ""},
      {Section::Verse, {"C", "G", "Am", "F", "C", "G", "F", "C"}, kSunnyA},
      {Section::Chorus, {"F", "G", "Em", "Am", "F", "G", "C", "G"}, kSunnyB},
      {Section::Reprise, {"C", "G", "Am", "F", "C", "G", "F", "C"}, kSunnyA},
      {Section::Outro, {"F", "G", "F", "G"}, kSunnyOutro},
  };
  Loop loop(112, 4, barCount(sections));
  auto marimbaVoice = [](int m, float s) { return marimba(m, s, 0.9f); };
  auto boxVoice = [](int m, float s) { return musicBox(m, s, 0.8f); };
  int bar = 0;
  for (const Section& s : sections) {
    if (s.kind == Section::Chorus) {
      tune(loop, s.melody, bar, boxVoice, 0.42f, 0.15f, 0.15f, 0.3f);
      tune(
          loop, s.melody, bar, [](int m, float d) { return marimba(m - 12, d, 0.7f); }, 0.25f, -0.2f, 0,
          0.2f);
    } else if (!s.melody.empty()) {
      tune(loop, s.melody, bar, marimbaVoice, 0.55f, -0.1f, 0.1f, 0.25f);
      if (s.kind == Section::Reprise)
        tune(
            loop, s.melody, bar, [](int m, float d) { return musicBox(m + 12, d, 0.5f); }, 0.16f, 0.35f, 0.2f,
            0.3f);
    }
    bar += static_cast<int>(s.chords.size());
  }
  eachBar(sections, [&](const Section& s, int b, int inSection, const Chord& c) {
    const double at = b * 8.0;
    const bool lastOfSection = inSection + 1 == static_cast<int>(s.chords.size());
    // Ukulele: the island strum, down-down-up-up-down-up, strings 12 ms apart.
    std::vector<int> strings = c.tones(60);
    strings.push_back(strings.front() + 12);
    const double strumGap = 0.012 / loop.eighthSeconds();
    struct Stroke {
      int pos;
      bool down;
      float vel;
    };
    for (Stroke k : {Stroke{0, true, 0.9f},
                     {2, true, 0.6f},
                     {3, false, 0.5f},
                     {5, false, 0.55f},
                     {6, true, 0.7f},
                     {7, false, 0.45f}}) {
      for (size_t i = 0; i < strings.size(); ++i) {
        int note = strings[k.down ? i : strings.size() - 1 - i];
        loop.add(pluck(note, static_cast<float>(loop.eighthSeconds() * 1.6), k.vel, 0.75f),
                 at + k.pos + static_cast<double>(i) * strumGap, 0.3f, 0.3f, 0, 0.25f);
      }
    }
    if (s.kind == Section::Intro) {  // a music-box arpeggio says hello
      std::vector<int> up = c.tones(72);
      for (int i = 0; i < 4; ++i)
        loop.add(musicBox(up[static_cast<size_t>(i) % up.size()] + (i == 3 ? 12 : 0), 0.2f, 0.6f), at + i * 2,
                 0.3f, 0.2f, 0.2f, 0.3f);
    }
    // Bass: root, a push, the fifth and a step into the next bar.
    int root = c.root - 24;
    if (root < 40) root += 12;
    struct Step {
      int pos, len, semis;
    };
    for (Step st : {Step{0, 3, 0}, {3, 1, 0}, {4, 3, 7}, {7, 1, c.minor ? 3 : 4}})
      loop.add(roundBass(root + st.semis, static_cast<float>(st.len * loop.eighthSeconds() * 0.85), 0.85f),
               at + st.pos, 0.28f, 0, 0, 0);
    // Drums; the intro keeps to kick and hats, each section ends on a fill.
    loop.add(kick(0.9f), at, 0.42f, 0);
    loop.add(kick(0.8f), at + 4, 0.38f, 0);
    if (b % 2 == 1) loop.add(kick(0.6f), at + 7, 0.3f, 0);
    for (int e = 0; e < 8; ++e) loop.add(hat(e % 2 ? 0.8f : 0.5f, false, 100 + e), at + e, 0.22f, 0.35f);
    if (s.kind != Section::Intro) {
      auto back = s.kind == Section::Chorus ? clap(0.8f, 7) : snare(0.8f, 7);
      loop.add(back, at + 2, 0.3f, -0.05f, 0, 0.2f);
      if (!lastOfSection) loop.add(back, at + 6, 0.3f, -0.05f, 0, 0.2f);
    }
    if (s.kind == Section::Reprise)
      for (int e = 0; e < 16; ++e)
        loop.add(shaker(e % 4 == 2 ? 0.9f : 0.5f, 300 + e), at + e * 0.5, 0.12f, -0.4f);
    if (lastOfSection && s.kind != Section::Intro) {
      float pitches[] = {1.3f, 1.15f, 1.0f, 0.85f};
      for (int i = 0; i < 4; ++i)
        loop.add(tom(0.8f, pitches[i]), at + 6 + i * 0.5, 0.3f, -0.3f + 0.2f * i, 0, 0.2f);
    }
  });
  return {"Sunny Crawl", loop.master(3, 0.3f, 0.6f, 0.15f)};
}

// ---- 1: Bubble Bounce ---------------------------------------------------------

const char* kBubbleA =
    "C6:1 C6:1 A5:1 C6:2 F6:1 E6:1 F6:1 | G6:2 E6:1 C6:1 r:2 G5:2 | A5:1 A5:1 D6:1 F6:2 E6:1 D6:2 | "
    "D6:2 C6:1 Bb5:1 F5:4 | C6:1 C6:1 A5:1 C6:2 F6:1 G6:1 A6:1 | G6:2 E6:2 C6:2 E6:2 | "
    "D6:2 F6:2 E6:2 G6:2 | F6:4 r:2 C6:2";
const char* kBubbleB =
    "F6:2 D6:1 Bb5:1 D6:2 F6:2 | E6:2 C6:1 G5:1 C6:2 E6:2 | C6:2 A5:1 E5:1 A5:2 C6:2 | D6:3 E6:1 F6:4 | "
    "G6:2 F6:1 D6:1 Bb5:2 D6:2 | C6:2 E6:2 G6:4 | A6:2 G6:1 F6:1 C6:2 A5:2 | G5:2 Bb5:2 C6:2 E6:2";

Song bubbleBounce() {
  const std::vector<std::string> verse = {"F", "C", "Dm", "Bb", "F", "C", "Bb", "F"};
  const std::vector<Section> sections = {
      {Section::Intro, {"F", "Dm", "Bb", "C"}, ""},
      {Section::Verse, verse, kBubbleA},
      {Section::Reprise, verse, kBubbleA},
      {Section::Chorus, {"Bb", "C", "Am", "Dm", "Gm", "C", "F", "C7"}, kBubbleB},
      {Section::Verse, verse, kBubbleA},
  };
  Loop loop(128, 4, barCount(sections));
  int bar = 0;
  for (const Section& s : sections) {
    if (!s.melody.empty()) {
      tune(
          loop, s.melody, bar, [](int m, float d) { return softSquare(m - 12, d, 0.8f); }, 0.3f, -0.1f, 0.3f,
          0.2f);
      if (s.kind == Section::Chorus)
        tune(
            loop, s.melody, bar, [](int m, float d) { return marimba(m - 12, d, 0.7f); }, 0.3f, 0.3f, 0,
            0.2f);
    }
    bar += static_cast<int>(s.chords.size());
  }
  eachBar(sections, [&](const Section& s, int b, int inSection, const Chord& c) {
    const double at = b * 8.0;
    const bool lastOfSection = inSection + 1 == static_cast<int>(s.chords.size());
    const bool chorus = s.kind == Section::Chorus;
    // Keys: short off-beat chords, held ones in the chorus.
    std::vector<int> keys = c.tones(58);
    if (chorus) {
      for (int half : {0, 4})
        for (int n : keys)
          loop.add(electricPiano(n, static_cast<float>(loop.eighthSeconds() * 3.6), 0.6f), at + half, 0.12f,
                   0.25f, 0, 0.3f);
    } else {
      for (int e : {1, 3, 5, 7})
        for (int n : keys)
          loop.add(electricPiano(n, static_cast<float>(loop.eighthSeconds() * 0.55), 0.75f), at + e, 0.12f,
                   0.25f, 0.1f, 0.2f);
    }
    // Bubbles: high music-box drops on chord tones, echoed.
    if (s.kind == Section::Intro || s.kind == Section::Reprise) {
      std::vector<int> high = c.tones(84);
      loop.add(musicBox(high[static_cast<size_t>(b) % high.size()], 0.15f, 0.6f), at + 1, 0.18f, 0.6f, 0.5f,
               0.3f);
      loop.add(musicBox(high[static_cast<size_t>(b + 1) % high.size()], 0.15f, 0.5f), at + 5.5, 0.15f, -0.6f,
               0.5f, 0.3f);
    }
    // Bass bouncing between the root and its octave.
    int root = c.root - 24;
    if (root < 38) root += 12;
    for (int e = 0; e < 8; ++e) {
      int note = e == 7 ? root + 7 : root + (e % 2 ? 12 : 0);
      loop.add(roundBass(note, static_cast<float>(loop.eighthSeconds() * 0.7), e % 2 ? 0.6f : 0.9f), at + e,
               0.27f, 0);
    }
    // Drums: four on the floor (from the second intro bar), claps, sixteenth hats.
    if (s.kind != Section::Intro || inSection >= 2)
      for (int q = 0; q < 4; ++q)
        loop.add(kick(q == 0 ? 0.9f : 0.75f), at + q * 2, chorus && q % 2 ? 0.22f : 0.38f, 0);
    if (s.kind != Section::Intro) {
      loop.add(clap(0.8f, 11), at + 2, 0.3f, 0.05f, 0, 0.25f);
      loop.add(clap(0.8f, 12), at + 6, 0.3f, 0.05f, 0, 0.25f);
    }
    for (int x = 0; x < 16; ++x)
      loop.add(hat(x % 4 == 2 ? 0.8f : 0.4f, false, 200 + x), at + x * 0.5, 0.18f, -0.35f);
    if (b % 2 == 1) loop.add(hat(0.6f, true, 250), at + 7, 0.16f, -0.35f);
    if (lastOfSection && s.kind != Section::Intro)
      for (int i = 0; i < 4; ++i)
        loop.add(snare(0.5f + 0.12f * i, 40 + i), at + 6 + i * 0.5, 0.22f, 0, 0, 0.2f);
  });
  return {"Bubble Bounce", loop.master(3, 0.35f, 0.5f, 0.15f)};
}

// ---- 2: Teddy Waltz -----------------------------------------------------------

const char* kWaltzA =
    "D5:2 G5:2 B5:2 | A5:4 F#5:2 | G5:2 B5:2 E6:2 | E6:3 D6:1 C6:2 | B5:2 D6:2 G6:2 | E6:2 C6:2 A5:2 | "
    "F#5:2 A5:2 C6:2 | G5:4 r:2";
const char* kWaltzB =
    "E6:2 E6:1 D6:1 C6:2 | D6:2 B5:4 | C6:2 C6:1 B5:1 A5:2 | A5:4 F#5:2 | G5:2 B5:2 E6:2 | G6:3 F#6:1 E6:2 | "
    "D6:2 C6:2 A5:2 | F#5:2 A5:2 D6:2";
const char* kWaltzOutro =
    "B5:6 | A5:6 | G5:2 E5:2 C6:2 | A5:6 | E6:2 D6:2 C6:2 | B5:2 G5:2 D5:2 | E5:2 A5:2 C6:2 | F#5:2 A5:2 "
    "D5:2";

Song teddyWaltz() {
  const std::vector<std::string> a = {"G", "D", "Em", "C", "G", "Am", "D", "G"};
  const std::vector<std::string> b = {"C", "G", "Am", "D", "Em", "C", "D", "D"};
  const std::vector<Section> sections = {
      {Section::Intro, {"G", "D", "C", "D"}, ""},
      {Section::Verse, a, kWaltzA},
      {Section::Chorus, b, kWaltzB},
      {Section::Reprise, a, kWaltzA},
      {Section::Chorus, b, kWaltzB},
      {Section::Verse, a, kWaltzA},
      {Section::Outro, {"C", "G", "C", "D", "C", "G", "Am", "D"}, kWaltzOutro},
  };
  Loop loop(144, 3, barCount(sections));
  uint32_t seed = 1;
  int bar = 0;
  for (const Section& s : sections) {
    if (s.kind == Section::Chorus) {
      tune(
          loop, s.melody, bar, [](int m, float d) { return musicBox(m, d, 0.8f); }, 0.4f, 0.2f, 0.15f, 0.35f);
    } else if (!s.melody.empty()) {
      tune(
          loop, s.melody, bar, [&seed](int m, float d) { return flute(m, d, 0.85f, seed++); }, 0.45f, -0.15f,
          0.1f, 0.35f);
      if (s.kind == Section::Reprise)
        tune(
            loop, s.melody, bar, [](int m, float d) { return musicBox(m + 12, d, 0.5f); }, 0.14f, 0.4f, 0.2f,
            0.3f);
    }
    bar += static_cast<int>(s.chords.size());
  }
  eachBar(sections, [&](const Section& s, int b, int inSection, const Chord& c) {
    const double at = b * 6.0;
    // Oom-pah-pah: a low pluck on one, the chord on two and three.
    int root = c.root - 24;
    if (root < 40) root += 12;
    int bassNote = inSection % 2 == 1 ? root + 7 - 12 : root;
    if (bassNote < 36) bassNote += 12;
    loop.add(pluck(bassNote, static_cast<float>(loop.eighthSeconds() * 2), 0.9f, 0.35f), at, 0.55f, 0, 0,
             0.15f);
    loop.add(roundBass(bassNote, static_cast<float>(loop.eighthSeconds() * 1.6), 0.6f), at, 0.3f, 0);
    for (int beat : {2, 4})
      for (int n : c.tones(55))
        loop.add(pluck(n, static_cast<float>(loop.eighthSeconds() * 1.2), 0.6f, 0.7f), at + beat, 0.32f, 0.3f,
                 0, 0.3f);
    if (s.kind == Section::Intro || s.kind == Section::Outro) {
      std::vector<int> up = c.tones(79);
      for (int i = 0; i < 3; ++i)
        loop.add(musicBox(up[static_cast<size_t>(i) % up.size()], 0.25f, 0.5f), at + 2 * i + 1, 0.16f, 0.45f,
                 0.25f, 0.35f);
    }
    // Tick-tock, a shaker on the off-beats, a triangle every four bars.
    loop.add(kick(0.6f), at, 0.35f, 0);
    loop.add(woodBlock(0.7f, 1.0f), at + 2, 0.16f, -0.3f, 0, 0.2f);
    loop.add(woodBlock(0.6f, 0.8f), at + 4, 0.14f, -0.3f, 0, 0.2f);
    for (int e : {1, 3, 5}) loop.add(shaker(0.6f, 400 + e), at + e, 0.1f, 0.4f);
    if (b % 4 == 0 && s.kind != Section::Intro) loop.add(triangleDing(0.6f), at, 0.09f, 0.5f, 0, 0.4f);
  });
  return {"Teddy Waltz", loop.master(2, 0.25f, 0.8f, 0.14f)};
}

}  // namespace

Song makeSong(int index) {
  switch (index) {
    case 0:
      return sunnyCrawl();
    case 1:
      return bubbleBounce();
    case 2:
      return teddyWaltz();
    default:
      throw std::out_of_range("no song " + std::to_string(index) + "; there are " +
                              std::to_string(kSongCount));
  }
}

}  // namespace music
