/*
 * Holds the key count in memory and mirrors each accepted change to the store and the text. Start
 * loads the count before drawing it; AddKey and UseKeys change it and then go through SaveKeys,
 * which sets, flushes and redraws in one step.
 */
#include "game/core/PlayerInventory.h"

#include <limits>
#include <string>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/text.h"
#include "game/core/PrefsKeys.h"

namespace game {
using namespace engine;

void PlayerInventory::Awake() { instance = this; }

void PlayerInventory::Start() {
  instance = this;
  LoadKeys();
  UpdateKeyText();
}

// The limit is tested by subtraction, since adding first could overflow: with room for 2 more
// keys, AddKey(5) stops at the top. This relies on totalKeys not being negative.
void PlayerInventory::AddKey(int amount) {
  if (amount < 0) {
    Log::warning("PlayerInventory: AddKey(" + std::to_string(amount) +
                 ") adds no keys; use UseKeys to spend.");
    return;
  }
  // A count that would pass the integer's top stays at the top.
  totalKeys = amount > std::numeric_limits<int>::max() - totalKeys ? std::numeric_limits<int>::max()
                                                                   : totalKeys + amount;
  Trace::record("keys_changed",
                {{"total", static_cast<int64_t>(totalKeys)}, {"change", static_cast<int64_t>(amount)}});
  SaveKeys();
}

// With 7 keys a price of 10 returns false and 7 leaves 0. A price of 0 succeeds, even with no
// keys.
bool PlayerInventory::UseKeys(int amount) {
  if (amount < 0) {
    Log::warning("PlayerInventory: UseKeys(" + std::to_string(amount) + ") is not a price; nothing spent.");
    return false;
  }
  if (totalKeys < amount) {
    Trace::record("keys_refused",
                  {{"total", static_cast<int64_t>(totalKeys)}, {"price", static_cast<int64_t>(amount)}});
    return false;
  }
  totalKeys -= amount;
  Trace::record("keys_changed",
                {{"total", static_cast<int64_t>(totalKeys)}, {"change", static_cast<int64_t>(-amount)}});
  SaveKeys();
  return true;
}

void PlayerInventory::SaveKeys() {
  PrefsKeys::TotalKeys.set(totalKeys);
  PlayerPrefs::Save();
  UpdateKeyText();
}

void PlayerInventory::LoadKeys() {
  totalKeys = PrefsKeys::TotalKeys.get();
  if (totalKeys < 0) {
    Log::warning("PlayerInventory: the stored key count " + std::to_string(totalKeys) +
                 " is below 0; starting with 0 keys.");
    // Corrects only the count in memory; the stored value stays until the next SaveKeys.
    totalKeys = 0;
  }
}

void PlayerInventory::UpdateKeyText() {
  if (Text* t = keyText.get()) t->setText(std::to_string(totalKeys));
}

}  // namespace game
