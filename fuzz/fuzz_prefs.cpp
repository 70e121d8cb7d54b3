// The settings store's file through its reader, then every value read back
// as the game reads it: each key as both types, and the stored settings the
// scenes start with (volume, look speed, drawing quality).

#include <string>

#include "engine/prefs/player_prefs.h"
#include "fuzz/fuzz_support.h"
#include "game/core/PrefsKeys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUpBasics();
  // The process-wide store stays in memory: it is never opened on a folder.
  engine::PrefsStore& store = engine::PlayerPrefs::store();
  if (!store.loadText(fuzz::text(data, size))) fuzz::show("not JSON");
  fuzz::show(std::to_string(store.keys().size()) + " keys, " +
             std::to_string(store.lastLoad().droppedEntries) + " dropped");
  for (const std::string& key : store.keys()) {
    (void)store.getInt(key, -1);
    (void)store.getFloat(key, -1.0f);
  }
  (void)game::PrefsKeys::StoredSoundVolume();
  (void)game::PrefsKeys::StoredSensitivity();
  (void)game::PrefsKeys::StoredRenderQuality();
  (void)game::PrefsKeys::TotalKeys.get();
  (void)game::PrefsKeys::CurrentLevel.get();
  (void)game::PrefsKeys::CurrentObjective.get();
  return 0;
}
