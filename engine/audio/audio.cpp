/*
 * Keeps the set of sound sources and turns each request on them into a gain and placement for the
 * backend plus an AudioEvent. A call first looks its source up, then updates the stored state, and
 * emit() hands the event to the device, to the timing recorder when there is one, and to the
 * listeners. The clock stamps events and also decides what counts as playing. One source at most
 * owns the music stream, so starting a stream elsewhere first sends a Stop for the old owner. The
 * process-wide part at the end holds a single system and a generation count that lets holders of
 * source ids notice a replacement.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/audio/null_audio_device.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/core/log.h"

namespace engine {

// Sorts out who answers isPlaying. If the device is a NullAudioDevice, made here or passed in,
// null_ points at it and it does the timing too; beside any other device a second NullAudioDevice
// in timing_ receives the same events. null_ does not own what it points at.
AudioSystem::AudioSystem(std::unique_ptr<AudioDevice> device) : device_(std::move(device)) {
  if (!device_) {
    auto null = std::make_unique<NullAudioDevice>();
    null_ = null.get();
    device_ = std::move(null);
  } else {
    null_ = dynamic_cast<NullAudioDevice*>(device_.get());
    if (!null_) timing_ = std::make_unique<NullAudioDevice>();
  }
  auto start = std::chrono::steady_clock::now();
  clock_ = [start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
}

// Defined here because the header only forward-declares NullAudioDevice, and destroying timing_
// needs the complete type.
AudioSystem::~AudioSystem() = default;

// An empty function is refused because clock_ is called without a check, and calling an empty
// std::function throws.
void AudioSystem::setClock(std::function<double()> now) {
  if (!now) {
    Log::warning("audio: setClock needs a function; keeping the current clock.");
    return;
  }
  clock_ = std::move(now);
}

// The `what` text names the calling method in the log line. The getters further down search
// sources_ themselves and return a default for an unknown id without logging.
const AudioSystem::Source* AudioSystem::find(int source, const char* what) const {
  auto it = sources_.find(source);
  if (it != sources_.end()) return &it->second;
  Log::warning(std::string("audio: ") + what + " on unknown source " + std::to_string(source) +
               " (never created, or already destroyed)");
  return nullptr;
}

AudioSystem::Source* AudioSystem::find(int source, const char* what) {
  return const_cast<Source*>(static_cast<const AudioSystem*>(this)->find(source, what));
}

// Copies the source's state as it is now, so callers change the source first and build the event
// afterwards. A null `s` leaves category, volume and mute at the event's defaults, as for the
// master volume.
AudioEvent AudioSystem::event(AudioEvent::Kind kind, int source, const Source* s) const {
  AudioEvent e;
  e.kind = kind;
  e.time = clock_();
  e.source = source;
  if (s) {
    e.category = s->category;
    e.volume = s->volume;
    e.muted = s->muted;
  }
  return e;
}

// The device hears of the event before the listeners do. Because the loop runs over a copy, a
// listener removed during the loop can still get this event, and one added during it starts with
// the next.
void AudioSystem::emit(const AudioEvent& e, const AudioClipPtr& clip) {
  device_->apply(e, clip);
  if (timing_) timing_->apply(e, clip);
  auto copy = listeners_;  // a listener may remove itself
  for (auto& [id, fn] : copy) fn(e);
}

// Ids count up from 1, which leaves 0 free to mean "no stream owner" and to stand as the source of
// master volume events. The initial gain and placement are sent at once, so the device has them
// before the first sound.
int AudioSystem::createSource(AudioCategory category) {
  int id = nextSource_++;
  Source& s = sources_[id] = Source{category};
  device_->setGain(id, gainOf(s));
  device_->setPlacement(id, s.placement);
  return id;
}

void AudioSystem::destroySource(int source) {
  const Source* s = find(source, "destroySource");
  if (!s) return;
  // The event is filled before the erase, since `s` points into the map entry and dangles
  // afterwards. Listeners run after the erase and find the id already invalid.
  AudioEvent e = event(AudioEvent::Kind::Destroy, source, s);
  sources_.erase(source);
  if (streamOwner_ == source) streamOwner_ = 0;
  emit(e);
}

Placement AudioSystem::placementFor(const SpatialSettings& spatial, Vec3 position) {
  if (spatial.blend <= 0 || !hasListener_) return {};
  return placeSound(spatial, listener_, position);
}

// Said when a positional sound actually plays unheard, not when a source is
// merely set up before the camera's listener has come on in the same load.
void AudioSystem::warnIfUnheard(const SpatialSettings& spatial) {
  if (spatial.blend <= 0 || hasListener_ || warnedNoListener_) return;
  Log::warning(
      "audio: a positional sound plays flat because nothing is listening; put an AudioListener on the "
      "camera.");
  warnedNoListener_ = true;
}

// Compares with the placement last sent, not the last one computed, so slow drift still adds up to
// an update. With attenuation moving 0.00004 at a time, two steps are skipped and the third,
// 0.00012 away, is sent. Both attenuation and pan must be close for the call to be skipped.
void AudioSystem::refreshPlacement(int id, Source& s) {
  Placement p = placementFor(s.spatial, s.position);
  // Small moves are not worth a backend call every frame.
  if (std::fabs(p.attenuation - s.placement.attenuation) < 1e-4f &&
      std::fabs(p.pan - s.placement.pan) < 1e-4f)
    return;
  s.placement = p;
  device_->setPlacement(id, p);
}

bool AudioSystem::play(int source, const AudioClipPtr& clip, bool loop) {
  Source* s = find(source, "play");
  if (!s) return false;
  if (!clip) {
    Log::warning("audio: play on source " + std::to_string(source) + " without a clip; assign a clip first.");
    return false;
  }
  // Settles stream ownership before the new sound starts. Another live owner gets a Stop event; a
  // source restarting its own stream gets none. The count() test also keeps the sources_[] lookups
  // from creating an entry.
  if (clip->isStreamed()) {
    if (s->spatial.blend > 0)
      Log::warning("audio: \"" + clip->name() +
                   "\" is streamed and plays flat; set the source's spatial blend to 0, or use a WAV file.");
    if (streamOwner_ != 0 && streamOwner_ != source && sources_.count(streamOwner_)) {
      Log::info("audio: \"" + clip->name() + "\" takes the music stream from source " +
                std::to_string(streamOwner_) + ".");
      emit(event(AudioEvent::Kind::Stop, streamOwner_, &sources_[streamOwner_]));
    }
    streamOwner_ = source;
  } else if (streamOwner_ == source) {
    streamOwner_ = 0;  // the new clip replaces the stream
  }
  // Must come before the event is filled, which copies s->placement.
  refreshPlacement(source, *s);
  if (!clip->isStreamed()) warnIfUnheard(s->spatial);
  AudioEvent e = event(AudioEvent::Kind::Play, source, s);
  e.clip = clip->name();
  e.loop = loop;
  e.position = s->position;
  // A streamed clip ignores the source's placement, so its gain is just master times volume. With
  // master 0.5, volume 0.8 and attenuation 0.5, a decoded clip gets 0.2 and a streamed one 0.4.
  e.placement = clip->isStreamed() ? Placement{} : s->placement;
  e.gain = gainOf(*s) * e.placement.attenuation;
  // Recorded before emit(), so a listener that asks for lastEvent() or the recent starts already
  // sees this sound.
  last_ = e;
  noteStarted(e);
  emit(e, clip);
  return true;
}

// The slot is chosen from the values before they change. With 5 kept and the oldest at 0 it writes
// slot 5; with all 32 kept it wraps to slot 0, overwriting the oldest, and the oldest moves to 1.
// Numbers begin at 1, so asking for starts since 0 visits all that are kept.
void AudioSystem::noteStarted(const AudioEvent& e) {
  // Assigned into a kept slot, so the clip's name reuses that slot's storage.
  Started& slot = started_[(startedOldest_ + startedKept_) % kKeptStarts];
  if (startedKept_ < kKeptStarts)
    ++startedKept_;
  else
    startedOldest_ = (startedOldest_ + 1) % kKeptStarts;
  slot.number = ++startedCount_;
  slot.clip = e.clip;
  slot.category = e.category;
}

// Dereferences the clip, so callers check it for null first.
bool AudioSystem::refuseStreamedOneShot(int source, const AudioClipPtr& clip) {
  if (!clip->isStreamed()) return false;
  Log::warning("audio: \"" + clip->name() + "\" is streamed and cannot be a one-shot (source " +
               std::to_string(source) + "); play it with play() on a source of its own.");
  return true;
}

bool AudioSystem::playOneShot(int source, const AudioClipPtr& clip, float volumeScale) {
  Source* s = find(source, "playOneShot");
  if (!s) return false;
  if (!clip) {
    Log::warning("audio: playOneShot on source " + std::to_string(source) + " without a clip.");
    return false;
  }
  if (refuseStreamedOneShot(source, clip)) return false;
  if (!std::isfinite(volumeScale)) {
    Log::warning("audio: playOneShot volume scale is not a number; using 1.");
    volumeScale = 1.0f;
  }
  refreshPlacement(source, *s);
  warnIfUnheard(s->spatial);
  AudioEvent e = event(AudioEvent::Kind::PlayOneShot, source, s);
  e.clip = clip->name();
  // Here the event's volume is the one-shot's own scale, replacing the source volume that event()
  // filled in. The source volume still counts through gainOf: master 1, source 0.5, scale 0.5 and
  // attenuation 0.8 give a gain of 0.2.
  e.volume = std::clamp(volumeScale, 0.0f, 1.0f);
  e.position = s->position;
  e.placement = s->placement;
  e.gain = gainOf(*s) * e.volume * e.placement.attenuation;
  last_ = e;
  noteStarted(e);
  emit(e, clip);
  return true;
}

bool AudioSystem::playOneShotAt(int source, const AudioClipPtr& clip, Vec3 position, float volumeScale) {
  Source* s = find(source, "playOneShotAt");
  if (!s) return false;
  if (!clip) {
    Log::warning("audio: playOneShotAt on source " + std::to_string(source) + " without a clip.");
    return false;
  }
  if (refuseStreamedOneShot(source, clip)) return false;
  if (!position.isFinite()) {
    Log::warning("audio: playOneShotAt got a position that is not a number; playing at the source.");
    return playOneShot(source, clip, volumeScale);
  }
  if (!std::isfinite(volumeScale)) {
    Log::warning("audio: playOneShotAt volume scale is not a number; using 1.");
    volumeScale = 1.0f;
  }
  // Works on a copy with the blend forced to 1, so the source keeps its own settings. The
  // placement computed from it goes into the event alone; s->placement is untouched.
  SpatialSettings placed = s->spatial;
  placed.blend = 1;
  warnIfUnheard(placed);
  AudioEvent e = event(AudioEvent::Kind::PlayOneShot, source, s);
  e.clip = clip->name();
  e.volume = std::clamp(volumeScale, 0.0f, 1.0f);
  e.placed = true;
  e.position = position;
  e.placement = placementFor(placed, position);
  e.gain = gainOf(*s) * e.volume * e.placement.attenuation;
  last_ = e;
  noteStarted(e);
  emit(e, clip);
  return true;
}

// Gives up the stream before the event goes out. The Stop event is sent whether or not anything
// was sounding.
void AudioSystem::stop(int source) {
  if (const Source* s = find(source, "stop")) {
    if (streamOwner_ == source) streamOwner_ = 0;
    emit(event(AudioEvent::Kind::Stop, source, s));
  }
}

// Muting leaves the stored volume alone and only makes gainOf return 0, so unmuting brings back
// master times the old volume.
void AudioSystem::setMute(int source, bool muted) {
  Source* s = find(source, "setMute");
  if (!s) return;
  s->muted = muted;
  device_->setGain(source, gainOf(*s));
  emit(event(AudioEvent::Kind::Mute, source, s));
}

void AudioSystem::setVolume(int source, float volume) {
  Source* s = find(source, "setVolume");
  if (!s) return;
  // Checked before the clamp because std::clamp passes NaN through, and it would then reach every
  // gain computed from this volume.
  if (!std::isfinite(volume)) {
    Log::warning("audio: setVolume got a value that is not a number; volume unchanged.");
    return;
  }
  s->volume = std::clamp(volume, 0.0f, 1.0f);
  device_->setGain(source, gainOf(*s));
  emit(event(AudioEvent::Kind::Volume, source, s));
}

void AudioSystem::setSpatial(int source, const SpatialSettings& settings) {
  Source* s = find(source, "setSpatial");
  if (!s) return;
  bool fixed = false;
  SpatialSettings clean = sanitize(settings, &fixed);
  if (fixed)
    Log::warning("audio: spatial settings of source " + std::to_string(source) +
                 " were out of range; using blend " + std::to_string(clean.blend) + ", distances " +
                 std::to_string(clean.minDistance) + ".." + std::to_string(clean.maxDistance) +
                 " m (the blend is 0..1, the minimum distance above 0, the maximum above the minimum).");
  s->spatial = clean;
  // Runs whatever the new blend is: a source that has just been set to blend 0 needs a flat
  // placement sent to replace its old one.
  refreshPlacement(source, *s);
}

void AudioSystem::setPosition(int source, Vec3 position) {
  Source* s = find(source, "setPosition");
  if (!s) return;
  if (!position.isFinite()) {
    Log::warning("audio: setPosition got a position that is not a number; the source stays where it was.");
    return;
  }
  s->position = position;
  // A flat source's placement does not depend on where it is, so the position is only stored,
  // ready for a later change of blend.
  if (s->spatial.blend > 0) refreshPlacement(source, *s);
}

SpatialSettings AudioSystem::spatial(int source) const {
  auto it = sources_.find(source);
  return it == sources_.end() ? SpatialSettings{} : it->second.spatial;
}

Placement AudioSystem::placement(int source) const {
  auto it = sources_.find(source);
  return it == sources_.end() ? Placement{} : it->second.placement;
}

float AudioSystem::heardGain(int source) const {
  auto it = sources_.find(source);
  return it == sources_.end() ? 0.0f : gainOf(it->second) * it->second.placement.attenuation;
}

void AudioSystem::setListener(const ListenerPose& pose) {
  if (!pose.position.isFinite() || !pose.right.isFinite()) {
    Log::warning("audio: the listener pose is not a number; the listener stays where it was.");
    return;
  }
  // The pose is stored before the loop because refreshPlacement reads it. The first listener
  // thereby moves sources with a blend above 0 from flat to placed.
  listener_ = pose;
  hasListener_ = true;
  for (auto& [id, s] : sources_)
    if (s.spatial.blend > 0) refreshPlacement(id, s);
}

// Sends the flat placement to sources that have another one, without the small-move threshold, so
// none is left slightly off. The one-time "nothing is listening" warning is not rearmed.
void AudioSystem::clearListener() {
  hasListener_ = false;
  for (auto& [id, s] : sources_) {
    if (s.placement == Placement{}) continue;
    s.placement = {};
    device_->setPlacement(id, s.placement);
  }
}

// Asks the timing recorder when there is one, otherwise the device itself, with this system's
// clock in both cases.
bool AudioSystem::isPlaying(int source) const {
  auto it = sources_.find(source);
  const AudioDevice& timing = timing_ ? static_cast<const AudioDevice&>(*timing_) : *device_;
  return it != sources_.end() && timing.isPlaying(source, clock_());
}

bool AudioSystem::isMuted(int source) const {
  auto it = sources_.find(source);
  return it != sources_.end() && it->second.muted;
}

float AudioSystem::volume(int source) const {
  auto it = sources_.find(source);
  return it == sources_.end() ? 0.0f : it->second.volume;
}

AudioCategory AudioSystem::category(int source) const {
  auto it = sources_.find(source);
  return it == sources_.end() ? AudioCategory::Effect : it->second.category;
}

void AudioSystem::setMasterVolume(float volume) {
  if (!std::isfinite(volume)) {
    Log::warning("audio: setMasterVolume got a value that is not a number; volume unchanged.");
    return;
  }
  master_ = std::clamp(volume, 0.0f, 1.0f);
  // Each source's gain contains the master volume, so all must be sent again: a source at 0.5
  // under a new master of 0.4 goes to 0.2.
  for (const auto& [id, s] : sources_) device_->setGain(id, gainOf(s));
  AudioEvent e = event(AudioEvent::Kind::MasterVolume, 0, nullptr);
  e.volume = master_;
  emit(e);
}

int AudioSystem::addListener(Listener listener) {
  int id = nextListener_++;
  listeners_[id] = std::move(listener);
  return id;
}

void AudioSystem::removeListener(int id) { listeners_.erase(id); }

// ---- process-wide ----------------------------------------------------------

namespace {
// Set once the holder below is gone at exit; a plain bool outlives every destructor.
bool exited = false;
uint64_t generationCount = 0;

// Destroys the system before setting the flag, so `exited` becomes true only once the system is
// gone.
struct Holder {
  std::unique_ptr<AudioSystem> system;
  ~Holder() {
    system.reset();
    exited = true;
  }
};

// A function-local static is built on first use, so callers running during static initialization
// do not depend on file order.
std::unique_ptr<AudioSystem>& current() {
  static Holder holder;
  return holder.system;
}

// The assignment destroys a system that is still held, but only after the new one was built. That
// is why init and initWith reset first.
AudioSystem& replace(std::unique_ptr<AudioSystem> next) {
  ++generationCount;
  current() = std::move(next);
  return *current();
}
}  // namespace

// The count rises here and again in replace(), so an init starting at 4 ends at 6. Compare
// generations for equality and do not expect steps of one. The first rise comes before the reset,
// so code run while the old system is torn down already sees a different value.
AudioSystem& Audio::init(bool headless) {
  ++generationCount;
  current().reset();  // close any open output before opening another
  std::unique_ptr<AudioDevice> device;
  if (headless) {
    Log::info("audio: headless, sounds are recorded but not played");
  } else {
    device = createSdlAudioDevice();
  }
  return replace(std::make_unique<AudioSystem>(std::move(device)));
}

AudioSystem& Audio::initWith(std::unique_ptr<AudioDevice> device) {
  ++generationCount;
  current().reset();
  return replace(std::make_unique<AudioSystem>(std::move(device)));
}

// Also makes a fresh system after shutdown(), with a new generation; earlier ids do not carry
// over.
AudioSystem& Audio::get() {
  if (!current()) replace(std::make_unique<AudioSystem>());
  return *current();
}

// Tests the flag first so that the destroyed holder is not touched during exit; shutdown() does
// the same.
AudioSystem* Audio::tryGet() { return exited ? nullptr : current().get(); }

uint64_t Audio::generation() { return generationCount; }

void Audio::shutdown() {
  if (exited) return;
  ++generationCount;
  current().reset();
}

}  // namespace engine
