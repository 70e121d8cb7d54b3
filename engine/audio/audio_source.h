#pragma once
// Audio as components. Clips are shared assets; in scene files a clip is a
// name from the SoundBank ("thud", "music_0") or a WAV file under assets/
// ("sounds/door.wav"), or null.
// Headless runs use a null backend that records what played; every play,
// one-shot, stop and mute change is also a "sound" trace event.
//
// The process-wide AudioSystem (Audio::get()) is used; the app calls
// Audio::init(headless) once before loading a scene, and anything that plays
// without it gets the null backend.

#include <cstdint>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"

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
  bool mute = false;   // keeps playing silently; isPlaying stays true
  float volume = 1;    // 0..1
  bool music = false;  // music category (the master volume covers both); read when enabled

  // Plays `clip` (replacing what it was playing). Ignored with a log line when
  // the source is disabled or has no clip.
  void Play();
  void Stop();  // the clip and the one-shots
  // Overlaps with the clip and other one-shots; volumeScale 0..1.
  void PlayOneShot(const ClipHandle& clip, float volumeScale = 1);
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
  // Pushes the mute and volume fields to the native source.
  void applySettings(int source);
  void release();
  void trace(const char* kind, const ClipHandle& c, bool looped) const;

  uint64_t nativeGeneration_ = 0;  // Audio::generation() when nativeSource was made
};

// Master volume over effects and music, 0..1.
class AudioListener {
 public:
  static void setVolume(float v);  // clamped to 0..1; not a number keeps the volume
  static float volume();
};

// Looks up a clip by SoundBank name or by a WAV file under assets/ (files are
// read once and kept). Null with a log line when unknown.
ClipHandle loadClip(const std::string& nameOrPath);
// Same without the log line: `error` says why the clip is null.
ClipHandle loadClip(const std::string& nameOrPath, std::string* error);

// AudioSource in the type registry (fields clip, playOnAwake, loop, mute,
// volume, music; handlers Play, Stop) and the scene-file forms of ClipHandle
// and std::vector<ClipHandle>. Safe to call more than once.
void registerAudioComponents();

}  // namespace engine
