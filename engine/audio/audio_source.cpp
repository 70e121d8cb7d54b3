/*
 * Maps the plain fields of a component onto a numbered source in AudioSystem, created on first
 * need and destroyed on disable or destruction. The play calls go through ensureSource for an id,
 * applySettings to push the fields, a listener sync where position matters, and then the system
 * call, whose success is traced. Stop and the setters use liveSource instead, so they never create
 * a source. The tracked() list is shared with the frame hook, which calls applySpatial on its live
 * members after each frame.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/audio/audio_listener.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"

namespace engine {

// Copies settings only. The native id and its generation are left out, so the copy does not take
// over the original's source and destroying one cannot silence the other.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      playOnAwake(other.playOnAwake),
      loop(other.loop),
      mute(other.mute),
      volume(other.volume),
      music(other.music),
      spatialBlend(other.spatialBlend),
      minDistance(other.minDistance),
      maxDistance(other.maxDistance),
      rolloffMode(other.rolloffMode) {}

AudioSource::~AudioSource() {
  // Normally OnDisable has released the source; objects dropped without
  // callbacks (the world going away) still must not leave a loop sounding.
  release();
}

// Gives the id if it is still usable, otherwise -1. An id from another Audio::generation() counts
// as dead even when the current system has a source with the same number.
int AudioSource::liveSource() const {
  if (nativeSource < 0 || nativeGeneration_ != Audio::generation()) return -1;
  AudioSystem* sys = Audio::tryGet();
  return sys && sys->isValid(nativeSource) ? nativeSource : -1;
}

int AudioSource::ensureSource(const char* what) {
  if (int id = liveSource(); id >= 0) return id;
  // A component on a template or a hidden object never sounds. Before its own
  // OnEnable (another component's Awake calling Play) it may, as it is shown.
  GameObject* go = gameObject();
  if (!go || go->isTemplate() || !isActiveAndEnabled()) {
    Log::warning(std::string("AudioSource.") + what + " on '" + name() +
                 "' ignored: the source is disabled or its object inactive; enable it first.");
    return -1;
  }
  AudioSystem& sys = Audio::get();
  // The category is fixed here: changing `music` later has no effect until a new source is
  // created.
  nativeSource = sys.createSource(music ? AudioCategory::Music : AudioCategory::Effect);
  nativeGeneration_ = Audio::generation();
  auto& list = tracked();
  // The component may already be listed when its old source died with an earlier generation, since
  // only release() removes it.
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
  applySettings(nativeSource);
  return nativeSource;
}

// AudioFrameSystem::syncNow iterates this list while calling applySpatial, so nothing reached from
// there may add or remove entries.
std::vector<AudioSource*>& AudioSource::tracked() {
  static auto* list = new std::vector<AudioSource*>();  // never freed: sources die at exit too
  return *list;
}

// Sends only what differs from the system's state, so repeated calls raise no redundant mute or
// volume changes. A `mute` or `volume` written directly to the field is heard only at the next
// call of this.
void AudioSource::applySettings(int source) {
  AudioSystem& sys = Audio::get();
  if (sys.isMuted(source) != mute) {
    sys.setMute(source, mute);
    trace(mute ? "mute" : "unmute", clip, loop);
  }
  // Must come before the clamp, which lets NaN through.
  if (!std::isfinite(volume)) {
    Log::warning("AudioSource on '" + name() + "': volume is not a number; using 1.");
    volume = 1;
  }
  // The field keeps an out-of-range value: with `volume` at 1.5 the source gets 1.0 and the field
  // stays 1.5.
  float v = std::clamp(volume, 0.0f, 1.0f);
  if (sys.volume(source) != v) sys.setVolume(source, v);
  applySpatial(source);
}

namespace {
// A listener enabled before the audio system came up (a scene loaded ahead of
// the device, a test's fresh system) has not reached it yet.
void reachListener(AudioSystem& sys) {
  if (!sys.hasListener() && AudioListener::active()) AudioListener::syncActive();
}
}  // namespace

void AudioSource::applySpatial(int source) {
  AudioSystem& sys = Audio::get();
  SpatialSettings want{spatialBlend, minDistance, maxDistance, rolloffMode};
  SpatialSettings clean = sanitize(want);
  SpatialSettings have = sys.spatial(source);
  if (clean.blend != have.blend || clean.minDistance != have.minDistance ||
      clean.maxDistance != have.maxDistance || clean.rolloff != have.rolloff) {
    sys.setSpatial(source, want);  // says what it had to change
    // Keep the fields as they sound, so the warning is given once.
    spatialBlend = clean.blend;
    minDistance = clean.minDistance;
    maxDistance = clean.maxDistance;
    rolloffMode = clean.rolloff;
  }
  // At blend 0 the source is heard flat, so its position is not sent.
  if (clean.blend > 0) {
    reachListener(sys);
    if (Transform* t = transform()) sys.setPosition(source, t->position());
  }
}

void AudioSource::release() {
  auto& list = tracked();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Read before nativeSource is cleared, because liveSource depends on it. A second release, as
  // when the destructor follows OnDisable, finds -1 and does nothing.
  int id = liveSource();
  nativeSource = -1;
  if (id < 0) return;
  Audio::tryGet()->destroySource(id);
}

// A change to a source: its clip's level from now on.
void AudioSource::trace(const char* kind, const ClipHandle& c, bool looped) const {
  if (!Trace::active()) return;
  int id = liveSource();
  Trace::record("sound", {{"object", name()},
                          {"clip", c ? c->name() : std::string()},
                          {"loop", looped},
                          {"kind", std::string(kind)},
                          {"muted", mute},
                          {"gain", id < 0 ? 0.0 : static_cast<double>(Audio::get().heardGain(id))}});
}

// A sound that started: also what the listener hears of it.
void AudioSource::traceHeard(const char* kind, const ClipHandle& c, bool looped) const {
  // Reads the system's last event, so it must directly follow the successful play call, before
  // anything else raises an event.
  if (!Trace::active()) return;
  const AudioEvent& e = Audio::get().lastEvent();
  std::vector<TraceField> fields{{"object", name()},
                                 {"clip", c ? c->name() : std::string()},
                                 {"loop", looped},
                                 {"kind", std::string(kind)},
                                 {"muted", mute},
                                 {"gain", static_cast<double>(e.gain)},
                                 {"pan", static_cast<double>(e.placement.pan)}};
  if (e.placed || spatialBlend > 0) {
    fields.push_back({"x", static_cast<double>(e.position.x)});
    fields.push_back({"y", static_cast<double>(e.position.y)});
    fields.push_back({"z", static_cast<double>(e.position.z)});
  }
  Trace::record("sound", std::move(fields));
}

void AudioSource::Play() {
  if (!clip) {
    Log::warning("AudioSource.Play on '" + name() +
                 "' has no clip; assign one (a SoundBank name or a WAV file).");
    return;
  }
  int id = ensureSource("Play");
  if (id < 0) return;
  // ensureSource applies settings only to a source it creates; an existing one needs its fields
  // pushed again here.
  applySettings(id);
  // The frame hook updates the pose only at the end of a frame, so a camera moved during this one
  // is read now.
  if (spatialBlend > 0) AudioListener::syncActive();
  if (Audio::get().play(id, clip, loop)) traceHeard("play", clip, loop);
}

void AudioSource::PlayOneShot(const ClipHandle& oneShot, float volumeScale) {
  if (!oneShot) {
    Log::warning("AudioSource.PlayOneShot on '" + name() + "' without a clip; nothing played.");
    return;
  }
  int id = ensureSource("PlayOneShot");
  if (id < 0) return;
  applySettings(id);
  if (spatialBlend > 0) AudioListener::syncActive();
  if (Audio::get().playOneShot(id, oneShot, volumeScale)) traceHeard("oneshot", oneShot, false);
}

void AudioSource::PlayOneShotAt(const ClipHandle& oneShot, Vec3 position, float volumeScale) {
  if (!oneShot) {
    Log::warning("AudioSource.PlayOneShotAt on '" + name() + "' without a clip; nothing played.");
    return;
  }
  int id = ensureSource("PlayOneShotAt");
  if (id < 0) return;
  applySettings(id);
  // Done whatever the blend, since the sound is placed at `position` even when the source itself
  // is flat.
  AudioListener::syncActive();
  reachListener(Audio::get());
  if (Audio::get().playOneShotAt(id, oneShot, position, volumeScale)) traceHeard("oneshot", oneShot, false);
}

void AudioSource::Stop() {
  int id = liveSource();
  if (id < 0) return;  // nothing can be sounding
  Audio::get().stop(id);
  trace("stop", clip, loop);
}

bool AudioSource::isPlaying() const {
  int id = liveSource();
  return id >= 0 && Audio::get().isPlaying(id);
}

// Without a live source only the field changes; ensureSource applies it on creation.
void AudioSource::setMute(bool m) {
  mute = m;
  if (int id = liveSource(); id >= 0) applySettings(id);
}

void AudioSource::setVolume(float v) {
  if (!std::isfinite(v)) {
    Log::warning("AudioSource.setVolume on '" + name() +
                 "' got a value that is not a number; volume unchanged.");
    return;
  }
  volume = std::clamp(v, 0.0f, 1.0f);
  if (int id = liveSource(); id >= 0) applySettings(id);
}

void AudioSource::OnEnable() {
  if (ensureSource("OnEnable") < 0) return;
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  // Stopping comes first because both the stop and its trace need the id that release() gives up.
  if (isPlaying()) Stop();
  release();
}

}  // namespace engine
