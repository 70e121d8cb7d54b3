#pragma once
// The SDL2_mixer backend. Opens the default output at 44100 Hz, 16-bit
// stereo (SDL converts for the hardware); clips become mixer chunks the
// first time they play and are kept while the clip lives.

#include <memory>

#include "engine/audio/audio_device.h"

namespace engine {

// Null (with a log line saying why) when there is no usable audio output,
// as on a build machine without a sound card; SDL_AUDIODRIVER=dummy gives
// a silent device that still runs.
std::unique_ptr<AudioDevice> createSdlAudioDevice();

}  // namespace engine
