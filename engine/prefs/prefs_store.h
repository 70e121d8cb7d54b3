#pragma once
// The persistent settings store: named 32-bit integers and floats.
//
// Keys are case-sensitive. A write is visible to the next read at once;
// flush() makes everything written so far durable. The store never throws and
// never trusts its file: a file that does not parse is moved aside, damaged
// entries are dropped (a copy of the original is kept aside), and the game
// carries on with defaults.
//
// Type rule (the mainstream engines' behaviour): a value has one type. Reading
// it as the other type returns the caller's default, as if the key were
// absent, although hasKey() is true; the first such read of a key logs a
// warning naming the key, what it holds and what was asked for. The stored
// value stays as it is (and is saved as it is) until the game writes the key.
// Writing a key with the other type replaces the value and its type.
//
// File: <dir>/prefs.json, a JSON object from each key to {"int": V} or
// {"float": V}. A save writes a temporary file of its own in the same folder
// (created exclusively, never through a link), syncs it, renames it over
// prefs.json and syncs the folder, so a reader, or a crash, sees either the
// old or the new file, whole, never an empty or half-written one.
// After dropping damaged entries, the writing copy's open() rewrites the
// cleaned file at once, so the same damage is reported (and copied aside)
// only once.
//
// One writer a folder. The first copy of the game to open a folder holds a
// lock on <dir>/prefs.lock for as long as its store is open; a second copy
// that finds it taken says so once, loads the settings and runs with them,
// but keeps its own changes in memory: it never saves. Letting both write
// would be simpler, yet each copy saves its whole view of the store, so the
// later save would silently throw away the keys and progress the other copy
// earned in the meantime; with one writer nothing that was saved is lost, and
// the holder alone may clean up temporary files that a crashed save left.
//
// A save that fails (a full disk, a read-only folder) leaves the old file
// whole and the values in memory; it is said once, until a save succeeds
// again, and every later flush tries again.
//
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/prefs/prefs_file.h"

namespace engine {

enum class PrefsType { None, Int, Float };

// What open() found on disk; for the log, the trace and tests.
struct PrefsLoadReport {
  bool fileFound = false;           // false: first run
  bool unreadable = false;          // not JSON (or not readable): moved aside, defaults used
  int droppedEntries = 0;           // damaged entries left out
  std::filesystem::path asidePath;  // where the original went (moved or copied); empty if untouched
  bool readOnly = false;            // another copy holds the folder: nothing is written
};

class PrefsStore {
 public:
  static constexpr const char* kFileName = "prefs.json";
  static constexpr const char* kGameFolder = "nappy-havoc";
  // A settings file this big is not ours; it is treated as unreadable.
  static constexpr std::uintmax_t kMaxFileBytes = 8u * 1024u * 1024u;

  // A store in memory only: flush() succeeds without touching the disk.
  PrefsStore() = default;

  // $XDG_DATA_HOME/nappy-havoc, else $HOME/.local/share/nappy-havoc; empty
  // when neither can be found (the store then stays in memory).
  static std::filesystem::path defaultDirectory();

  // Binds the store to `dir` (created when missing) and loads its file,
  // replacing every value held so far. Returns false when the folder cannot
  // be created; the store is then empty and later flushes will fail loudly.
  bool open(const std::filesystem::path& dir);

  bool isPersistent() const { return !dir_.empty(); }
  // Bound to a folder that another copy of the game writes: flush() saves nothing.
  bool isReadOnly() const { return report_.readOnly; }
  const std::filesystem::path& directory() const { return dir_; }
  std::filesystem::path filePath() const;
  const PrefsLoadReport& lastLoad() const { return report_; }

  // Reads settings text as open() reads the file, replacing every value held
  // so far, without touching the disk (tests, fuzzing): false when the text
  // is not JSON. Damaged entries are dropped with a warning and counted in
  // lastLoad(); nothing is moved aside or rewritten.
  bool loadText(std::string_view text);

  int32_t getInt(std::string_view key, int32_t defaultValue) const;
  float getFloat(std::string_view key, float defaultValue) const;
  bool hasKey(std::string_view key) const;
  PrefsType typeOf(std::string_view key) const;
  std::vector<std::string> keys() const;  // sorted

  void setInt(std::string_view key, int32_t value);
  // A NaN or infinite value cannot be stored (the file format has no room
  // for it): the write is ignored with a warning.
  void setFloat(std::string_view key, float value);

  // Makes every value written so far durable. False when nothing was saved:
  // the file could not be written (a warning, once until a save succeeds
  // again; the previous file is intact), or the store is read-only (said at
  // open, not again).
  bool flush();

  // Drops every value (tests; the game never clears the store).
  void clear() {
    values_.clear();
    typeWarned_.clear();
  }

 private:
  using Value = std::variant<int32_t, float>;
  void load();
  void takeFolder();
  void warnWrongType(std::string_view key, const Value& stored, const char* wanted) const;
  // Fills values_ from the file's text; false when it is not JSON, with
  // `fault` (when given) saying where. `where` names the text in warnings.
  bool readEntries(const std::string& text, const std::string& where, std::string* fault);

  std::map<std::string, Value, std::less<>> values_;
  std::filesystem::path dir_;
  PrefsLoadReport report_;
  prefs_file::FolderLock lock_;
  bool saveFailing_ = false;  // the last save failed and said so
  // Keys whose read as the other type was reported; a write of the key clears it.
  mutable std::set<std::string, std::less<>> typeWarned_;
};

}  // namespace engine
