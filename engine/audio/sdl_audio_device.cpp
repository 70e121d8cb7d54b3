#include "engine/audio/sdl_audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

// SDL_mixer, opened when the first sound device is: it and the codec
// libraries it pulls in (some twenty) are not mapped into a headless run,
// which never plays a sound, nor paid for before a windowed one needs them.
struct MixerApi {
  decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
  decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
  decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
  decltype(&::Mix_FreeMusic) FreeMusic = nullptr;
  decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
  decltype(&::Mix_HaltMusic) HaltMusic = nullptr;
  decltype(&::Mix_Init) Init = nullptr;
  decltype(&::Mix_LoadMUS) LoadMUS = nullptr;
  decltype(&::Mix_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&::Mix_PauseMusic) PauseMusic = nullptr;
  decltype(&::Mix_PlayChannel) PlayChannel = nullptr;
  decltype(&::Mix_PlayMusic) PlayMusic = nullptr;
  decltype(&::Mix_Playing) Playing = nullptr;
  decltype(&::Mix_PlayingMusic) PlayingMusic = nullptr;
  decltype(&::Mix_QuickLoad_RAW) QuickLoad_RAW = nullptr;
  decltype(&::Mix_Quit) Quit = nullptr;
  decltype(&::Mix_ReserveChannels) ReserveChannels = nullptr;
  decltype(&::Mix_ResumeMusic) ResumeMusic = nullptr;
  decltype(&::Mix_SetPanning) SetPanning = nullptr;
  decltype(&::Mix_Volume) Volume = nullptr;
  decltype(&::Mix_VolumeMusic) VolumeMusic = nullptr;
};

// nullptr, once said why, when the library or one of its functions is missing.
const MixerApi* loadMixer() {
  static const MixerApi* api = []() -> const MixerApi* {
    // Kept for the life of the process: the mixer's threads may outlive any one device.
    void* lib = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      Log::info(std::string("audio: SDL_mixer is not installed (") + dlerror() + "); continuing silent.");
      return nullptr;
    }
    static MixerApi m;
    bool ok = true;
    auto take = [lib](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      if (!fn) Log::info(std::string("audio: SDL_mixer lacks ") + name + "; continuing silent.");
      return fn != nullptr;
    };
    ok = take(m.AllocateChannels, "Mix_AllocateChannels") && ok;
    ok = take(m.CloseAudio, "Mix_CloseAudio") && ok;
    ok = take(m.FreeChunk, "Mix_FreeChunk") && ok;
    ok = take(m.FreeMusic, "Mix_FreeMusic") && ok;
    ok = take(m.HaltChannel, "Mix_HaltChannel") && ok;
    ok = take(m.HaltMusic, "Mix_HaltMusic") && ok;
    ok = take(m.Init, "Mix_Init") && ok;
    ok = take(m.LoadMUS, "Mix_LoadMUS") && ok;
    ok = take(m.OpenAudioDevice, "Mix_OpenAudioDevice") && ok;
    ok = take(m.PauseMusic, "Mix_PauseMusic") && ok;
    ok = take(m.PlayChannel, "Mix_PlayChannel") && ok;
    ok = take(m.PlayMusic, "Mix_PlayMusic") && ok;
    ok = take(m.Playing, "Mix_Playing") && ok;
    ok = take(m.PlayingMusic, "Mix_PlayingMusic") && ok;
    ok = take(m.QuickLoad_RAW, "Mix_QuickLoad_RAW") && ok;
    ok = take(m.Quit, "Mix_Quit") && ok;
    ok = take(m.ReserveChannels, "Mix_ReserveChannels") && ok;
    ok = take(m.ResumeMusic, "Mix_ResumeMusic") && ok;
    ok = take(m.SetPanning, "Mix_SetPanning") && ok;
    ok = take(m.Volume, "Mix_Volume") && ok;
    ok = take(m.VolumeMusic, "Mix_VolumeMusic") && ok;
    return ok ? &m : nullptr;
  }();
  return api;
}

