/*
 * Turns the text of an input script into steps and plays them into a ScriptInput one frame at a
 * time. On the way in, readScriptText enforces the size limits, parseScript cuts the text into
 * lines and parseScriptLine makes at most one step of each. A fault travels back as false plus a
 * message, and the outer layers put the line number and the file path in front of it. ScriptPlayer
 * then owns the parsed script, keeps the steps a player can make, and works out the input of a
 * frame from the frame number alone.
 */
#include "app/script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace app {

namespace {

// The player's steps. The run's own (dt, ev) and a recording's (recording,
// prefs, end) are for --record to write rather than for a player to type.
constexpr const char* kVerbs = "axis, press, hold, key, do";

// Counting '\r' as space is what lets lines ending in \r\n parse: trim drops it with the other
// trailing blanks.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The result points into the caller's text, as do the views cut from it below, so whatever a step
// keeps is copied into a std::string.
std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Cuts a `#` comment that is not inside double quotes; false on an unclosed quote.
bool stripComment(std::string_view line, std::string_view* out) {
  // A quote only flips this flag; there is no escape character. In `5 do say "a # b" # note` the
  // first # is kept and the second one cuts. The quotes themselves stay in the text.
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"')
      quoted = !quoted;
    else if (line[i] == '#' && !quoted) {
      *out = line.substr(0, i);
      return true;
    }
  }
  *out = line;
  return !quoted;
}

// Splits off the first word; `rest` is what follows, trimmed.
std::string_view nextWord(std::string_view s, std::string_view* rest) {
  // `s` is a copy of the view, so a caller may pass the same variable as input and as `rest`,
  // which the axis name loop does.
  s = trim(s);
  size_t end = 0;
  while (end < s.size() && !isSpace(s[end])) ++end;
  *rest = trim(s.substr(end));
  return s.substr(0, end);
}

bool parseFrame(std::string_view w, int* out, std::string* error) {
  // The digits are checked first because from_chars would take a minus sign as well.
  if (w.empty() || w.find_first_not_of("0123456789") != std::string_view::npos) {
    *error = "expected a frame number or range (like 30 or 45-90) first, found '" + std::string(w) + "'";
    return false;
  }
  long long v = 0;
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  // A number too long for long long arrives here as an error code and gets the same message as one
  // past the limit. The limit also makes the cast to int fit and keeps a typed frame from
  // equalling kOpenEnded.
  if (ec != std::errc() || p != w.data() + w.size() || v > kMaxScriptFrame) {
    *error =
        "frame " + std::string(w) + " is past the largest frame (" + std::to_string(kMaxScriptFrame) + ")";
    return false;
  }
  *out = static_cast<int>(v);
  return true;
}

bool parseFrames(std::string_view w, int* first, int* last, bool* isRange, std::string* error) {
  // The first dash splits the word. `1-2-3` becomes 1 and `2-3`, and the second part then fails
  // the digit check in parseFrame.
  auto dash = w.find('-');
  *isRange = dash != std::string_view::npos;
  if (!*isRange) {
    if (!parseFrame(w, first, error)) return false;
    *last = *first;
    return true;
  }
  if (dash == 0 || dash + 1 == w.size()) {
    *error = "expected a frame number or range (like 30 or 45-90) first, found '" + std::string(w) + "'";
    return false;
  }
  if (!parseFrame(w.substr(0, dash), first, error) || !parseFrame(w.substr(dash + 1), last, error))
    return false;
  // Equal ends are allowed: `45-45` is a range of one frame and still reports isRange, which
  // matters to an axis step.
  if (*last < *first) {
    *error = "range " + std::string(w) + " ends before it starts";
    return false;
  }
  return true;
}

