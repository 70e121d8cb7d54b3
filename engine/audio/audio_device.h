#pragma once
// The seam between the audio front end and a sound backend.
//
// The front end (AudioSystem) validates every request, keeps the state of
// each source and turns each change into an AudioEvent; the backend gets the
// event plus the level the source should now have. Backends: SDL2_mixer
// (sdl_audio_device.h) and the null one that only records (null_audio_device.h).

#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/spatial.h"
#include "engine/core/math.h"

namespace engine {

// Music sources get their own reserved voices so effects never cut them off.
enum class AudioCategory { Effect, Music };

struct AudioEvent {
  enum class Kind { Play, PlayOneShot, Stop, Mute, Volume, MasterVolume, Destroy };
  Kind kind = Kind::Play;
  double time = 0;  // seconds, on the audio clock (AudioSystem::setClock)
  int source = 0;   // 0 for MasterVolume
  AudioCategory category = AudioCategory::Effect;
  std::string clip;     // Play, PlayOneShot: the clip's name
  bool loop = false;    // Play
  float volume = 1.0f;  // 0..1. Play: the source's volume; PlayOneShot: the scale;
                        // Volume: the new volume; MasterVolume: the new master volume
  bool muted = false;   // the source's mute state after the event
  // Play, PlayOneShot: what the listener hears. `gain` is the effective level
  // of the sound as it starts, 0..1: master volume x source volume x mute x
  // one-shot scale x distance attenuation; `pan` -1 (left) .. 1 (right).
  float gain = 1.0f;
  Placement placement;  // distance attenuation and pan of this sound
  bool placed = false;  // PlayOneShot heard from `position` rather than from the source
  Vec3 position;        // metres, world: where a placed one-shot is, else where the source was
};

const char* toString(AudioEvent::Kind kind);
const char* toString(AudioCategory category);

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual const char* backendName() const = 0;
  // One change. `clip` is non-null for Play and PlayOneShot.
  virtual void apply(const AudioEvent& event, const AudioClipPtr& clip) = 0;
  // Level of every sound of `source` from now on, one-shots scaled by their
  // own factor: master volume × source volume × (muted ? 0 : 1), 0..1.
  // Called before Play and after every change that alters it.
  virtual void setGain(int source, float gain) = 0;
  // Where the source's own sounds (its clip and the one-shots not placed
  // elsewhere) are heard from; placed one-shots carry their own in the
  // event. Called before Play and whenever the source or the listener moves.
  // A streamed clip plays flat whatever its placement.
  virtual void setPlacement(int source, const Placement& placement) = 0;
  // True while the source's clip or any of its one-shots is sounding
  // (a looped clip until stopped). `now` is the audio clock.
  virtual bool isPlaying(int source, double now) const = 0;
};

}  // namespace engine
