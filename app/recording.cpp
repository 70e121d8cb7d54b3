/*
 * Turns a run's header, steps and window events into recording lines, and checks such lines before
 * a replay. For writing, a Recorder is opened, given the header and fed steps and events;
 * frameTime releases the events held for a frame, and end comes before close. For reading,
 * readRecording takes a parsed script, decodes its header and joins the settings pieces into one
 * byte string, which prepareReplayStore then puts into a settings folder. formatRecordingHeader
 * and parseHeader must agree on field names and encoding, since one reads what the other writes.
 */
#include "app/recording.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "app/command_line.h"
#include "app/event_text.h"
#include "engine/prefs/prefs_store.h"
#include "engine/ui/canvas.h"

namespace app {
namespace fs = std::filesystem;

namespace {

// Below the script's line limit with room for the frame and the verb.
constexpr size_t kPrefsPiece = 3000;

// parseHeader uses this one list both to reject unknown names and to demand missing ones, so a
// field added to formatRecordingHeader must be added here too, and recordings without it are then
// refused.
const char* const kFields[] = {"version",   "seed",     "scene",   "window", "uiScale",
                               "frameTime", "headless", "console", "prefs"};

std::string at(const std::string& file, int line) { return file + ":" + std::to_string(line) + ": "; }

// The number must fill the word: from_chars stops at the first foreign character, so '12x' leaves
// p short of the end and fails. *out is untouched on failure.
template <class I>
bool whole(std::string_view w, I* out) {
  I v{};
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (ec != std::errc() || p != w.data() + w.size() || w.empty()) return false;
  *out = v;
  return true;
}

// from_chars also reads 'inf' and 'nan' as floats, so the finite check is what turns them away.
bool real(std::string_view w, float* out) {
  float v = 0;
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (ec != std::errc() || p != w.data() + w.size() || w.empty() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool flag(std::string_view w, bool* out) {
  if (w != "0" && w != "1") return false;
  *out = w == "1";
  return true;
}

// The header's words; `why` names the first fault.
bool parseHeader(std::string_view text, RecordingHeader* h, size_t* prefsBytes, bool* hasPrefs,
                 std::string* why) {
  std::map<std::string, std::string> fields;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
    if (j == i) break;
    std::string_view word = text.substr(i, j - i);
    i = j;
    size_t eq = word.find('=');
    if (eq == std::string_view::npos || eq == 0) {
      *why = "the header word '" + std::string(word) + "' is not NAME=VALUE";
      return false;
    }
    std::string name(word.substr(0, eq));
    if (std::find(std::begin(kFields), std::end(kFields), name) == std::end(kFields)) {
      *why = "the header has an unknown field '" + name + "'";
      return false;
    }
    // emplace refuses a name already present, which is how a duplicate is caught instead of one
    // value silently winning.
    if (!fields.emplace(name, std::string(word.substr(eq + 1))).second) {
      *why = "the header names '" + name + "' twice";
      return false;
    }
  }
  // Unknown and repeated names are already refused, so passing this loop means each field is
  // present exactly once and the fields[...] lookups below never insert an empty entry.
  for (const char* f : kFields)
    if (!fields.count(f)) {
      *why = std::string("the header lacks its '") + f + "' field";
      return false;
    }
  auto bad = [why](const char* f, const std::string& v) {
    *why = std::string("the header's ") + f + " '" + v + "' is damaged";
    return false;
  };
  if (!percentDecode(fields["version"], &h->version) || h->version.empty())
    return bad("version", fields["version"]);
  if (!whole(fields["seed"], &h->seed)) return bad("seed", fields["seed"]);
  if (!percentDecode(fields["scene"], &h->scene) || h->scene.empty()) return bad("scene", fields["scene"]);
  const std::string& window = fields["window"];
  // '1280x720' splits at index 4 into '1280' and '720'; a second 'x' would land in the height and
  // make whole() fail.
  const size_t x = window.find('x');
  if (x == std::string::npos || !whole(std::string_view(window).substr(0, x), &h->width) ||
      !whole(std::string_view(window).substr(x + 1), &h->height) || h->width <= 0 || h->height <= 0 ||
      h->width > 65536 || h->height > 65536)
    return bad("window", window);
  if (!real(fields["uiScale"], &h->uiScale) || !(h->uiScale > 0)) return bad("uiScale", fields["uiScale"]);
  if (!real(fields["frameTime"], &h->frameTime) || !(h->frameTime > 0) || h->frameTime > 1)
    return bad("frameTime", fields["frameTime"]);
  if (!flag(fields["headless"], &h->headless)) return bad("headless", fields["headless"]);
  if (!flag(fields["console"], &h->console)) return bad("console", fields["console"]);
  *hasPrefs = fields["prefs"] != "none";
  // 'none' and '0' differ: none means there was no settings file, while 0 is an empty file with no
  // prefs lines to follow.
  if (*hasPrefs && !whole(fields["prefs"], prefsBytes)) return bad("prefs", fields["prefs"]);
  return true;
}

}  // namespace

float currentUiScale() { return engine::Canvas::userScale(); }

std::string formatRecordingHeader(const RecordingHeader& h) {
  // The prefs field counts the raw bytes before percent encoding, because readRecording compares
  // it with the length after decoding.
  std::string out = "0 recording version=" + percentEncode(h.version) + " seed=" + std::to_string(h.seed) +
                    " scene=" + percentEncode(h.scene) + " window=" + std::to_string(h.width) + "x" +
                    std::to_string(h.height) + " uiScale=" + floatText(h.uiScale) +
                    " frameTime=" + floatText(h.frameTime) + " headless=" + (h.headless ? "1" : "0") +
                    " console=" + (h.console ? "1" : "0") +
                    " prefs=" + (h.prefs ? std::to_string(h.prefs->size()) : std::string("none")) + "\n";
  if (!h.prefs) return out;
  const std::string encoded = percentEncode(*h.prefs);
  for (size_t i = 0; i < encoded.size();) {
    size_t n = std::min(kPrefsPiece, encoded.size() - i);
    // Never cut a %XX in two.
    if (i + n < encoded.size()) {
      // With 3000 characters to take, a '%' in the last place shortens the piece to 2999 and one
      // in the place before it to 2998, so the next piece begins with the whole escape. This
      // matters because readRecording decodes each piece by itself.
      if (encoded[i + n - 1] == '%')
        n -= 1;
      else if (n >= 2 && encoded[i + n - 2] == '%')
        n -= 2;
    }
    out += "0 prefs " + encoded.substr(i, n) + "\n";
    i += n;
  }
  return out;
}

bool readRecording(const Script& script, const std::string& file, Recording* out, std::string* error) {
  using K = ScriptStep::Kind;
  *out = Recording();
  if (script.steps.empty() || script.steps.front().kind != K::Header) {
    const int line = script.steps.empty() ? 1 : script.steps.front().line;
    *error = at(file, line) +
             "not a recording: it must start with the header that --record writes (0 recording version=...)";
    return false;
  }
  const ScriptStep& head = script.steps.front();
  std::string why;
  size_t prefsBytes = 0;
  bool hasPrefs = false;
  // A header on another frame is never parsed, which leaves why empty and picks the frame message
  // below.
  if (head.first != 0 || !parseHeader(head.command, &out->header, &prefsBytes, &hasPrefs, &why)) {
    *error = at(file, head.line) + (why.empty() ? "the header belongs to frame 0" : why);
    return false;
  }
  if (out->header.version != versionString()) {
    *error = at(file, head.line) + "recorded by version " + out->header.version + ", and this is version " +
             versionString() + ": a recording replays only on the version that made it";
    return false;
  }
  if (!(out->header.uiScale >= engine::Canvas::kMinUserScale &&
        out->header.uiScale <= engine::Canvas::kMaxUserScale)) {
    *error = at(file, head.line) + "recorded at a UI scale of " + floatText(out->header.uiScale) +
             ", and this build lays the UI out at " + floatText(engine::Canvas::kMinUserScale) + " to " +
             floatText(engine::Canvas::kMaxUserScale);
    return false;
  }
  // A pass of its own finds the end first, so the loop below can judge steps that stand before the
  // end line in the file as well as after it.
  for (const ScriptStep& s : script.steps) {
    if (s.kind != K::End) continue;
    if (out->endFrame) {
      *error = at(file, s.line) + "a second end";
      return false;
    }
    out->endFrame = s.first;
  }
  std::string prefs;
  int lastPrefsLine = head.line;
  for (size_t i = 1; i < script.steps.size(); ++i) {
    const ScriptStep& s = script.steps[i];
    if (s.kind == K::Header) {
      *error = at(file, s.line) + "a second recording header (the first is on line " +
               std::to_string(head.line) + ")";
      return false;
    }
    // The window's last events (given with its close) come after the last frame.
    const bool closing = s.kind == K::Event && out->endFrame && s.first == *out->endFrame + 1;
    // With an end at frame 845, an event at 846 passes as one given with the close, while any
    // other step at 846, or an event at 847, is refused.
    if (out->endFrame && s.first > *out->endFrame && !closing) {
      *error = at(file, s.line) + "a step after the end of the recording (frame " +
               std::to_string(*out->endFrame) + ")";
      return false;
    }
    if (s.kind == K::Prefs) {
      std::string piece;
      if (!hasPrefs || s.first != 0 || !percentDecode(s.command, &piece)) {
        *error = at(file, s.line) +
                 (hasPrefs ? s.first != 0 ? "the settings belong to frame 0" : "the settings piece is damaged"
                           : "settings in a recording that started without them");
        return false;
      }
      // Pieces are joined in file order, and lastPrefsLine follows them so that a length fault
      // points at the last one.
      prefs += piece;
      lastPrefsLine = s.line;
    }
  }
  if (hasPrefs && prefs.size() != prefsBytes) {
    *error = at(file, lastPrefsLine) + "the settings file is cut short: the header says " +
             std::to_string(prefsBytes) + " bytes and the prefs lines hold " + std::to_string(prefs.size());
    return false;
  }
  if (hasPrefs) out->header.prefs = std::move(prefs);
  return true;
}

bool refuseRecordingSteps(const Script& script, const std::string& file, std::string* error) {
  for (const ScriptStep& s : script.steps) {
    using K = ScriptStep::Kind;
    if (s.kind == K::Header || s.kind == K::Prefs || s.kind == K::End) {
      *error = at(file, s.line) + "a recording's own line: play a recording with --replay " + file;
      return false;
    }
  }
  return true;
}

// The result of close is dropped here, so a caller that wants to hear of a write failure must call
// close itself first.
Recorder::~Recorder() { close(); }

bool Recorder::open(const std::string& path, std::string* error) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    *error = "cannot write the recording '" + path + "': " + std::strerror(errno);
    return false;
  }
  path_ = path;
  return true;
}

