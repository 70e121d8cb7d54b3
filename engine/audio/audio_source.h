#pragma once
// Audio as components. Clips are shared assets; in scene files a clip is a
// name from the SoundBank ("thud", "pop") or a WAV or OGG file under the
// assets ("sounds/door.wav", "audio/music/song_0.ogg"; files longer than
// kStreamAboveSeconds are streamed), or null. Headless runs use a null backend that records what played;
// every play, one-shot, stop and mute change is also a "sound" trace event, with the gain and pan the sound
// started at.
//
// A source with a spatial blend above 0 is heard from where its object is,
// by the AudioListener on the camera (audio_listener.h).
//
// The process-wide AudioSystem (Audio::get()) is used; the app calls
// Audio::init(headless) once before loading a scene, and anything that plays
// without it gets the null backend.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/spatial.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

using ClipHandle = AudioClipPtr;

class AudioSource : public Component {
 public:
  AudioSource() = default;
  AudioSource(const AudioSource& other);  // settings only, never the playing sound
  ~AudioSource() override;

  // Fields may be written directly: Play and PlayOneShot apply mute and
  // volume before they start a sound.
  ClipHandle clip;
  bool playOnAwake = false;  // plays `clip` each time the source is enabled
  bool loop = false;
  bool mute = false;       // keeps playing silently; isPlaying stays true
  float volume = 1;        // 0..1
  bool music = false;      // music category (the master volume covers both); read when enabled
  float spatialBlend = 0;  // 0..1: 0 heard the same everywhere, 1 heard from where the object is
  float minDistance = 1;   // metres: full level up to here
  float maxDistance = 30;  // metres: inverse rolloff stops falling here, linear reaches silence
  AudioRolloff rolloffMode = AudioRolloff::Inverse;

  // Plays `clip` (replacing what it was playing). Ignored with a log line when
  // the source is disabled or has no clip.
  void Play();
  void Stop();  // the clip and the one-shots
  // Overlaps with the clip and other one-shots; volumeScale 0..1.
  void PlayOneShot(const ClipHandle& clip, float volumeScale = 1);
  // A one-shot heard from `position` (metres, world), fully positional with
  // this source's distance settings whatever its spatial blend: an impact
  // where it happened, though the object that made it is gone.
  void PlayOneShotAt(const ClipHandle& clip, Vec3 position, float volumeScale = 1);
  bool isPlaying() const;
  void setMute(bool m);
  void setVolume(float v);  // 0..1, clamped

  void OnEnable() override;
  void OnDisable() override;

  int nativeSource = -1;  // engine bookkeeping: the AudioSystem's source id, -1 for none

 private:
  // The source id when it belongs to the current AudioSystem (which may have
  // been replaced since), else -1.
  int liveSource() const;
  // Makes the native source if the component may sound; -1 when it may not.
  int ensureSource(const char* what);
  // Pushes the mute, volume and spatial fields and the position to the native source.
  void applySettings(int source);
  // The spatial fields (when changed) and, for a positional source, the position.
  void applySpatial(int source);
  void release();
  // Sources that hold a native source, for the frame hook.
  static std::vector<AudioSource*>& tracked();
  void trace(const char* kind, const ClipHandle& c, bool looped) const;
  void traceHeard(const char* kind, const ClipHandle& c, bool looped) const;
  friend class AudioFrameSystem;  // moves positional sources with their objects

  uint64_t nativeGeneration_ = 0;  // Audio::generation() when nativeSource was made
};

// Files longer than this many seconds are streamed rather than decoded into memory.
constexpr float kStreamAboveSeconds = 10;

// Looks up a clip by SoundBank name or by a WAV, OGG or FLAC file under the
// assets. Files are opened once and kept. Null with a log line when unknown.
ClipHandle loadClip(const std::string& nameOrPath);
// Same without the log line: `error` says why the clip is null.
ClipHandle loadClip(const std::string& nameOrPath, std::string* error);

// AudioSource in the type registry (fields clip, playOnAwake, loop, mute,
// volume, music, spatialBlend, minDistance, maxDistance, rolloffMode
// ("inverse" or "linear"); handlers Play, Stop), AudioListener, the
// scene-file forms of ClipHandle and std::vector<ClipHandle>, and the frame
// hook that keeps positional sources and the listener where their objects
// are. Safe to call more than once.
void registerAudioComponents();

}  // namespace engine
