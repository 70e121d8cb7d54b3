#pragma once
// The game's synthesized sound effects by name, made on first use and kept
// for the rest of the run. Names: "thud", "crash", "squeak", "boing", "pop",
// "splash", "buzz", "grunt", "angry", "click", "pick", "whoosh", "giggle",
// "chest", "keys", "scratch", "rats", "chase". The main ones are also
// committed as OGG files under assets/audio/effects, made from these recipes
// by scripts/audio; the music is only there (streamed). Main thread only.

#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

class SoundBank {
 public:
  // Null and a warning for a name the bank does not know.
  static AudioClipPtr get(std::string_view name);
  static bool has(std::string_view name);
  static const std::vector<std::string_view>& names();
  // Forgets every clip made so far (tests; frees the memory of the music).
  static void clear();
};

}  // namespace engine