// The first short write sets failed_, and later text is dropped so that nothing follows the gap;
// close reports it.
void Recorder::line(const std::string& text) {
  if (!file_ || failed_) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
}

void Recorder::header(const RecordingHeader& h) {
  line("# nappy-havoc recording: replay it with nappy-havoc --replay FILE\n");
  line(formatRecordingHeader(h));
}

void Recorder::step(const ScriptStep& s) { line(formatScriptStep(s) + "\n"); }

// Events that formatWindowEvent gives no words for are left out; the rest wait in pending_ until
// frameTime or end writes them.
void Recorder::event(int frame, const engine::WindowEvent& e) {
  std::string words = formatWindowEvent(e);
  if (!words.empty()) pending_ += std::to_string(frame) + " ev " + words + "\n";
}

// Times of 0.016, 0.016 and 0.02 on frames 1 to 3 give dt lines for 1 and 3 only; lastDt_ starts
// empty, which forces the first. The held events follow the dt line, and the flush then hands both
// to the system.
void Recorder::frameTime(int frame, float seconds) {
  if (!lastDt_ || *lastDt_ != seconds) line(std::to_string(frame) + " dt " + floatText(seconds) + "\n");
  lastDt_ = seconds;
  line(pending_);
  pending_.clear();
  if (file_ && !failed_ && std::fflush(file_) != 0) failed_ = true;
}

