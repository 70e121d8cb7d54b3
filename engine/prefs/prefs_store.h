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
// it as the other type returns the caller's default, exactly as if the key
// were absent, although hasKey() is true. Writing a key with the other type
// replaces the value and its type.
//
// File: <dir>/prefs.json, a JSON object from each key to {"int": V} or
// {"float": V}. Flush writes prefs.json.tmp in the same folder, syncs it,
// renames it over prefs.json and syncs the folder, so a crash leaves either
// the old or the new file, never half of one.
// After dropping damaged entries, open() rewrites the cleaned file at once,
// so the same damage is reported (and copied aside) only once.
//
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

enum class PrefsType { None, Int, Float };

// What open() found on disk; for the log, the trace and tests.
struct PrefsLoadReport {
  bool fileFound = false;           // false: first run
  bool unreadable = false;          // not JSON (or not readable): moved aside, defaults used
  int droppedEntries = 0;           // damaged entries left out
  std::filesystem::path asidePath;  // where the original went (moved or copied); empty if untouched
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

  // Makes every value written so far durable. False (with an error logged)
  // when the file could not be written; the previous file is then intact.
  bool flush();

  // Drops every value (tests; the game never clears the store).
  void clear() { values_.clear(); }

 private:
  using Value = std::variant<int32_t, float>;
  void load();
  // Fills values_ from the file's text; false when it is not JSON. `where`
  // names the text in warnings.
  bool readEntries(const std::string& text, const std::string& where);

  std::map<std::string, Value, std::less<>> values_;
  std::filesystem::path dir_;
  PrefsLoadReport report_;
};

}  // namespace engine
