// Registration of AudioSource and of the scene-file forms of clips:
//
//   "clip": "thud"                                   a SoundBank name
//   "clip": "sounds/door.wav"                        a WAV, OGG or FLAC file under the assets
//   "clip": null                                     none
//   "audioClips": ["audio/music/song_0.ogg", "pop", null]  a std::vector<ClipHandle> (null entries allowed)
//   "rolloffMode": "inverse" | "linear"              an AudioRolloff
//
// An unknown name fails the load at its JSON pointer rather than turning
// into a silent source at run time.

#include <nlohmann/json.hpp>

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "engine/data/codecs.h"

namespace engine {
namespace {
using data::LoadContext;
using nlohmann::json;

bool readClip(const json& j, ClipHandle& out, LoadContext& ctx, const std::string& ptr) {
  if (j.is_null()) {
    out = nullptr;
    return true;
  }
  if (!j.is_string()) {
    ctx.error(ptr,
              "expected a sound: a SoundBank name (\"thud\"), a WAV, OGG or FLAC file under the assets "
              "(\"sounds/door.wav\") or null, found " +
                  data::describe(j));
    return false;
  }
  std::string error;
  ClipHandle clip = loadClip(j.get<std::string>(), &error);
  if (!clip) {
    ctx.error(ptr, error);
    return false;
  }
  out = std::move(clip);
  return true;
}

bool readClips(const json& j, std::vector<ClipHandle>& out, LoadContext& ctx, const std::string& ptr) {
  if (!j.is_array()) {
    ctx.error(ptr, "expected an array of sounds, found " + data::describe(j));
    return false;
  }
  std::vector<ClipHandle> clips(j.size());
  for (size_t i = 0; i < j.size(); ++i)
    if (!readClip(j[i], clips[i], ctx, ptr + "/" + std::to_string(i))) return false;
  out = std::move(clips);
  return true;
}
bool readRolloff(const json& j, AudioRolloff& out, LoadContext& ctx, const std::string& ptr) {
  if (j == "inverse") {
    out = AudioRolloff::Inverse;
  } else if (j == "linear") {
    out = AudioRolloff::Linear;
  } else {
    ctx.error(ptr, "expected a rolloff: \"inverse\" or \"linear\", found " + data::describe(j));
    return false;
  }
  return true;
}
}  // namespace

void registerAudioComponents() {
  // Registering again replaces the entries with the same ones.
  registry()
      .add<AudioSource>("AudioSource")
      .field("clip", &AudioSource::clip)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("loop", &AudioSource::loop)
      .field("mute", &AudioSource::mute)
      .field("volume", &AudioSource::volume)
      .field("music", &AudioSource::music)
      .field("spatialBlend", &AudioSource::spatialBlend)
      .field("minDistance", &AudioSource::minDistance)
      .field("maxDistance", &AudioSource::maxDistance)
      .field("rolloffMode", &AudioSource::rolloffMode)
      .handler("Play", &AudioSource::Play)
      .handler("Stop", &AudioSource::Stop);
  registry().add<AudioListener>("AudioListener");
  data::registerCodec<ClipHandle>(readClip);
  data::registerCodec<std::vector<ClipHandle>>(readClips);
  data::registerCodec<AudioRolloff>(readRolloff);
  AudioFrameSystem::install();
}

}  // namespace engine