void Recorder::end(int frame) {
  // What the window gave with its close reached the game, though no frame ran after it.
  line(pending_);
  pending_.clear();
  line(std::to_string(frame) + " end\n");
}

// fclose writes out what is still buffered, so its failure counts as a write failure too. A second
// call finds file_ null and repeats the same answer.
bool Recorder::close() {
  if (!file_) return !failed_;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

std::optional<std::string> readSettingsFile(const std::string& dataDir) {
  const fs::path dir = dataDir.empty() ? engine::PrefsStore::defaultDirectory() : fs::path(dataDir);
  if (dir.empty()) return std::nullopt;
  std::error_code ec;
  const fs::path file = dir / engine::PrefsStore::kFileName;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  // read reports failure on the last, partly filled chunk, so gcount keeps the loop going for it:
  // 20000 bytes come as 16384 and then 3616.
  char chunk[16 * 1024];
  // Past the store's own limit the file is not read as settings anyway.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<size_t>(in.gcount()));
    if (text.size() > engine::PrefsStore::kMaxFileBytes) break;
  }
  return text;
}

bool prepareReplayStore(const RecordingHeader& h, const std::string& dataDir, std::string* useDir,
                        std::string* made, std::string* error) {
  std::error_code ec;
  // made stays empty unless this call creates a folder, so the caller can tell a folder to remove
  // from one the user named.
  made->clear();
  if (dataDir.empty()) {
    std::string pattern = (fs::temp_directory_path(ec) / "nappy-havoc-replay-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer ending in a null byte.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) {
      *error =
          "cannot make a settings folder for the replay under '" + pattern + "': " + std::strerror(errno);
      return false;
    }
    *useDir = *made = buf.data();
  } else {
    const fs::path file = fs::path(dataDir) / engine::PrefsStore::kFileName;
    // This is checked before anything is created or written, so a refusal leaves the folder as it
    // was.
    if (fs::exists(file, ec)) {
      *error = "option '--data-dir' already holds a settings store ('" + file.string() +
               "'): a replay starts from the recorded one and never overwrites a store; name an empty "
               "or new folder, or leave --data-dir out (the replay then uses a folder of its own)";
      return false;
    }
    fs::create_directories(dataDir, ec);
    if (ec) {
      *error = "cannot make the folder '" + dataDir + "' of --data-dir: " + ec.message();
      return false;
    }
    *useDir = dataDir;
  }
  if (!h.prefs) return true;
  std::ofstream out(fs::path(*useDir) / engine::PrefsStore::kFileName, std::ios::binary | std::ios::trunc);
  out.write(h.prefs->data(), static_cast<std::streamsize>(h.prefs->size()));
  // Closing before the test makes a failed final flush show in the stream's state.
  out.close();
  if (!out) {
    *error = "cannot write the recorded settings into '" + *useDir + "'";
    return false;
  }
  return true;
}

}  // namespace app
