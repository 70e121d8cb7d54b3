#pragma once
// The band of the game's music: every instrument renders one note into a
// mono buffer at 44100 Hz that starts and ends at silence, so notes can be
// laid anywhere in a loop without clicks. Deterministic: the same call gives
// the same samples (noise comes from each call's own seed).

#include <cstdint>
#include <vector>

namespace music {

constexpr int kRate = 44100;  // Hz
using Buffer = std::vector<float>;

float noteHz(int midi);  // 69 = A 440 Hz

// Tuned instruments: `seconds` is how long the note is held; most ring on
// a little after it. Velocity 0..1.
Buffer marimba(int midi, float seconds, float velocity);
Buffer musicBox(int midi, float seconds, float velocity);                 // bright, bell-like
Buffer pluck(int midi, float seconds, float velocity, float brightness);  // plucked string, 0..1 bright
Buffer electricPiano(int midi, float seconds, float velocity);            // soft, round keys
Buffer softSquare(int midi, float seconds, float velocity);               // gentle chip lead with vibrato
Buffer flute(int midi, float seconds, float velocity, uint32_t seed);     // breathy, with vibrato
Buffer roundBass(int midi, float seconds, float velocity);                // sine-and-triangle bass

// Percussion.
Buffer kick(float velocity);
Buffer snare(float velocity, uint32_t seed);
Buffer clap(float velocity, uint32_t seed);
Buffer hat(float velocity, bool open, uint32_t seed);
Buffer shaker(float velocity, uint32_t seed);
Buffer woodBlock(float velocity, float pitch);  // pitch 1 = about 1.1 kHz
Buffer triangleDing(float velocity);
Buffer tom(float velocity, float pitch);  // pitch 1 = about 150 Hz

}  // namespace music
