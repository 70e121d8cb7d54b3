#pragma once
// Sound for the game: sources that play clips once or looped, one-shots,
// mute, per-source volume and a master volume over effects and music alike.
//
// The component layer owns one source id per audio component:
//   int id = Audio::get().createSource(AudioCategory::Music);
//   Audio::get().play(id, loadClip("audio/music/song_0.ogg"), /*loop=*/true);
//   ...
//   Audio::get().destroySource(id);
// Ids are never reused; any call on an unknown id logs a warning and does
// nothing. Every change is also an AudioEvent handed to the listeners, which
// is how the trace records what played. Main thread only.
//
// Positional sound: the listener pose (kept on the camera by the
// AudioListener component) and each source's position and SpatialSettings
// give every sound a Placement (attenuation and pan, spatial.h) that the
// backend applies; a one-shot may also be placed at a point of its own.
// Without a listener, positional sounds play flat (with one warning).
//
// Streamed clips (music files) play through the backend's single stream:
// starting one on a source stops the stream another source was playing.
// They play flat and only through play(); playOneShot refuses them.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"

namespace engine {

class NullAudioDevice;

class AudioSystem {
 public:
  // A null device gets the null backend.
  explicit AudioSystem(std::unique_ptr<AudioDevice> device = nullptr);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  const char* backendName() const { return device_->backendName(); }
  // The recording backend, or null when real sound is playing.
  NullAudioDevice* nullDevice() { return null_; }

  // Seconds; stamps events and times non-looped clips. Default: real time
  // since this system was made. Runs pass the game's clock so a run is the
  // same on every machine, with or without a sound card.
  void setClock(std::function<double()> now);
  double now() const { return clock_(); }

  int createSource(AudioCategory category = AudioCategory::Effect);
  void destroySource(int source);
  bool isValid(int source) const { return sources_.count(source) != 0; }

  // Replaces whatever clip the source was playing. False (with a log line)
  // when nothing started; lastEvent() then describes what did.
  bool play(int source, const AudioClipPtr& clip, bool loop = false);
  // Overlaps with the clip and other one-shots; volumeScale 0..1.
  bool playOneShot(int source, const AudioClipPtr& clip, float volumeScale = 1.0f);
  // A one-shot heard from `position` (metres, world), fully positional with
  // the source's distance settings whatever its spatial blend; it stays
  // there while it sounds, even if the source moves on.
  bool playOneShotAt(int source, const AudioClipPtr& clip, Vec3 position, float volumeScale = 1.0f);
  // The last Play or PlayOneShot event, with the gain and pan it got.
  const AudioEvent& lastEvent() const { return last_; }
  // Every sound that starts gets the next number; forEachStartedSince(n, fn)
  // visits those after n still kept (the last kKeptStarts), oldest first.
  // Whoever shows what is heard (the game's captions) keeps its own n. The
  // starts are kept in a ring of their own, so a frame that asks, or that
  // starts a sound, takes nothing from the heap.
  struct Started {
    uint64_t number = 0;
    std::string clip;
    AudioCategory category = AudioCategory::Effect;
  };
  static constexpr size_t kKeptStarts = 32;
  uint64_t startedCount() const { return startedCount_; }
  template <class Fn>
  void forEachStartedSince(uint64_t since, Fn&& fn) const {
    for (size_t i = 0; i < startedKept_; ++i) {
      const Started& s = started_[(startedOldest_ + i) % kKeptStarts];
      if (s.number > since) fn(s);
    }
  }
  // Stops the clip and the one-shots.
  void stop(int source);
  // A muted source keeps playing, silently: isPlaying stays true.
  void setMute(int source, bool muted);
  void setVolume(int source, float volume);  // 0..1, clamped
  bool isPlaying(int source) const;
  bool isMuted(int source) const;
  float volume(int source) const;
  AudioCategory category(int source) const;

  // Positional settings of a source (sanitized, with a log line when a
  // field had to change) and where it is, metres, world.
  void setSpatial(int source, const SpatialSettings& settings);
  void setPosition(int source, Vec3 position);
  SpatialSettings spatial(int source) const;
  // What the source's own sounds get now: attenuation 1 and pan 0 when flat.
  Placement placement(int source) const;
  // The level its clip is heard at now, 0..1: master x volume x mute x attenuation.
  float heardGain(int source) const;

  // The ears of the game. Until one is set positional sounds play flat.
  void setListener(const ListenerPose& pose);
  void clearListener();
  bool hasListener() const { return hasListener_; }
  const ListenerPose& listener() const { return listener_; }

  void setMasterVolume(float volume);  // 0..1, clamped; effects and music
  float masterVolume() const { return master_; }

  using Listener = std::function<void(const AudioEvent&)>;
  int addListener(Listener listener);  // returns an id for removeListener
  void removeListener(int id);

 private:
  struct Source {
    AudioCategory category = AudioCategory::Effect;
    float volume = 1.0f;  // 0..1
    bool muted = false;
    SpatialSettings spatial;
    Vec3 position;        // metres, world
    Placement placement;  // as last sent to the backend
  };
  const Source* find(int source, const char* what) const;
  Source* find(int source, const char* what);
  float gainOf(const Source& s) const { return s.muted ? 0.0f : master_ * s.volume; }
  AudioEvent event(AudioEvent::Kind kind, int source, const Source* s) const;
  void emit(const AudioEvent& e, const AudioClipPtr& clip = nullptr);
  Placement placementFor(const SpatialSettings& spatial, Vec3 position);
  // Recomputes the source's placement and tells the backend when it moved.
  void refreshPlacement(int id, Source& s);
  bool refuseStreamedOneShot(int source, const AudioClipPtr& clip);
  void noteStarted(const AudioEvent& e);

  std::unique_ptr<AudioDevice> device_;
  NullAudioDevice* null_ = nullptr;
  // Beside a real backend: what is sounding by the clock, for isPlaying. The
  // mixer's own answer follows the sound card, which a replay does not have.
  std::unique_ptr<NullAudioDevice> timing_;
  std::function<double()> clock_;
  std::map<int, Source> sources_;
  std::array<Started, kKeptStarts> started_{};
  size_t startedOldest_ = 0;  // where the ring's oldest start is
  size_t startedKept_ = 0;
  uint64_t startedCount_ = 0;
  std::map<int, Listener> listeners_;
  int nextSource_ = 1;
  int nextListener_ = 1;
  float master_ = 1.0f;  // 0..1
  ListenerPose listener_;
  bool hasListener_ = false;
  void warnIfUnheard(const SpatialSettings& spatial);
  bool warnedNoListener_ = false;
  int streamOwner_ = 0;  // the source playing the stream, 0 for none
  AudioEvent last_;
};

// The process-wide audio system.
class Audio {
 public:
  // Real sound unless headless; falls back to the null backend (with a log
  // line) when no output can be opened. Replaces any earlier system.
  static AudioSystem& init(bool headless);
  static AudioSystem& initWith(std::unique_ptr<AudioDevice> device);
  // Made with the null backend on first use if init was never called.
  static AudioSystem& get();
  // The current system without making one: null before first use, after
  // shutdown and while the program exits (destructors may still run then).
  static AudioSystem* tryGet();
  // Changes whenever the system is made, replaced or shut down: a holder of
  // source ids compares it to know whether its ids still mean anything.
  static uint64_t generation();
  static void shutdown();
};

}  // namespace engine
