/*
 * Keeps typed int and float settings in memory and saves them to one JSON file. open() clears the
 * old state, takes the folder's lock, then loads: oversized numbers in the text are quoted, the
 * text is parsed, and its entries go one by one into values_. Getters and setters work on memory;
 * flush() encodes values_ and has prefs_file replace the file whole. report_ carries what the lock
 * and the load found, and its readOnly flag keeps load() and flush() from changing a file that
 * another copy writes.
 */
#include "engine/prefs/prefs_store.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <system_error>

#include "engine/core/json_file.h"
#include "engine/core/log.h"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kTag = "settings: ";

std::string errnoText(int err) { return std::generic_category().message(err); }

// Widens a float to the double with the same shortest decimal form, so the
// file says 0.1 rather than 0.10000000149011612 and reads back to the same
// float.
double shortestDouble(float f) {
  // The text is the bridge: 0.1f prints as 0.1, and parsing that gives the double nearest 0.1, not
  // the widened float. If printing fails, the plain widening stands.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  double d = static_cast<double>(f);
  if (ec == std::errc()) std::from_chars(buf, end, d);
  return d;
}

// A name next to the settings file that is not taken yet:
// prefs.json.<what>-20240131-142501, then -1, -2 ... if that exists.
fs::path freeAsidePath(const fs::path& file, const char* what) {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  std::string base = file.filename().string() + "." + what + "-" + stamp;
  fs::path candidate = file.parent_path() / base;
  std::error_code ec;
  for (int n = 1; fs::exists(candidate, ec) && n < 10000; ++n) {
    candidate = file.parent_path() / (base + "-" + std::to_string(n));
  }
  return candidate;
}

// A number too large for a double (1e400, most likely from a hand edit) makes
// the JSON reader refuse the whole file, and with it every other setting and
// all progress. Such a number is quoted with a marker instead, so that only
// its own entry is dropped. Numbers are tokens outside strings; a digit or a
// minus there can only start one.
// The marker starts with U+0001, which no key or value of ours holds; a JSON
// string spells it as an escape.
constexpr std::string_view kOverflowMarker = "\x01number out of range: ";
// Spelled for JSON source text, where a raw control character is not allowed; the parser turns the
// escape back into the byte that parseEntry() looks for. The two spellings must change together.
constexpr std::string_view kOverflowMarkerJson = "\\u0001number out of range: ";

// Estimates the size from the digits, without converting. 123.4 gives 3, 0.001 gives -2, and 1e400
// gives 1 + 400 = 401, which is over the limit. The token must not be empty, since its first
// character is read unchecked.
bool overflowsDouble(std::string_view token) {
  // Decimal magnitude: digits before the point (leading zeros aside), or
  // minus the zeros after it, plus the exponent. Past 308 is beyond a double.
  size_t i = token[0] == '-' ? 1 : 0;
  long long magnitude = 0;
  bool seenNonZero = false;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    if (token[i] != '0') seenNonZero = true;
    if (seenNonZero) ++magnitude;
  }
  if (i < token.size() && token[i] == '.') {
    for (++i; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
      if (seenNonZero) continue;
      if (token[i] != '0')
        seenNonZero = true;
      else
        --magnitude;
    }
  }
  // Zero stays zero whatever its exponent, so 0e999 is not an overflow.
  if (!seenNonZero) return false;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    bool negative = i < token.size() && token[i] == '-';
    if (i < token.size() && (token[i] == '-' || token[i] == '+')) ++i;
    long long exponent = 0;
    // The cap keeps a very long exponent from overflowing the arithmetic.
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
      exponent = std::min<long long>(exponent * 10 + (token[i] - '0'), 1'000'000);
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 308;
}