bool parseValue(std::string_view w, float* out) {
  // from_chars refuses a leading plus, so one is taken off here. What follows may not be another
  // sign, or `+-1` would pass as -1.
  bool plus = !w.empty() && w.front() == '+';
  if (plus) w.remove_prefix(1);
  if (w.empty() || (plus && (w.front() == '+' || w.front() == '-'))) return false;
  float v = 0;
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  // from_chars also reads `inf` and `nan`, hence the finite check. The end pointer test refuses
  // trailing text such as `1x`.
  if (ec != std::errc() || p != w.data() + w.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool mentions(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

int Script::lastFrame() const {
  int last = 0;
  // An open-ended axis counts by its start: `0 axis Vertical 1` with `30 press Pick` gives 30, not
  // the kOpenEnded marker.
  for (const ScriptStep& s : steps)
    last = std::max(last, s.last == ScriptStep::kOpenEnded ? s.first : s.last);
  return last;
}

bool parseScriptLine(std::string_view raw, int lineNumber, std::optional<ScriptStep>* step,
                     std::string* error) {
  // Cleared before anything can return, so an empty `step` with a true result means a blank line,
  // and a fault leaves no old step behind.
  step->reset();
  std::string_view line;
  if (!stripComment(raw, &line)) {
    *error = "unclosed quote";
    return false;
  }
  line = trim(line);
  if (line.empty()) return true;

  ScriptStep s;
  s.line = lineNumber;
  std::string_view rest;
  std::string_view frames = nextWord(line, &rest);
  bool isRange = false;
  if (!parseFrames(frames, &s.first, &s.last, &isRange, error)) return false;

  std::string_view args;
  std::string verb(nextWord(rest, &args));
  if (verb.empty()) {
    *error = std::string("expected a step after the frame (") + kVerbs + ")";
    return false;
  }

  if (verb == "do") {
    if (isRange) {
      *error = "do takes one frame, not a range";
      return false;
    }
    if (args.empty()) {
      *error = "do needs a console command, like: 120 do aim Vase_03";
      return false;
    }
    s.kind = ScriptStep::Kind::Do;
    s.command = std::string(args);
    *step = std::move(s);
    return true;
  }

  if (verb == "dt" || verb == "ev" || verb == "recording" || verb == "prefs" || verb == "end") {
    if (isRange) {
      *error = verb + " takes one frame, not a range";
      return false;
    }
    if (verb == "end") {
      if (!args.empty()) {
        *error = "end takes nothing after it, found '" + std::string(args) + "'";
        return false;
      }
      s.kind = ScriptStep::Kind::End;
    } else if (args.empty()) {
      *error = verb + (verb == "dt"   ? " needs seconds, like: 1 dt 0.0166667"
                       : verb == "ev" ? " needs a window event, like: 40 ev keydown Space"
                                      : " needs its fields (--record writes them)");
      return false;
    } else if (verb == "dt") {
      // `args` is all the rest of the line, so a second word after the number fails in parseValue
      // too.
      if (!parseValue(args, &s.value) || !(s.value > 0) || s.value > 1) {
        *error = "dt wants seconds in (0, 1], found '" + std::string(args) + "'";
        return false;
      }
      s.kind = ScriptStep::Kind::FrameTime;
    } else {
      s.kind = verb == "ev"          ? ScriptStep::Kind::Event
               : verb == "recording" ? ScriptStep::Kind::Header
                                     : ScriptStep::Kind::Prefs;
      // The words are stored unread; for `ev` a bad one comes to light only when
      // Session::takeRunSteps parses it, and reports it by the step's line.
      s.command = std::string(args);
    }
    *step = std::move(s);
    return true;
  }

  std::string_view after;
  std::string name(nextWord(args, &after));
  if (verb == "axis") {
    // The value is the last word; the name is everything before it ("Mouse X").
    std::string_view body = trim(args);
    // For `0 axis Mouse X 0.5` the cut falls before 0.5, leaving `Mouse X` as the name. With no
    // blank at all, either the name or the value is absent.
    size_t cut = body.find_last_of(" \t");
    if (body.empty() || cut == std::string_view::npos) {
      *error = "axis needs a name and a value, like: 0 axis Vertical 1";
      return false;
    }
    std::string_view value = body.substr(cut + 1);
    if (!parseValue(value, &s.value)) {
      *error = "axis value '" + std::string(value) + "' is not a number";
      return false;
    }
    // Runs of spaces inside the name count as one.
    name.clear();
    for (std::string_view w, r = trim(body.substr(0, cut)); !(w = nextWord(r, &r)).empty();)
      name += (name.empty() ? "" : " ") + std::string(w);
    s.kind = ScriptStep::Kind::Axis;
    // kOpenEnded lies above every frame a script may name, so the player's plain range test covers
    // a held axis without a special case.
    if (!isRange) s.last = ScriptStep::kOpenEnded;
  } else if (verb == "press" || verb == "hold" || verb == "key") {
    if (name.empty()) {
      *error = verb + " needs a name, like: 30 " + verb + (verb == "key" ? " LeftShift" : " Pick");
      return false;
    }
    if (!after.empty()) {
      *error = verb + " takes one name, found extra '" + std::string(after) + "'";
      return false;
    }
    if (verb == "press" && isRange) {
      *error = "press takes one frame; use hold for a range";
      return false;
    }
    s.kind = verb == "key"    ? ScriptStep::Kind::Key
             : verb == "hold" ? ScriptStep::Kind::Hold
                              : ScriptStep::Kind::Press;
  } else {
    *error = "unknown step '" + verb + "' (" + kVerbs + ")";
    return false;
  }
  s.name = std::move(name);
  *step = std::move(s);
  return true;
}

// An axis with first and last both 5 is written `5-5`, since a bare `5` would parse back as held
// on. For a hold the two forms mean the same, so the short one is used.
std::string formatScriptStep(const ScriptStep& s) {
  using K = ScriptStep::Kind;
  // An axis of one frame holds on; one over a range, even a range of one frame, lets go after it.
  const bool range = s.kind == K::Axis ? s.last != ScriptStep::kOpenEnded : s.last != s.first;
  std::string out = std::to_string(s.first) + (range ? "-" + std::to_string(s.last) : "");
  switch (s.kind) {
    case K::Axis: {
      char buf[32];
      // Without a precision, to_chars gives the shortest text that reads back as the same float,
      // so the value survives the round trip.
      auto [p, ec] = std::to_chars(buf, buf + sizeof buf, s.value);
      return out + " axis " + s.name + " " + (ec == std::errc() ? std::string(buf, p) : "0");
    }
    case K::Press:
      return out + " press " + s.name;
    case K::Hold:
      return out + " hold " + s.name;
    case K::Key:
      return out + " key " + s.name;
    case K::Do:
      return out + " do " + s.command;
    default:
      // Such a line does not parse back: once the comment is cut, nothing follows the frame.
      return out + " # not a player's step";
  }
}

bool parseScript(std::string_view text, Script* script, std::string* error) {
  script->steps.clear();
  int lineNumber = 0;
  // The lineNumber test lets an empty text through once, as one blank line. A final newline adds
  // no extra line.
  while (!text.empty() || lineNumber == 0) {
    ++lineNumber;
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // The npos case must be handled apart: npos + 1 wraps to 0 and the same text would be parsed
    // forever.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    std::optional<ScriptStep> step;
    std::string why;
    // loadScriptFile cuts the first five characters, `line `, off this message, so the prefix has
    // to change in both places together.
    if (!parseScriptLine(line, lineNumber, &step, &why)) {
      *error = "line " + std::to_string(lineNumber) + ": " + why;
      script->steps.clear();
      return false;
    }
    if (step) script->steps.push_back(std::move(*step));
  }
  return true;
}

bool readScriptText(const std::string& path, std::string* text, std::string* error) {
  text->clear();
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    *error = "cannot read script '" + path + "': it is a folder, not a file";
    return false;
  }
  // stdio rather than a stream: a read error is told apart from the end.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = "cannot read script '" + path + "': " + std::strerror(errno);
    return false;
  }
  // A device or a pipe has no size to check first: the limits hold while reading,
  // so /dev/zero or an endless pipe stops at the first line or byte past them.
  auto refuse = [&](size_t line, const std::string& why) {
    *error = path + ":" + std::to_string(line) + ": " + why;
    text->clear();
    std::fclose(f);
    return false;
  };
  size_t line = 1;
  size_t lineBytes = 0;
  char chunk[64 * 1024];
  for (;;) {
    size_t n = std::fread(chunk, 1, sizeof chunk, f);
    for (size_t i = 0; i < n; ++i) {
      // Tested only when a byte arrives, so a file with exactly the limit of lines, the last
      // ending in a newline, still passes.
      if (line > kMaxScriptLines)
        return refuse(line, "the script is longer than " + std::to_string(kMaxScriptLines) +
                                " lines (the limit of a script)");
      if (chunk[i] == '\n') {
        lineBytes = 0;
        ++line;
      } else if (++lineBytes > kMaxScriptLineBytes) {
        return refuse(line, "the line is longer than " + std::to_string(kMaxScriptLineBytes) +
                                " bytes (the limit of a script line)");
      }
    }
    // Checked before the append, so the text itself does not grow past the limit.
    if (text->size() + n > kMaxScriptBytes)
      return refuse(line, "the script is larger than " + std::to_string(kMaxScriptBytes >> 20) +
                              " MiB (the limit of a script)");
    text->append(chunk, n);
    // fread comes back short only at the end or on an error; ferror below tells which.
    if (n < sizeof chunk) break;
  }
  if (std::ferror(f)) {
    // Saved first, because fclose may change errno.
    const int why = errno;
    text->clear();
    std::fclose(f);
    *error = "cannot read script '" + path + "': " + std::strerror(why);
    return false;
  }
  std::fclose(f);
  return true;
}

bool loadScriptFile(const std::string& path, Script* script, std::string* error) {
  std::string text;
  // A failed read leaves `script` as it was, while a failed parse empties it.
  if (!readScriptText(path, &text, error)) return false;
  std::string why;
  if (!parseScript(text, script, &why)) {
    // "line 12: ..." becomes "FILE:12: ...", the form editors jump to.
    *error = path + ":" + why.substr(5);
    return false;
  }
  return true;
}

ScriptPlayer::ScriptPlayer(Script script, ScriptInput* input, CommandRunner runCommand)
    : script_(std::move(script)), input_(input), run_(std::move(runCommand)) {
  using K = ScriptStep::Kind;
  // Frame times, window events and a recording's own lines are the run's to apply, not the player's.
  std::erase_if(script_.steps, [](const ScriptStep& s) {
    return s.kind != K::Axis && s.kind != K::Press && s.kind != K::Hold && s.kind != K::Key &&
           s.kind != K::Do;
  });
  for (const ScriptStep& s : script_.steps) {
    // Press and hold share one list, so a button used by both is set once a frame from all its
    // steps.
    auto* list = s.kind == K::Axis  ? &axes_
                 : s.kind == K::Key ? &keys_
                 : s.kind == K::Do  ? nullptr
                                    : &buttons_;
    if (list && !mentions(*list, s.name)) list->push_back(s.name);
  }
}

// Inputs depend only on the frame given, but a command runs when its frame matches exactly:
// skipping a frame loses its commands and applying it twice repeats them. Commands run after the
// inputs are set, and still run when there is no input sink.
void ScriptPlayer::applyFrame(int frame) {
  auto covers = [frame](const ScriptStep& s) { return s.first <= frame && frame <= s.last; };
  if (input_) {
    for (const std::string& axis : axes_) {
      // On equal starts the later line wins. With `0 axis Vertical 1` and `10-20 axis Vertical
      // -1`, frame 15 gives -1 and frame 21 goes back to 1. Where no step covers the frame the
      // axis is set to 0.
      const ScriptStep* best = nullptr;
      for (const ScriptStep& s : script_.steps)
        if (s.kind == ScriptStep::Kind::Axis && s.name == axis && covers(s) &&
            (!best || s.first >= best->first))
          best = &s;
      input_->setAxis(axis, best ? best->value : 0.0f);
    }
    for (const std::string& b : buttons_) {
      // Overlapping steps merge: the button goes up only in a frame that none of them covers.
      bool down = std::any_of(script_.steps.begin(), script_.steps.end(), [&](const ScriptStep& s) {
        return (s.kind == ScriptStep::Kind::Press || s.kind == ScriptStep::Kind::Hold) && s.name == b &&
               covers(s);
      });
      input_->setButton(b, down);
    }
    for (const std::string& k : keys_) {
      bool down = std::any_of(script_.steps.begin(), script_.steps.end(), [&](const ScriptStep& s) {
        return s.kind == ScriptStep::Kind::Key && s.name == k && covers(s);
      });
      input_->setKey(k, down);
    }
  }
  if (run_)
    for (const ScriptStep& s : script_.steps)
      if (s.kind == ScriptStep::Kind::Do && s.first == frame) run_(s.command);
}

}  // namespace app