// Only reached once loadMixer() has succeeded: the device exists only then.
const MixerApi& mix() { return *loadMixer(); }

constexpr int kVoices = 32;      // mixer channels in all
constexpr int kMusicVoices = 2;  // channels 0..1, kept for music (two tracks may overlap at a scene change)

class SdlAudioDevice : public AudioDevice {
 public:
  SdlAudioDevice() : voices_(kVoices) {}
  ~SdlAudioDevice() override {
    mix().HaltChannel(-1);
    endStream();
    for (auto& [id, c] : chunks_) mix().FreeChunk(c.chunk);
    mix().CloseAudio();
    mix().Quit();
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
        if (streamSource_ == e.source) endStream();
        if (clip && clip->isStreamed()) {
          startStream(e.source, clip, e.loop);
        } else {
          start(e.source, e.category, clip, e.loop, 1.0f, true, nullptr);
        }
        break;
      }
      case K::PlayOneShot:
        start(e.source, e.category, clip, false, e.volume, false, e.placed ? &e.placement : nullptr);
        break;
      case K::Stop:
      case K::Destroy:
        for (int v = 0; v < kVoices; ++v) {
          if (voices_[v].source == e.source) halt(v);
        }
        if (streamSource_ == e.source) endStream();
        if (e.kind == K::Destroy) {
          gains_.erase(e.source);
          placements_.erase(e.source);
        }
        break;
      default:
        break;  // level changes arrive through setGain
    }
  }

  void setGain(int source, float gain) override {
    gains_[source] = gain;
    for (int v = 0; v < kVoices; ++v) {
      if (voices_[v].source == source) applyLevel(v);
    }
    if (streamSource_ == source) applyStreamLevel();
  }

  void setPlacement(int source, const Placement& p) override {
    placements_[source] = p;
    for (int v = 0; v < kVoices; ++v) {
      if (voices_[v].source == source && !voices_[v].placed) applyLevel(v);
    }
  }

  bool isPlaying(int source, double) const override {
    for (int v = 0; v < kVoices; ++v) {
      if (voices_[v].source == source && mix().Playing(v)) return true;
    }
    return streamSource_ == source && (streamPaused_ || mix().PlayingMusic());
  }

 private:
  struct Voice {
    int source = 0;        // 0: free
    bool main = false;     // the source's clip rather than a one-shot
    float scale = 1.0f;    // one-shot volume scale, 0..1
    bool placed = false;   // a one-shot with a placement of its own
    Placement placement;   // that placement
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
    mix().HaltChannel(v);
    voices_[v] = {};
  }

  float gainOf(int source) const {
    auto g = gains_.find(source);
    return g == gains_.end() ? 1.0f : g->second;
  }

  // Level and pan of a voice from its source's gain and its placement.
  // Panning is set on every start too: the mixer keeps effects on a channel
  // across sounds, and (255, 255) removes it.
  void applyLevel(int v) {
    const Voice& voice = voices_[v];
    Placement p = voice.placement;
    if (!voice.placed) {
      auto it = placements_.find(voice.source);
      p = it == placements_.end() ? Placement{} : it->second;
    }
    mix().Volume(v, toMix(gainOf(voice.source) * voice.scale * p.attenuation));
    EarGains ears = earGains(p.pan);
    mix().SetPanning(v, static_cast<Uint8>(std::lround(ears.left * 255)),
                     static_cast<Uint8>(std::lround(ears.right * 255)));
  }

  // Music streams through the mixer's one music channel. A silent stream is
  // paused rather than decoded for nothing, and picks up where it was.
  void startStream(int source, const AudioClipPtr& clip, bool loop) {
    stream_ = mix().LoadMUS(clip->streamPath().c_str());
    if (!stream_) {
      Log::warning("audio: could not open \"" + clip->streamPath() + "\" to stream (" + SDL_GetError() + ")");
      return;
    }
    streamSource_ = source;
    streamPaused_ = false;
    mix().VolumeMusic(toMix(gainOf(source)));
    // Mix_PlayMusic plays n times, 0 and 1 both once, -1 forever.
    if (mix().PlayMusic(stream_, loop ? -1 : 1) != 0) {
      Log::warning("audio: could not stream \"" + clip->name() + "\" (" + SDL_GetError() + ")");
      endStream();
      return;
    }
    applyStreamLevel();
  }

  void applyStreamLevel() {
    float gain = gainOf(streamSource_);
    mix().VolumeMusic(toMix(gain));
    if (gain <= 0 && !streamPaused_) {
      mix().PauseMusic();
      streamPaused_ = true;
    } else if (gain > 0 && streamPaused_) {
      mix().ResumeMusic();
      streamPaused_ = false;
    }
  }

  void endStream() {
    if (!stream_) return;
    mix().HaltMusic();
    mix().FreeMusic(stream_);
    stream_ = nullptr;
    streamSource_ = 0;
    streamPaused_ = false;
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
    c.chunk = mix().QuickLoad_RAW(reinterpret_cast<Uint8*>(c.pcm.data()), static_cast<Uint32>(frames * 4));
    if (!c.chunk) {
      Log::warning(std::string("audio: could not prepare \"") + clip->name() + "\" (" + SDL_GetError() + ")");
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
        mix().FreeChunk(it->second.chunk);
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
      if (!mix().Playing(v)) return v;
    }
    if (category == AudioCategory::Music) {  // more music than reserved voices: share the effect pool
      for (int v = kMusicVoices; v < kVoices; ++v) {
        if (!mix().Playing(v)) return v;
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

  void start(int source, AudioCategory category, const AudioClipPtr& clip, bool loop, float scale, bool main,
             const Placement* placed) {
    if (!clip || clip->isStreamed()) return;  // the front end sends streams to play() only
    Mix_Chunk* chunk = chunkFor(clip);
    if (!chunk) return;
    int v = pickVoice(category);
    voices_[v] = {source, main, scale, placed != nullptr, placed ? *placed : Placement{}, ++counter_};
    applyLevel(v);  // before starting, so nothing sounds at a stale level or pan
    if (mix().PlayChannel(v, chunk, loop ? -1 : 0) < 0) {
      Log::warning(std::string("audio: could not play \"") + clip->name() + "\" (" + SDL_GetError() + ")");
      voices_[v] = {};
      return;
    }
  }

  std::vector<Voice> voices_;
  std::unordered_map<uint64_t, Chunk> chunks_;
  std::unordered_map<int, float> gains_;
  std::unordered_map<int, Placement> placements_;
  Mix_Music* stream_ = nullptr;
  int streamSource_ = 0;  // the source whose clip is streaming, 0 for none
  bool streamPaused_ = false;
  uint64_t counter_ = 0;
};

}  // namespace

std::unique_ptr<AudioDevice> createSdlAudioDevice() {
  if (!loadMixer()) return nullptr;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::info(std::string("audio: no sound output (") + SDL_GetError() +
              "); continuing silent. Set SDL_AUDIODRIVER to pick another driver.");
    return nullptr;
  }
  // No allowed changes: SDL converts to whatever the hardware wants, so our
  // chunks can always be 44100 Hz 16-bit stereo.
  if (mix().OpenAudioDevice(AudioClip::kSampleRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    Log::info(std::string("audio: cannot open the sound output (") + SDL_GetError() +
              "); continuing silent. Set SDL_AUDIODRIVER to pick another driver.");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // OGG for the streamed music; WAV needs no decoder library.
  if ((mix().Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
    Log::warning(std::string("audio: no OGG decoder in SDL_mixer (") + SDL_GetError() +
                 "); OGG music will not stream. Install the SDL2_mixer OGG support.");
  mix().AllocateChannels(kVoices);
  mix().ReserveChannels(kMusicVoices);
  const char* driver = SDL_GetCurrentAudioDriver();
  Log::info(std::string("audio: SDL_mixer output on driver ") + (driver ? driver : "?"));
  return std::make_unique<SdlAudioDevice>();
}

}  // namespace engine