// Copies the text and changes only oversized numbers: in {"float": 1e400} the number becomes a
// string, which parseEntry() then rejects by its marker. Other faults are left for the parser to
// find.
std::string quoteOverflowingNumbers(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (inString) {
      out += c;
      if (c == '\\' && i + 1 < text.size())
        out += text[++i];
      else if (c == '"')
        inString = false;
      ++i;
      continue;
    }
    if (c == '"') {
      inString = true;
      out += c;
      ++i;
      continue;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      // Takes the longest run of number characters without checking the grammar. strchr also
      // matches the terminating zero of its set, so a NUL in the text has to be ruled out
      // separately.
      size_t end = i + 1;
      while (end < text.size() && std::strchr("0123456789.eE+-", text[end]) && text[end] != '\0') ++end;
      std::string_view token(text.data() + i, end - i);
      if (overflowsDouble(token)) {
        out += '"';
        out += kOverflowMarkerJson;
        out += token;
        out += '"';
      } else {
        out += token;
      }
      i = end;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// Turns one entry into a value, or returns nothing and puts the reason in why for the caller's
// warning. The kind is strict: {"int": 1.0} is refused because the parser holds 1.0 as a
// floating-point number.
std::optional<std::variant<int32_t, float>> parseEntry(const json& v, std::string& why) {
  if (!v.is_object() || v.size() != 1) {
    why = "expected {\"int\": V} or {\"float\": V}";
    return std::nullopt;
  }
  auto first = v.begin();
  const std::string& kind = first.key();
  const json& val = first.value();
  if (val.is_string() && val.get_ref<const std::string&>().starts_with(kOverflowMarker)) {
    why = val.get_ref<const std::string&>().substr(1);
    return std::nullopt;
  }
  if (kind == "int") {
    // The library also counts unsigned numbers as integers, so this test comes first; otherwise a
    // value above the int64 range would be read as signed. 2147483647 is accepted and 2147483648
    // refused.
    if (val.is_number_unsigned()) {
      auto u = val.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<int32_t>::max()))
        return static_cast<int32_t>(u);
      why = "integer out of 32-bit range";
      return std::nullopt;
    }
    if (val.is_number_integer()) {
      auto i = val.get<std::int64_t>();
      if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max()) {
        return static_cast<int32_t>(i);
      }
      why = "integer out of 32-bit range";
      return std::nullopt;
    }
    why = "\"int\" holds " + std::string(val.type_name()) + ", not an integer";
    return std::nullopt;
  }
  if (kind == "float") {
    // Integers are accepted too: a hand-edited file may well say 1 for 1.0.
    if (!val.is_number()) {
      why = "\"float\" holds " + std::string(val.type_name()) + ", not a number";
      return std::nullopt;
    }
    double d = val.get<double>();
    // Checked as a double, before the cast: converting a value beyond float's range, such as 1e39,
    // is undefined behaviour.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
      why = "float out of range";
      return std::nullopt;
    }
    return static_cast<float>(d);
  }
  why = "unknown value type \"" + kind + "\" (expected int or float)";
  return std::nullopt;
}

}  // namespace

// Tries XDG_DATA_HOME, then HOME, then the user database, which covers a process started without
// HOME. An empty result means none was found; open() answers it with a warning and false.
fs::path PrefsStore::defaultDirectory() {
  // XDG says a relative XDG_DATA_HOME is invalid and must be ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / kGameFolder;
  const char* home = std::getenv("HOME");
  std::string homeDir = home && *home ? home : "";
  if (homeDir.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) homeDir = pw->pw_dir;
  }
  if (homeDir.empty()) return {};
  return fs::path(homeDir) / ".local" / "share" / kGameFolder;
}

fs::path PrefsStore::filePath() const { return dir_.empty() ? fs::path() : dir_ / kFileName; }

// Values not flushed are dropped, even when opening then fails. False means no folder could be
// used; the store is then empty but still takes reads and writes in memory. A damaged file, or a
// folder locked by another copy, still returns true.
bool PrefsStore::open(const fs::path& dir) {
  values_.clear();
  typeWarned_.clear();
  // Must go before takeFolder(): two opens of the lock file conflict even within one process, so
  // on reopening the same folder our own old lock would look like another copy's.
  lock_.release();
  saveFailing_ = false;
  report_ = {};
  dir_ = dir;
  if (dir_.empty()) {
    Log::warning(std::string(kTag) +
                 "no data folder (neither XDG_DATA_HOME nor HOME is set); settings will not be saved. "
                 "Pass --data-dir DIR to keep them.");
    return false;
  }
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec || !fs::is_directory(dir_, ec)) {
    Log::error(std::string(kTag) + "cannot create the data folder " + dir_.string() + " (" +
               (ec ? ec.message() : std::string("a file is in the way")) +
               "); starting with defaults. Pass --data-dir DIR with a writable folder.");
    return false;
  }
  // The lock comes before the load, because load() consults report_.readOnly to decide whether it
  // may move or rewrite the file.
  takeFolder();
  load();
  return true;
}

void PrefsStore::takeFolder() {
  std::string why;
  lock_ = prefs_file::FolderLock::tryAcquire(dir_, &why);
  switch (lock_.state()) {
    case prefs_file::FolderLock::State::Held:
      // No other copy can be saving now: any temporary file is a crashed save's.
      if (int n = prefs_file::removeStaleTemporaries(dir_, kFileName); n > 0)
        Log::info(std::string(kTag) + "removed " + std::to_string(n) +
                  " temporary file(s) left by a save that was cut short");
      break;
    case prefs_file::FolderLock::State::TakenByOther:
      report_.readOnly = true;
      Log::warning(std::string(kTag) + "another copy of the game is using " + dir_.string() +
                   "; this one reads the settings but will not save them: changes last until it "
                   "quits. Close the other copy, or pass --data-dir DIR for a folder of this one's own.");
      break;
    default:
      // Most likely a read-only folder, where saving fails anyway and says so.
      // Saving still replaces the file whole; only the guard against a second
      // copy is missing.
      Log::info(std::string(kTag) + "no lock on the data folder (" + why + "); saving without it");
      break;
  }
}

