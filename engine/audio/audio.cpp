#include "engine/audio/audio.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/audio/null_audio_device.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/core/log.h"

namespace engine {

AudioSystem::AudioSystem(std::unique_ptr<AudioDevice> device) : device_(std::move(device)) {
  if (!device_) {
    auto null = std::make_unique<NullAudioDevice>();
    null_ = null.get();
    device_ = std::move(null);
  } else {
    null_ = dynamic_cast<NullAudioDevice*>(device_.get());
  }
  auto start = std::chrono::steady_clock::now();
  clock_ = [start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
}

AudioSystem::~AudioSystem() = default;

void AudioSystem::setClock(std::function<double()> now) {
  if (!now) {
    Log::warning("audio: setClock needs a function; keeping the current clock.");
    return;
  }
  clock_ = std::move(now);
}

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

void AudioSystem::emit(const AudioEvent& e, const AudioClipPtr& clip) {
  device_->apply(e, clip);
  auto copy = listeners_;  // a listener may remove itself
  for (auto& [id, fn] : copy) fn(e);
}

int AudioSystem::createSource(AudioCategory category) {
  int id = nextSource_++;
  sources_[id] = Source{category};
  device_->setGain(id, gainOf(sources_[id]));
  return id;
}

void AudioSystem::destroySource(int source) {
  const Source* s = find(source, "destroySource");
  if (!s) return;
  AudioEvent e = event(AudioEvent::Kind::Destroy, source, s);
  sources_.erase(source);
  emit(e);
}

void AudioSystem::play(int source, const AudioClipPtr& clip, bool loop) {
  const Source* s = find(source, "play");
  if (!s) return;
  if (!clip) {
    Log::warning("audio: play on source " + std::to_string(source) + " without a clip; assign a clip first.");
    return;
  }
  AudioEvent e = event(AudioEvent::Kind::Play, source, s);
  e.clip = clip->name();
  e.loop = loop;
  emit(e, clip);
}

void AudioSystem::playOneShot(int source, const AudioClipPtr& clip, float volumeScale) {
  const Source* s = find(source, "playOneShot");
  if (!s) return;
  if (!clip) {
    Log::warning("audio: playOneShot on source " + std::to_string(source) + " without a clip.");
    return;
  }
  if (!std::isfinite(volumeScale)) {
    Log::warning("audio: playOneShot volume scale is not a number; using 1.");
    volumeScale = 1.0f;
  }
  AudioEvent e = event(AudioEvent::Kind::PlayOneShot, source, s);
  e.clip = clip->name();
  e.volume = std::clamp(volumeScale, 0.0f, 1.0f);
  emit(e, clip);
}

void AudioSystem::stop(int source) {
  if (const Source* s = find(source, "stop")) emit(event(AudioEvent::Kind::Stop, source, s));
}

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
  if (!std::isfinite(volume)) {
    Log::warning("audio: setVolume got a value that is not a number; volume unchanged.");
    return;
  }
  s->volume = std::clamp(volume, 0.0f, 1.0f);
  device_->setGain(source, gainOf(*s));
  emit(event(AudioEvent::Kind::Volume, source, s));
}

bool AudioSystem::isPlaying(int source) const {
  auto it = sources_.find(source);
  return it != sources_.end() && device_->isPlaying(source, clock_());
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

struct Holder {
  std::unique_ptr<AudioSystem> system;
  ~Holder() {
    system.reset();
    exited = true;
  }
};

std::unique_ptr<AudioSystem>& current() {
  static Holder holder;
  return holder.system;
}

AudioSystem& replace(std::unique_ptr<AudioSystem> next) {
  ++generationCount;
  current() = std::move(next);
  return *current();
}
}  // namespace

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

AudioSystem& Audio::get() {
  if (!current()) replace(std::make_unique<AudioSystem>());
  return *current();
}

AudioSystem* Audio::tryGet() { return exited ? nullptr : current().get(); }

uint64_t Audio::generation() { return generationCount; }

void Audio::shutdown() {
  if (exited) return;
  ++generationCount;
  current().reset();
}

}  // namespace engine
