#pragma once
// The game's command line. Parsing only checks the words themselves (numbers,
// ranges, missing values); checkFileOptions then looks at the paths before
// the run starts (a folder where a file belongs, a file that cannot be
// written), and the run reports a script it cannot read with the same exit code.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// Exit codes of the program.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // validator faults, a start scene that was refused, no display
constexpr int kExitUsage = 2;    // bad command line, script or trace path

struct ScreenshotRequest {
  std::string file;  // PNG path
  int frame = 0;     // the frame after which it is written, >= 0
};

struct Options {
  bool headless = false;
  float frameTime = 1.0f / 60.0f;  // seconds per headless frame, (0, 1]
  bool frameTimeGiven = false;     // windowed runs step by frameTime too (reproducible screenshots)
  std::optional<int64_t> frames;   // stop after this many frames
  std::optional<double> seconds;   // stop after this much (unscaled) time
  std::optional<uint64_t> seed;    // random seed; a fixed default otherwise
  std::string dataDir;             // settings store folder; "" = the user's data folder
  std::string scene;               // build index or name; "" = index 0
  std::string scriptFile;
  std::string traceFile;
  std::string recordFile;  // --record: what the player did, as a script --replay plays back
  std::string replayFile;  // --replay: plays a recording headless (implies --headless)
  std::vector<ScreenshotRequest> screenshots;
  std::string assetsDir;  // "" = found next to the sources or the working folder
  bool console = false;   // windowed: the back-quote key opens the developer console
  bool debugLog = false;  // the splash leaves the debug log on
  bool summary = false;   // print what happened (picks, throws, hits...) to stdout when the run ends
  bool reportStart =
      false;              // a FIRST_FRAME line on stderr once the first frame is done (start-up benchmarks)
  bool autoplay = false;  // the bot plays (game/bot), from a fresh store
  std::optional<int> autoplayLevels;  // the bot stops after this many levels (>= 1)
  bool validate = false;
  bool help = false;
  bool version = false;
};

struct ParseResult {
  Options options;
  std::string error;  // names the faulty argument; empty when the line is good
  bool ok() const { return error.empty(); }
};

ParseResult parseCommandLine(const std::vector<std::string>& args);  // args without argv[0]
// The paths of a run: "" when each can be used, else the first fault. Writes
// and creates nothing (the trace and screenshots are written by the run).
std::string checkFileOptions(const Options& o);
std::string usageText();
const char* versionString();

// How many frames a run lasts: the smaller of --frames and --seconds, none when neither is given.
std::optional<int64_t> frameLimit(const Options& o);

}  // namespace app
