#include "engine/audio/sdl_audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

constexpr int kVoices = 32;      // mixer channels in all
constexpr int kMusicVoices = 2;  // channels 0..1, kept for music (two tracks may overlap at a scene change)

class SdlAudioDevice : public AudioDevice {
 public:
  SdlAudioDevice() : voices_(kVoices) {}
  ~SdlAudioDevice() override {
    Mix_HaltChannel(-1);
    for (auto& [id, c] : chunks_) Mix_FreeChunk(c.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  const char* backendName() const override { return "sdl_mixer"; }

  void apply(const AudioEvent& e, const AudioClipPtr& clip) override {
    using K = AudioEvent::Kind;
    switch (e.kind) {
      case K::Play: {
        // One clip per source: a new Play replaces the old one.
        for (int v = 0; v < kVoices; ++v) {
          if (voices_[v].source == e.source && voices_[v].main) halt(v);
        }
        start(e.source, e.category, clip, e.loop, 1.0f, true);
        break;
      }
      case K::PlayOneShot:
        start(e.source, e.category, clip, false, e.volume, false);
        break;
      case K::Stop:
      case K::Destroy:
        for (int v = 0; v < kVoices; ++v) {
          if (voices_[v].source == e.source) halt(v);
        }
        if (e.kind == K::Destroy) gains_.erase(e.source);
        break;
      default:
        break;  // level changes arrive through setGain
    }
  }

  void setGain(int source, float gain) override {
    gains_[source] = gain;
    for (int v = 0; v < kVoices; ++v) {
      if (voices_[v].source == source) Mix_Volume(v, toMix(gain * voices_[v].scale));
    }
  }

  bool isPlaying(int source, double) const override {
    for (int v = 0; v < kVoices; ++v) {
      if (voices_[v].source == source && Mix_Playing(v)) return true;
    }
    return false;
  }

 private:
  struct Voice {
    int source = 0;        // 0: free
    bool main = false;     // the source's clip rather than a one-shot
    float scale = 1.0f;    // one-shot volume scale, 0..1
    uint64_t started = 0;  // order of starting, to steal the oldest
  };
  struct Chunk {
    std::vector<int16_t> pcm;  // must outlive the chunk: QuickLoad_RAW does not copy
    Mix_Chunk* chunk = nullptr;
    std::weak_ptr<const AudioClip> clip;
  };

  static int toMix(float gain) {
    return static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  }

  void halt(int v) {
    Mix_HaltChannel(v);
    voices_[v] = {};
  }

  Mix_Chunk* chunkFor(const AudioClipPtr& clip) {
    if (auto it = chunks_.find(clip->id()); it != chunks_.end()) return it->second.chunk;
    if (chunks_.size() >= 64) prune();
    const auto& in = clip->samples();
    const size_t frames = clip->frameCount();
    if (frames == 0 || frames > std::numeric_limits<Uint32>::max() / 4) return nullptr;
    Chunk c;
    c.pcm.resize(frames * 2);
    for (size_t f = 0; f < frames; ++f) {
      float l = clip->channels() == 2 ? in[2 * f] : in[f];
      float r = clip->channels() == 2 ? in[2 * f + 1] : in[f];
      c.pcm[2 * f] = static_cast<int16_t>(std::lround(l * 32767.0f));
      c.pcm[2 * f + 1] = static_cast<int16_t>(std::lround(r * 32767.0f));
    }
    c.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c.pcm.data()), static_cast<Uint32>(frames * 4));
    if (!c.chunk) {
      Log::warning(std::string("audio: could not prepare \"") + clip->name() + "\" (" + Mix_GetError() + ")");
      return nullptr;
    }
    c.clip = clip;
    Mix_Chunk* chunk = c.chunk;
    chunks_.emplace(clip->id(), std::move(c));
    return chunk;
  }

  // Frees chunks of clips nobody holds any more (freeing halts their voices).
  void prune() {
    for (auto it = chunks_.begin(); it != chunks_.end();) {
      if (it->second.clip.expired()) {
        Mix_FreeChunk(it->second.chunk);
        it = chunks_.erase(it);
      } else {
        ++it;
      }
    }
  }

  int pickVoice(AudioCategory category) {
    int first = category == AudioCategory::Music ? 0 : kMusicVoices;
    int last = category == AudioCategory::Music ? kMusicVoices : kVoices;
    for (int v = first; v < last; ++v) {
      if (!Mix_Playing(v)) return v;
    }
    if (category == AudioCategory::Music) {  // more music than reserved voices: share the effect pool
      for (int v = kMusicVoices; v < kVoices; ++v) {
        if (!Mix_Playing(v)) return v;
      }
    }
    // All busy: the oldest effect makes room.
    int oldest = kMusicVoices;
    for (int v = kMusicVoices; v < kVoices; ++v) {
      if (voices_[v].started < voices_[oldest].started) oldest = v;
    }
    halt(oldest);
    return oldest;
  }

  void start(int source, AudioCategory category, const AudioClipPtr& clip, bool loop, float scale,
             bool main) {
    if (!clip) return;
    Mix_Chunk* chunk = chunkFor(clip);
    if (!chunk) return;
    int v = pickVoice(category);
    auto g = gains_.find(source);
    float gain = g == gains_.end() ? 1.0f : g->second;
    Mix_Volume(v, toMix(gain * scale));  // before starting, so nothing sounds at a stale level
    if (Mix_PlayChannel(v, chunk, loop ? -1 : 0) < 0) {
      Log::warning(std::string("audio: could not play \"") + clip->name() + "\" (" + Mix_GetError() + ")");
      voices_[v] = {};
      return;
    }
    voices_[v] = {source, main, scale, ++counter_};
  }

  std::vector<Voice> voices_;
  std::unordered_map<uint64_t, Chunk> chunks_;
  std::unordered_map<int, float> gains_;
  uint64_t counter_ = 0;
};

}  // namespace

std::unique_ptr<AudioDevice> createSdlAudioDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::info(std::string("audio: no sound output (") + SDL_GetError() +
              "); continuing silent. Set SDL_AUDIODRIVER to pick another driver.");
    return nullptr;
  }
  // No allowed changes: SDL converts to whatever the hardware wants, so our
  // chunks can always be 44100 Hz 16-bit stereo.
  if (Mix_OpenAudioDevice(AudioClip::kSampleRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    Log::info(std::string("audio: cannot open the sound output (") + Mix_GetError() +
              "); continuing silent. Set SDL_AUDIODRIVER to pick another driver.");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Mix_AllocateChannels(kVoices);
  Mix_ReserveChannels(kMusicVoices);
  const char* driver = SDL_GetCurrentAudioDriver();
  Log::info(std::string("audio: SDL_mixer output on driver ") + (driver ? driver : "?"));
  return std::make_unique<SdlAudioDevice>();
}

}  // namespace engine
