#include "engine/audio/audio_listener.h"

#include <algorithm>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// Enabled listeners in the order they were enabled; the last one hears.
// Never freed: components may still be destroyed while the program exits.
std::vector<AudioListener*>& listeners() {
  static auto* list = new std::vector<AudioListener*>();
  return *list;
}

// After everything else of the frame: sources and listener end the frame
// where their objects are.
class FrameHook : public System {
 public:
  int order() const override { return 1000; }
  void endFrame() override { AudioFrameSystem::syncNow(); }
};

}  // namespace

AudioListener::~AudioListener() {
  auto& list = listeners();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void AudioListener::OnEnable() {
  auto& list = listeners();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  list.push_back(this);
  syncActive();
}

void AudioListener::OnDisable() {
  auto& list = listeners();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  syncActive();
}

AudioListener* AudioListener::active() {
  auto& list = listeners();
  return list.empty() ? nullptr : list.back();
}

void AudioListener::syncActive() {
  AudioSystem* sys = Audio::tryGet();
  if (!sys) return;
  AudioListener* l = active();
  Transform* t = l ? l->transform() : nullptr;
  if (!t) {
    if (sys->hasListener()) sys->clearListener();
    return;
  }
  sys->setListener({t->position(), t->right()});
}

void AudioListener::setVolume(float v) { Audio::get().setMasterVolume(v); }

float AudioListener::volume() { return Audio::get().masterVolume(); }

void AudioFrameSystem::install() {
  static auto* hook = new FrameHook();  // never freed: the World may outlive any static here
  World::get().addSystem(hook);
}

void AudioFrameSystem::syncNow() {
  AudioListener::syncActive();
  AudioSystem* sys = Audio::tryGet();
  if (!sys) return;
  for (AudioSource* s : AudioSource::tracked())
    if (int id = s->liveSource(); id >= 0) s->applySpatial(id);
}

}  // namespace engine