void PrefsStore::load() {
  const fs::path file = filePath();
  std::error_code ec;
  auto st = fs::status(file, ec);
  if (!fs::exists(st)) return;  // first run
  report_.fileFound = true;

  // Common exit for a file that cannot be used as a whole. values_ is still empty at each of these
  // points, so returning leaves the defaults in force. Renaming keeps the contents for recovery.
  auto moveAside = [&](const std::string& why) {
    report_.unreadable = true;
    if (report_.readOnly) {
      Log::warning(std::string(kTag) + file.string() + " " + why +
                   "; starting with default settings and leaving the file to the copy of the game "
                   "that writes this folder.");
      return;
    }
    fs::path aside = freeAsidePath(file, "corrupt");
    std::error_code mec;
    fs::rename(file, aside, mec);
    if (mec) {
      Log::error(std::string(kTag) + file.string() + " " + why + " and could not be moved aside (" +
                 mec.message() + "); starting with defaults. The next save will replace it.");
      return;
    }
    report_.asidePath = aside;
    Log::warning(std::string(kTag) + file.string() + " " + why + "; moved it to " + aside.string() +
                 " and started with default settings.");
  };

  // Tested before the file is opened, since opening a FIFO at this name could block.
  if (!fs::is_regular_file(st)) return moveAside("is not a regular file");
  auto size = fs::file_size(file, ec);
  if (ec) return moveAside("cannot be read (" + ec.message() + ")");
  if (size > kMaxFileBytes) return moveAside("is too large to be a settings file");

  std::string text;
  {
    std::ifstream in(file, std::ios::binary);
    if (!in) return moveAside("cannot be opened (" + errnoText(errno) + ")");
    std::ostringstream ss;
    ss << in.rdbuf();
    // For an empty file the copy sets failbit on ss, not badbit on in, so it passes here as empty
    // text and the parser decides.
    if (in.bad()) return moveAside("cannot be read");
    text = ss.str();
  }

  std::string fault;
  if (!readEntries(text, file.string(), &fault)) return moveAside("is not valid JSON (" + fault + ")");
  if (report_.droppedEntries == 0 || report_.readOnly) return;

  // Keep the original for whoever wants to look at it, then write the clean
  // file now so the same damage is not reported (and copied) on every start.
  fs::path aside = freeAsidePath(file, "damaged");
  // A copy, not a rename: the original stays in place until flush() has replaced it, so a failed
  // save loses nothing. When the copy fails, returning early keeps flush() from overwriting the
  // only original.
  fs::copy_file(file, aside, ec);
  if (ec) {
    Log::error(std::string(kTag) + "could not keep a copy of the damaged " + file.string() + " (" +
               ec.message() + "); leaving it as it is until the next save.");
    return;
  }
  report_.asidePath = aside;
  Log::warning(std::string(kTag) + "kept the damaged original as " + aside.string());
  flush();
}

bool PrefsStore::loadText(std::string_view text) {
  values_.clear();
  report_ = {};
  report_.fileFound = true;
  report_.unreadable = !readEntries(std::string(text), "the settings text", nullptr);
  return !report_.unreadable;
}

// Adds what it can to values_ and returns false only when the text does not parse. open() and
// loadText() clear values_ first, which matters because emplace keeps an existing entry. With
// {"a": {"int": 1}, "b": 5}, a is kept, b is dropped and the result is true.
bool PrefsStore::readEntries(const std::string& text, const std::string& where, std::string* fault) {
  json doc;
  JsonFault parseFault;
  if (!parseJson(quoteOverflowingNumbers(text), &doc, &parseFault)) {
    if (fault) *fault = parseFault.text();
    return false;
  }

  int dropped = 0;
  if (!doc.is_object()) {
    Log::warning(std::string(kTag) + where + " holds a " + doc.type_name() +
                 " instead of an object of keys; no entry can be kept.");
    dropped = 1;
  } else {
    for (const auto& [key, v] : doc.items()) {
      std::string why;
      if (auto value = parseEntry(v, why)) {
        values_.emplace(key, *value);
      } else {
        ++dropped;
        Log::warning(std::string(kTag) + "dropped damaged entry \"" + key + "\" (" + why + ")");
      }
    }
  }
  report_.droppedEntries = dropped;
  return true;
}

