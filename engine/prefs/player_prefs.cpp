/*
 * Forwards static calls to one process-wide PrefsStore. Reads and writes work on the values in
 * memory, open() ties the store to a folder and loads what is saved there, and Save() writes the
 * values out.
 */
#include "engine/prefs/player_prefs.h"

#include "engine/core/log.h"

namespace engine {
namespace {
PrefsStore& instance() {
  static PrefsStore store;
  return store;
}
}  // namespace

bool PlayerPrefs::open(const std::filesystem::path& dataDir) {
  std::filesystem::path dir = dataDir.empty() ? PrefsStore::defaultDirectory() : dataDir;
  // Checked before opening because PrefsStore::open() clears the values first.
  if (!instance().keys().empty()) {
    Log::info("settings: values written before the store was opened are replaced by the saved ones");
  }
  bool ok = instance().open(dir);
  if (ok)
    Log::info("settings: using " + instance().filePath().string() +
              (instance().isReadOnly() ? " (read-only: another copy of the game writes it)" : ""));
  return ok;
}

int32_t PlayerPrefs::GetInt(std::string_view key, int32_t defaultValue) {
  return instance().getInt(key, defaultValue);
}
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
  return instance().getFloat(key, defaultValue);
}
bool PlayerPrefs::HasKey(std::string_view key) { return instance().hasKey(key); }
void PlayerPrefs::SetInt(std::string_view key, int32_t value) { instance().setInt(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { instance().setFloat(key, value); }
bool PlayerPrefs::Save() { return instance().flush(); }
PrefsStore& PlayerPrefs::store() { return instance(); }
// Assigns over the static object, so references from store() stay valid; the old FolderLock is
// released when the empty one is moved in.
void PlayerPrefs::close() { instance() = PrefsStore(); }

void PlayerPrefs::resetForTests() { instance() = PrefsStore(); }

}  // namespace engine
