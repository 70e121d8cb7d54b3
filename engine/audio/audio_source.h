#pragma once
// Audio as components. Clips are shared assets; in scene files a clip is a
// name from the SoundBank ("thud", "music_0") or a WAV file under assets/.
// Headless runs use a null backend that records what played (into the trace too).

#include <memory>
#include <string>

#include "engine/core/component.h"

namespace engine {

struct AudioClip;
using ClipHandle = std::shared_ptr<const AudioClip>;

class AudioSource : public Component {
 public:
  AudioSource() = default;
  AudioSource(const AudioSource& other);
  ~AudioSource() override;

  ClipHandle clip;
  bool playOnAwake = false;
  bool loop = false;
  bool mute = false;
  float volume = 1;    // 0..1
  bool music = false;  // music category (the master volume covers both)

  void Play();
  void Stop();
  void PlayOneShot(const ClipHandle& clip, float volumeScale = 1);
  bool isPlaying() const;
  void setMute(bool m);
  void setVolume(float v);

  void OnEnable() override;
  void OnDisable() override;

  int nativeSource = -1;  // engine bookkeeping
};

// Master volume over effects and music, 0..1.
class AudioListener {
 public:
  static void setVolume(float v);
  static float volume();
};

// Looks up a clip by SoundBank name or file (null with a log line when unknown).
ClipHandle loadClip(const std::string& nameOrPath);

void registerAudioComponents();

}  // namespace engine
