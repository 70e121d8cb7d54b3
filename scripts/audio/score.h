#pragma once
// A song as a loop: notes are laid on a stereo buffer of exactly the song's
// length, and whatever rings past the end comes back in at the start, so
// the file loops without a seam. Effects (echo, room) run round the loop
// twice and keep the second pass, so their tails cross the loop point too.
//
// Melodies are written as text, one token a note: "E5:2" is E in octave 5
// held two eighths, "F#5:1", "Bb4:3", "r:2" a rest of two eighths; "|"
// separates bars and is checked against the bar length.

#include <array>
#include <string>
#include <vector>

#include "scripts/audio/instruments.h"

namespace music {

struct Note {
  int midi = 0;     // 0 for a rest
  int eighths = 1;  // length
  int start = 0;    // in eighths from the start of the phrase
};

// Parses a melody; throws std::runtime_error naming the bad token or bar.
std::vector<Note> parseMelody(const std::string& text, int eighthsPerBar);

// A chord by its root (MIDI) and quality.
struct Chord {
  int root = 60;
  bool minor = false;
  bool seventh = false;                      // adds the flat seventh (a dominant pull)
  std::vector<int> tones(int lowest) const;  // chord tones from `lowest` up, one octave
};
// Chords by name: "C", "Am", "F#m", "Bb", "G7".
Chord chord(const std::string& name);

class Loop {
 public:
  Loop(double bpm, int beatsPerBar, int bars);

  double bpm() const { return bpm_; }
  int beatsPerBar() const { return beatsPerBar_; }
  int bars() const { return bars_; }
  size_t frames() const { return left_.size(); }
  double seconds() const { return static_cast<double>(frames()) / kRate; }
  double eighthSeconds() const { return 30.0 / bpm_; }
  // The frame of a time in eighths from the start (past the end wraps).
  size_t frameAt(double eighths) const;

  // Lays a mono sound at `eighths`: level, pan -1..1, and how much of it
  // goes to the echo and the room (0..1).
  void add(const Buffer& sound, double eighths, float gain, float pan, float echo = 0, float room = 0);

  // Echo (stereo, `delayEighths` long) and room into the mix, then DC
  // removal and the final level: loudness to `rmsTarget`, peaks softly
  // held under 0.95. Interleaved stereo.
  std::vector<float> master(double delayEighths, float echoFeedback, float roomLevel, float rmsTarget);

 private:
  double bpm_;
  int beatsPerBar_, bars_;
  Buffer left_, right_, echoSend_, roomSend_;
};

}  // namespace music
