#pragma once
// The ears of the game: an AudioListener component on the camera the player
// sees through. Positional sources (AudioSource with a spatial blend above
// 0) are panned and attenuated by where they are relative to it.
//
// One listener hears at a time: the one enabled last, falling back to the
// one enabled before it when that is disabled. With none, positional sounds
// play flat. The pose follows the object's transform: it is read when a
// positional sound starts and once a frame (the frame hook installed by
// registerAudioComponents), so a camera that moves during the frame is
// heard from where it is.
//
// The static volume is the master volume over effects and music, 0..1, as
// the mainstream engines keep it on their listener.

#include "engine/core/component.h"

namespace engine {

class AudioListener : public Component {
 public:
  AudioListener() = default;
  AudioListener(const AudioListener& other) = default;
  ~AudioListener() override;  // never left in the list of listeners, however it goes

  void OnEnable() override;
  void OnDisable() override;

  // The listener that hears now, or null.
  static AudioListener* active();
  // Copies the active listener's pose to the audio system (or clears it).
  static void syncActive();

  static void setVolume(float v);  // clamped to 0..1; not a number keeps the volume
  static float volume();
};

// The frame hook: after every frame, the active listener's pose and the
// position of every playing positional source reach the audio system.
class AudioFrameSystem {
 public:
  static void install();  // idempotent
  static void syncNow();  // the same work at once (tests, and after a teleport)
};

}  // namespace engine