void PrefsStore::warnWrongType(std::string_view key, const Value& stored, const char* wanted) const {
  // One warning per key, so a value read every frame does not flood the log. setInt() and
  // setFloat() forget the key, after which a new mismatch is reported again.
  if (typeWarned_.find(key) != typeWarned_.end()) return;
  typeWarned_.emplace(key);
  std::string held;
  if (const int32_t* i = std::get_if<int32_t>(&stored)) {
    held = "an integer (" + std::to_string(*i) + ")";
  } else {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::get<float>(stored));
    held = "a float (" + (ec == std::errc() ? std::string(buf, end) : std::string("?")) + ")";
  }
  Log::warning(std::string(kTag) + "\"" + std::string(key) + "\" holds " + held + " but is read as " +
               wanted +
               "; the reader gets its default. The stored value is kept until the game writes this key.");
}

// Never converts: a key holding the float 3 gives the default here, with a warning the first time.
// An absent key gives the default silently.
int32_t PrefsStore::getInt(std::string_view key, int32_t defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (const int32_t* v = std::get_if<int32_t>(&it->second)) return *v;
  warnWrongType(key, it->second, "an integer");
  return defaultValue;
}

float PrefsStore::getFloat(std::string_view key, float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (const float* v = std::get_if<float>(&it->second)) return *v;
  warnWrongType(key, it->second, "a float");
  return defaultValue;
}

bool PrefsStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

PrefsType PrefsStore::typeOf(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return PrefsType::None;
  return std::holds_alternative<int32_t>(it->second) ? PrefsType::Int : PrefsType::Float;
}

std::vector<std::string> PrefsStore::keys() const {
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (const auto& [k, v] : values_) out.push_back(k);
  return out;
}

void PrefsStore::setInt(std::string_view key, int32_t value) {
  if (auto w = typeWarned_.find(key); w != typeWarned_.end()) typeWarned_.erase(w);
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), value);
  } else {
    it->second = value;
  }
}

void PrefsStore::setFloat(std::string_view key, float value) {
  // JSON has no NaN or infinity; the library would write null, which parseEntry() would drop at
  // the next load. Returning before any change keeps the previous value.
  if (!std::isfinite(value)) {
    Log::warning(std::string(kTag) + "ignored a non-finite value for \"" + std::string(key) +
                 "\"; store a finite number.");
    return;
  }
  if (auto w = typeWarned_.find(key); w != typeWarned_.end()) typeWarned_.erase(w);
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), value);
  } else {
    it->second = value;
  }
}

// Encodes all values and replaces the file in one go. True also covers a store that is not
// persistent, where there is nothing to write; false means the file was not replaced.
bool PrefsStore::flush() {
  if (!isPersistent()) return true;
  if (report_.readOnly) return false;  // said once at open
  const fs::path file = filePath();

  // Said once while saves keep failing; the next success says it is over.
  auto fail = [&](const std::string& what) {
    if (!saveFailing_) {
      Log::warning(std::string(kTag) + "could not save " + file.string() + ": " + what +
                   "; the previous file is unchanged and the game goes on. Every later save tries "
                   "again (not said again until one succeeds). Check that the folder is writable "
                   "and has room, or pass --data-dir DIR.");
    }
    saveFailing_ = true;
    return false;
  };

  std::string text;
  try {
    json doc = json::object();
    for (const auto& [key, value] : values_) {
      if (const int32_t* i = std::get_if<int32_t>(&value)) {
        // The type is stored beside the number, giving {"lives": {"int": 3}}, so that it survives
        // the round trip through parseEntry().
        doc[key] = {{"int", *i}};
      } else {
        doc[key] = {{"float", shortestDouble(std::get<float>(value))}};
      }
    }
    // A key that is not UTF-8 cannot be written as is; replace the bad bytes
    // rather than lose every other setting.
    text = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  } catch (const std::exception& e) {
    return fail(std::string("encoding the settings failed (") + e.what() + ")");
  }

  // The error is not checked: if the folder is still missing, replaceFile() fails to open it and
  // that is what gets reported.
  std::error_code ec;
  fs::create_directories(dir_, ec);  // it may have been removed while running

  prefs_file::SaveOutcome saved = prefs_file::replaceFile(dir_, kFileName, text);
  if (!saved.ok) return fail(saved.step + " failed (" + errnoText(saved.err) + ")");
  if (saveFailing_) Log::info(std::string(kTag) + "saved " + file.string() + " again");
  saveFailing_ = false;
  // The new file is already in place, so this is only a warning and the save still counts as done.
  if (saved.folderSyncErr != 0) {
    Log::warning(std::string(kTag) + "saved, but syncing the folder failed (" +
                 errnoText(saved.folderSyncErr) + ")");
  }
  return true;
}

}  // namespace engine
