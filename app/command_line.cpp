/*
 * Turns the words of the command line into an Options value and checks that they make sense
 * together. Two lookup tables drive the parse, one for plain flags and one for options with a
 * value; once the words are read, the combinations are checked, and some options switch others on.
 * A fault travels as text, with an empty string meaning good. The path checks are a separate step
 * that expects already parsed options and looks at the file system without changing it. The frame
 * limit is worked out from the parsed options as well.
 */
#include "app/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <utility>

#include "engine/platform/application.h"

namespace app {

namespace {

// Accepts the text only if from_chars consumes all of it, so "0.5s" and " 0.5" are refused.
// from_chars also reads "inf" and "nan", which the isfinite test turns away; without it a NaN
// would slip through the callers' range comparisons. `*out` is written only on success.
bool parseDouble(const std::string& s, double* out) {
  if (s.empty()) return false;
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// The type of `out` sets the range: a value that does not fit T is an error, not a wrapped number.
// For an unsigned T from_chars accepts no minus sign, which is why the --seed parser needs no test
// for negatives. `*out` stays untouched on failure.
template <class T>
bool parseInteger(const std::string& s, T* out) {
  if (s.empty()) return false;
  T v{};
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return false;
  *out = v;
  return true;
}

// Each option that takes a value: returns the fault, or "" when the value is good.
using ValueParser = std::function<std::string(const std::string& value, Options& o)>;

// A parser returns its fault as the tail of a sentence, because parseCommandLine puts the option's
// name in front: "option '--frames' " followed by "expects a whole number...". It writes to the
// options only after its checks have passed.
const std::map<std::string, ValueParser>& valueOptions() {
  static const std::map<std::string, ValueParser> table = {
      {"--frame-time",
       [](const std::string& v, Options& o) -> std::string {
         double d = 0;
         if (!parseDouble(v, &d) || d <= 0 || d > 1)
           return "expects seconds per frame in (0, 1], got '" + v + "'";
         o.frameTime = static_cast<float>(d);
         // The default frame time is a valid value too, so this flag is what tells an explicit
         // --frame-time from none; the --replay check relies on it.
         o.frameTimeGiven = true;
         return "";
       }},
      {"--frames",
       [](const std::string& v, Options& o) -> std::string {
         int64_t n = 0;
         // Zero is accepted and gives a limit of no frames, which differs from leaving the option
         // out, where `frames` stays unset.
         if (!parseInteger(v, &n) || n < 0) return "expects a whole number of frames >= 0, got '" + v + "'";
         o.frames = n;
         return "";
       }},
      {"--seconds",
       [](const std::string& v, Options& o) -> std::string {
         double d = 0;
         if (!parseDouble(v, &d) || d < 0 || d > 1e7) return "expects seconds >= 0, got '" + v + "'";
         o.seconds = d;
         return "";
       }},
      {"--seed",
       [](const std::string& v, Options& o) -> std::string {
         uint64_t n = 0;
         if (!parseInteger(v, &n)) return "expects a whole number >= 0, got '" + v + "'";
         o.seed = n;
         return "";
       }},
      {"--data-dir",
       [](const std::string& v, Options& o) -> std::string {
         o.dataDir = v;
         return "";
       }},
      {"--scene",
       [](const std::string& v, Options& o) -> std::string {
         o.scene = v;
         return "";
       }},
      {"--script",
       [](const std::string& v, Options& o) -> std::string {
         o.scriptFile = v;
         return "";
       }},
      {"--trace",
       [](const std::string& v, Options& o) -> std::string {
         o.traceFile = v;
         return "";
       }},
      {"--record",
       [](const std::string& v, Options& o) -> std::string {
         o.recordFile = v;
         return "";
       }},
      {"--replay",
       [](const std::string& v, Options& o) -> std::string {
         o.replayFile = v;
         // No option switches this off again, so a replay is headless wherever --replay stands on
         // the line.
         o.headless = true;
         return "";
       }},
      {"--assets",
       [](const std::string& v, Options& o) -> std::string {
         o.assetsDir = v;
         return "";
       }},
      {"--autoplay-levels",
       [](const std::string& v, Options& o) -> std::string {
         int n = 0;
         if (!parseInteger(v, &n) || n < 1) return "expects a number of levels >= 1, got '" + v + "'";
         o.autoplayLevels = n;
         return "";
       }},
      {"--screenshot",
       [](const std::string& v, Options& o) -> std::string {
         auto at = v.rfind('@');
         if (at == std::string::npos || at == 0)
           return "expects FILE@FRAME (a PNG path, '@', a frame number), got '" + v + "'";
         int frame = 0;
         // Frame 0 is before anything is drawn: its picture would be empty.
         if (!parseInteger(v.substr(at + 1), &frame) || frame < 1)
           return "expects a frame number >= 1 after '@' (1 is the first drawn frame), got '" +
                  v.substr(at + 1) + "'";
         // Appended, not assigned: repeating --screenshot asks for several pictures, while
         // repeating another value option overwrites the earlier value.
         o.screenshots.push_back(ScreenshotRequest{v.substr(0, at), frame});
         return "";
       }},
  };
  return table;
}

// Maps each flag to the member it sets, so a new flag needs only a row here and no branch in the
// parser. Two spellings can share one member, as -h and --help do. The table is a single static
// object, so iterators from separate calls can be compared.
const std::map<std::string, bool Options::*>& flagOptions() {
  static const std::map<std::string, bool Options::*> table = {
      {"--headless", &Options::headless},  {"--validate", &Options::validate},
      {"--console", &Options::console},    {"--summary", &Options::summary},
      {"--help", &Options::help},          {"-h", &Options::help},
      {"--version", &Options::version},    {"--report-start", &Options::reportStart},
      {"--debug-log", &Options::debugLog}, {"--autoplay", &Options::autoplay},
  };
  return table;
}

}  // namespace

// Stops at the first faulty word. The options then hold whatever was read before it, so callers
// must test ok() before using them.
ParseResult parseCommandLine(const std::vector<std::string>& args) {
  ParseResult r;
  // --validate only reads the asset files: a run option beside it would be
  // silently ignored, so it is refused instead.
  std::string firstRunOption;
  // Remembers the first option that only matters to a run, for the message of the --validate
  // check. It has to wait until the loop ends, as --validate may come after the option it
  // conflicts with.
  auto noteRunOption = [&](const std::string& name) {
    if (firstRunOption.empty() && name != "--validate" && name != "--assets" && name != "--help" &&
        name != "-h" && name != "--version")
      firstRunOption = name;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool inlineValue = false;
    if (arg.rfind("--", 0) == 0) {
      // Splits at the first '=', so a value may hold more of them: "--trace=a=b" gives the option
      // "--trace" and the value "a=b". Only words that start with two dashes are split.
      if (auto eq = arg.find('='); eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        inlineValue = true;
      }
    }
    if (auto f = flagOptions().find(arg); f != flagOptions().end()) {
      if (inlineValue) {
        r.error = "option '" + arg + "' takes no value";
        return r;
      }
      r.options.*(f->second) = true;
      noteRunOption(arg);
      continue;
    }
    auto v = valueOptions().find(arg);
    if (v == valueOptions().end()) {
      r.error = arg.rfind("-", 0) == 0
                    ? "unknown option '" + arg + "' (see --help)"
                    : "unexpected argument '" + arg + "' (options start with --; see --help)";
      return r;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        r.error = "option '" + arg + "' needs a value";
        return r;
      }
      // The next word is taken as it stands, even if it begins with a dash, and the increment
      // keeps the loop from reading it again as an option. So "--frames -5" reaches the parser and
      // gets its range message.
      value = args[++i];
    }
    // Covers both "--trace=" and an empty separate word. Options uses an empty string for "not
    // given", so an empty value let through here would look as if the option had never been typed.
    if (value.empty()) {
      r.error = "option '" + arg + "' needs a non-empty value";
      return r;
    }
    if (std::string fault = v->second(value, r.options); !fault.empty()) {
      r.error = "option '" + arg + "' " + fault;
      return r;
    }
    noteRunOption(arg);
  }
  // Help and version are exempt, so "--validate --frames 5 --help" passes while "--validate
  // --frames 5" is refused with --frames named.
  if (r.options.validate && !firstRunOption.empty() && !r.options.help && !r.options.version) {
    r.error = "option '" + firstRunOption +
              "' has no effect with --validate, which only checks the files under --assets and exits";
    return r;
  }
  if (!r.options.replayFile.empty() && !r.options.validate) {
    // The recording says these; a second say would be ignored or would break the replay.
    const std::pair<bool, const char*> clash[] = {
        {!r.options.scriptFile.empty(), "--script"},     {!r.options.recordFile.empty(), "--record"},
        {r.options.seed.has_value(), "--seed"},          {!r.options.scene.empty(), "--scene"},
        {r.options.frameTimeGiven, "--frame-time"},      {r.options.console, "--console"},
        {!r.options.screenshots.empty(), "--screenshot"}};
    // The order of the array decides which option is named when several clash; the first one given
    // ends the check.
    for (const auto& [given, name] : clash)
      if (given) {
        r.error = std::string("option '") + name +
                  "' cannot go with --replay: the recording gives the seed, the start scene, the frame "
                  "times and the input, and a replay runs headless";
        return r;
      }
  }
  // From here on a fault does not return at once, so when several of these checks fail, the
  // message of the last one is what the caller sees.
  if (r.options.autoplayLevels && !r.options.autoplay)
    r.error = "option '--autoplay-levels' needs --autoplay (the bot is what stops after N levels)";
  // Must come before the --console check: it sets headless, and that is how --autoplay together
  // with --console gets refused.
  if (r.options.autoplay) {
    // The bot plays without a window, as the tests and the documented run do.
    r.options.headless = true;
    if (!r.options.scriptFile.empty())
      r.error = "option '--autoplay' gives all the input; it cannot be joined by --script";
    // The bot's input goes round the window's events a recording holds.
    if (!r.options.recordFile.empty())
      r.error = "option '--autoplay' cannot be joined by --record: the bot's input is not a player's events";
    if (!r.options.replayFile.empty())
      r.error = "option '--autoplay' cannot be joined by --replay: the recording gives all the input";
  }
  // Tests the final value of headless, whether it was typed or switched on by another option.
  if (r.options.console && r.options.headless)
    r.error =
        "option '--console' needs a window (the back-quote key opens it); a headless run takes console "
        "commands from the `do` lines of a --script";
  return r;
}

namespace {

// Why `file` cannot be written without creating folders; "" when it can.
// Nothing is created or truncated here: the run opens the file when it writes.
std::string cannotWrite(const std::string& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path path(file);
  // The error-code form does not throw, and it follows symbolic links, so a link to a folder is
  // treated as a folder.
  const fs::file_status status = fs::status(path, ec);
  if (fs::is_directory(status)) return "it is a folder, not a file";
  // For an existing file its own write permission decides, and the folder is not looked at.
  if (fs::exists(status)) return ::access(file.c_str(), W_OK) == 0 ? "" : std::strerror(errno);
  // A bare name such as "out.txt" has an empty parent path, which stands for the working folder
  // and is replaced by "." so that it can be tested.
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  if (!fs::is_directory(folder, ec)) return "the folder '" + folder.string() + "' does not exist";
  // Creating a new file needs write permission on the folder that will hold it. The answer holds
  // only for this moment; opening the file later can still fail.
  if (::access(folder.c_str(), W_OK) != 0)
    return "the folder '" + folder.string() + "' is not writable (" + std::strerror(errno) + ")";
  return "";
}

}  // namespace

// Takes the paths in a fixed order and returns the first fault as a complete message, unlike
// cannotWrite, which gives only the reason. Options left empty are skipped.
std::string checkFileOptions(const Options& o) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!o.traceFile.empty())
    if (std::string why = cannotWrite(o.traceFile); !why.empty())
      return "cannot open trace file '" + o.traceFile + "' for writing: " + why;
  for (const ScreenshotRequest& r : o.screenshots)
    if (std::string why = cannotWrite(r.file); !why.empty())
      return "option '--screenshot' cannot write '" + r.file + "': " + why;
  // A folder that does not exist yet is made by the store; a read-only one is
  // the store's to report (it keeps the settings for the run and says so).
  if (!o.dataDir.empty() && fs::exists(o.dataDir, ec) && !fs::is_directory(o.dataDir, ec))
    return "option '--data-dir' names a file, not a folder: '" + o.dataDir + "'";
  // Only a folder is refused at this point; a script that does not exist passes and is left to the
  // code that opens it.
  if (!o.scriptFile.empty() && fs::is_directory(o.scriptFile, ec))
    return "cannot read script '" + o.scriptFile + "': it is a folder, not a file";
  if (!o.recordFile.empty())
    if (std::string why = cannotWrite(o.recordFile); !why.empty())
      return "cannot write the recording '" + o.recordFile + "': " + why;
  if (!o.replayFile.empty() && fs::is_directory(o.replayFile, ec))
    return "cannot read script '" + o.replayFile + "': it is a folder, not a file";
  return "";
}

