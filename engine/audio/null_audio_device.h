#pragma once
// A backend that plays nothing and records every event, for headless runs
// and tests. It still knows what would be sounding: a clip plays for its
// length on the audio clock, a looped one until stopped. Each Play and
// PlayOneShot event holds the gain and pan the sound would have had.

#include <map>
#include <vector>

#include "engine/audio/audio_device.h"

namespace engine {

class NullAudioDevice : public AudioDevice {
 public:
  // Oldest events are dropped beyond this many, so a long headless run
  // cannot grow without bound.
  static constexpr size_t kMaxEvents = 100000;

  const char* backendName() const override { return "null"; }
  void apply(const AudioEvent& event, const AudioClipPtr& clip) override;
  void setGain(int source, float gain) override { gains_[source] = gain; }
  void setPlacement(int source, const Placement& p) override { placements_[source] = p; }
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
  std::vector<AudioEvent> events_;
  std::map<int, std::vector<Sounding>> sounding_;  // [0] is the clip, the rest are one-shots
  std::map<int, float> gains_;
  std::map<int, Placement> placements_;
};

}  // namespace engine
