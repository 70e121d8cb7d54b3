#pragma once
// A backend that plays nothing and records every event, for headless runs
// and tests. It still knows what would be sounding: a clip plays for its
// length on the audio clock, a looped one until stopped. Each Play and
// PlayOneShot event holds the gain and pan the sound would have had.
//
// Once its sources are made it allocates nothing: the event list has room
// for kMaxEvents from the start, and a destroyed source's slot (with the
// room of its list of sounds) is taken by the next source made.

#include <vector>

#include "engine/audio/audio_device.h"

namespace engine {

class NullAudioDevice : public AudioDevice {
 public:
  // Oldest events are dropped beyond this many, so a long headless run
  // cannot grow without bound.
  static constexpr size_t kMaxEvents = 100000;

  NullAudioDevice();

  const char* backendName() const override { return "null"; }
  void apply(const AudioEvent& event, const AudioClipPtr& clip) override;
  void setGain(int source, float gain) override;
  void setPlacement(int source, const Placement& p) override;
  bool isPlaying(int source, double now) const override;

  const std::vector<AudioEvent>& events() const { return events_; }
  void clearEvents() { events_.clear(); }
  // Last level set for the source (1 when never set).
  float gain(int source) const;
  // Last placement set for the source's own sounds (flat when never set).
  Placement placement(int source) const;

 private:
  struct Sounding {
    double start = 0, length = 0;  // seconds
    bool loop = false;
  };
  struct Slot {
    int source = 0;
    bool used = false;
    float gain = 1;
    Placement placement;
    std::vector<Sounding> sounding;  // [0] is the clip, the rest are one-shots; empty: silent
  };
  const Slot* find(int source) const;
  Slot* find(int source);
  Slot& slotFor(int source);  // the source's, else a free one (or a new one) made its

  std::vector<AudioEvent> events_;
  std::vector<Slot> slots_;
};

}  // namespace engine