std::optional<int64_t> frameLimit(const Options& o) {
  std::optional<int64_t> limit = o.frames;
  // Rounds up, so a partial frame still counts: 1 s at 0.3 s per frame is 4 frames. A float step
  // can lie just under the typed number: 0.04 is stored as about 0.0399999991, so 1 s divides to
  // 25.0000006 and would round up to 26. Taking off a thousandth of a frame first gives 25.
  if (o.seconds) {
    // An allowance for the float frame time, so 6 s at 1/60 s is 360 frames, not 361.
    auto n = static_cast<int64_t>(std::ceil(*o.seconds / static_cast<double>(o.frameTime) - 1e-3));
    if (n < 0) n = 0;
    limit = limit ? std::min(*limit, n) : n;
  }
  return limit;
}

const char* versionString() { return engine::Application::version(); }

// Written by hand and not built from the option tables, so an option added, renamed or given
// another range there must be changed here too.
std::string usageText() {
  return "usage: nappy-havoc [options]\n"
         "\n"
         "Runs the game in a window; --headless runs it without one at a fixed frame time.\n"
         "\n"
         "  --headless             no window, no audio device; frames as fast as the machine allows\n"
         "  --frame-time S         seconds per frame: headless (default 1/60), or a fixed step in a window\n"
         "  --frames N             stop after N frames\n"
         "  --seconds S            stop after S seconds of frame time\n"
         "  --seed N               fix the random draws (same seed and script: same trace)\n"
         "  --data-dir DIR         keep the settings store in DIR\n"
         "  --scene INDEX|NAME     start in this scene of the build table instead of the splash\n"
         "  --script FILE          feed input and console commands from FILE\n"
         "  --trace FILE           record what happens to FILE, one JSON event a line\n"
         "  --record FILE          write what the player does (window events, script steps, frame\n"
         "                         times, the seed, the screen and the starting settings) to FILE\n"
         "  --replay FILE          play a recording headless, as it was recorded: same trace; the\n"
         "                         settings go to a folder of its own (or an empty --data-dir)\n"
         "  --screenshot FILE@N    write a PNG of frame N (repeatable)\n"
         "  --assets DIR           read scenes and prefabs from DIR\n"
         "  --console              in a window, the back-quote key opens the developer console\n"
         "                         (a script's `do` lines work without it)\n"
         "  --summary              print what happened (game time, GrandPa's rooms, picks, throws,\n"
         "                         hits, caught, objectives) when the run ends\n"
         "  --autoplay             the bot plays headless from the splash through every level, from\n"
         "                         a fresh store (--data-dir must not hold one; none given: a\n"
         "                         temporary folder); a line per objective met, then a summary;\n"
         "                         exit 1 when it cannot meet an objective in time\n"
         "  --autoplay-levels N    with --autoplay: stop after N levels\n"
         "  --debug-log            keep printing the debug log after the splash (development)\n"
         "  --report-start         print FIRST_FRAME unix_us=T main_us=M to stderr when the first\n"
         "                         frame is done (headless) or presented (in a window)\n"
         "  --validate             check every scene, prefab and the build table, then exit\n"
         "  --version              print the version\n"
         "  --help                 print this help\n"
         "\n"
         "Exit codes: 0 done, 1 failure (validator faults, a refused scene, a trace or screenshot\n"
         "that could not be written), 2 bad command line, script, trace or screenshot path.\n";
}

}  // namespace app
