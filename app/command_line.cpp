#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

#include "engine/platform/application.h"

namespace app {

namespace {

bool parseDouble(const std::string& s, double* out) {
  if (s.empty()) return false;
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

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

const std::map<std::string, ValueParser>& valueOptions() {
  static const std::map<std::string, ValueParser> table = {
      {"--frame-time",
       [](const std::string& v, Options& o) -> std::string {
         double d = 0;
         if (!parseDouble(v, &d) || d <= 0 || d > 1)
           return "expects seconds per frame in (0, 1], got '" + v + "'";
         o.frameTime = static_cast<float>(d);
         o.frameTimeGiven = true;
         return "";
       }},
      {"--frames",
       [](const std::string& v, Options& o) -> std::string {
         int64_t n = 0;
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
      {"--assets",
       [](const std::string& v, Options& o) -> std::string {
         o.assetsDir = v;
         return "";
       }},
      {"--screenshot",
       [](const std::string& v, Options& o) -> std::string {
         auto at = v.rfind('@');
         if (at == std::string::npos || at == 0)
           return "expects FILE@FRAME (a PNG path, '@', a frame number), got '" + v + "'";
         int frame = 0;
         if (!parseInteger(v.substr(at + 1), &frame) || frame < 0)
           return "expects a frame number >= 0 after '@', got '" + v.substr(at + 1) + "'";
         o.screenshots.push_back(ScreenshotRequest{v.substr(0, at), frame});
         return "";
       }},
  };
  return table;
}

const std::map<std::string, bool Options::*>& flagOptions() {
  static const std::map<std::string, bool Options::*> table = {
      {"--headless", &Options::headless}, {"--validate", &Options::validate},
      {"--console", &Options::console},   {"--summary", &Options::summary},
      {"--help", &Options::help},         {"-h", &Options::help},
      {"--version", &Options::version},   {"--report-start", &Options::reportStart},
  };
  return table;
}

}  // namespace

ParseResult parseCommandLine(const std::vector<std::string>& args) {
  ParseResult r;
  // --validate only reads the asset files: a run option beside it would be
  // silently ignored, so it is refused instead.
  std::string firstRunOption;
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
      value = args[++i];
    }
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
  if (r.options.validate && !firstRunOption.empty() && !r.options.help && !r.options.version) {
    r.error = "option '" + firstRunOption +
              "' has no effect with --validate, which only checks the files under --assets and exits";
    return r;
  }
  if (r.options.console && r.options.headless)
    r.error =
        "option '--console' needs a window (the back-quote key opens it); a headless run takes console "
        "commands from the `do` lines of a --script";
  return r;
}

std::optional<int64_t> frameLimit(const Options& o) {
  std::optional<int64_t> limit = o.frames;
  if (o.seconds) {
    // An allowance for the float frame time, so 6 s at 1/60 s is 360 frames, not 361.
    auto n = static_cast<int64_t>(std::ceil(*o.seconds / static_cast<double>(o.frameTime) - 1e-3));
    if (n < 0) n = 0;
    limit = limit ? std::min(*limit, n) : n;
  }
  return limit;
}

const char* versionString() { return engine::Application::version(); }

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
         "  --screenshot FILE@N    write a PNG of frame N (repeatable)\n"
         "  --assets DIR           read scenes and prefabs from DIR\n"
         "  --console              in a window, the back-quote key opens the developer console\n"
         "                         (a script's `do` lines work without it)\n"
         "  --summary              print what happened (game time, GrandPa's rooms, picks, throws,\n"
         "                         hits, caught, objectives) when the run ends\n"
         "  --report-start         print FIRST_FRAME unix_us=T main_us=M to stderr when the first\n"
         "                         frame is done (headless) or presented (in a window)\n"
         "  --validate             check every scene, prefab and the build table, then exit\n"
         "  --version              print the version\n"
         "  --help                 print this help\n"
         "\n"
         "Exit codes: 0 done, 1 failure (validator faults, a refused scene), 2 bad command line,\n"
         "script or trace path.\n";
}

}  // namespace app
