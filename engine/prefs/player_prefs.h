#pragma once
// The process-wide settings store behind the names the game's code uses.
//
// The app calls PlayerPrefs::open(dataDir) once at start (an empty path picks
// PrefsStore::defaultDirectory()). Before that the store lives in memory only,
// which is what unit tests want. Reading a key as the other type returns the
// default (see prefs_store.h).
//
// Values written since the last Save() are lost if the process ends; the
// app should call Save() on a clean quit, as the mainstream engines do.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "engine/prefs/prefs_store.h"

namespace engine {

class PlayerPrefs {
 public:
  static bool open(const std::filesystem::path& dataDir);

  static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static bool HasKey(std::string_view key);
  static void SetInt(std::string_view key, int32_t value);
  static void SetFloat(std::string_view key, float value);
  // Flush: false when nothing was saved (a failed write, said once until a
  // save succeeds again; or a store that another copy of the game writes).
  static bool Save();

  static PrefsStore& store();
  // Lets go of the folder (its lock too) without saving: an in-memory store
  // from now on, so the folder may be removed (a replay's own one).
  static void close();
  // Back to an empty in-memory store, detached from any folder.
  static void resetForTests();
};

}  // namespace engine
