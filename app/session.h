#pragma once
// One run of the game, shared by the headless and the windowed mode:
//
//   Session s;
//   if (int code = s.start(options, &error); code != kExitOk) { print error; return code; }
//   while (!s.finished()) {
//     ...poll the window, feed input...            (windowed only)
//     s.frame(dt);                                 // one World tick, script steps, screenshots
//     ...swap buffers...                           (windowed only)
//   }
//   return s.finish();
//
// start() seeds Random, checks the file options and reads the script (unless
// readInputs did), opens the settings store, opens the
// trace, registers every component type and console command, reads the build
// table and loads the start scene, then applies the script's frame 0.

#include <functional>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/run_summary.h"
#include "app/script.h"
#include "engine/core/world.h"

namespace app {

// A run that SIGTERM, SIGINT or SIGHUP ended, after its normal shutdown:
// 128 + the signal's number, as a shell reports a process the signal killed.
constexpr int kExitSignalBase = 128;

// The seed of a headless run without --seed: runs stay reproducible by default.
constexpr uint64_t kDefaultHeadlessSeed = 1;

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Checks the file options and reads the script: kExitOk, or kExitUsage with
  // `error` naming the fault. start() does it when it was not done; a
  // windowed run calls it first, so a bad file is refused before the window opens.
  int readInputs(const Options& options, std::string* error);
  // kExitOk, or the exit code with `error` naming the fault.
  int start(const Options& options, std::string* error);
  // One frame of `realDt` seconds (the fixed frame time headless, the measured one windowed).
  void frame(float realDt);
  // True once the run should end: the script's quit, the window closed, the
  // frame limit, or SIGTERM, SIGINT or SIGHUP (engine::QuitSignals).
  bool finished() const;
  // Saves the settings, closes the trace, prints the summary (--summary); the
  // process exit code (kExitSignalBase + N after signal N, kExitFailure when
  // the trace or a screenshot could not be written).
  int finish();
  // A file the run was asked to write was not written (logged by the caller).
  void noteWriteFailed() { writeFailed_ = true; }

  void requestQuit() { quit_ = true; }
  // The focus went or came back: a loss saves the settings at once (the
  // player may not come back) and lets the game scene pause itself.
  void focusChanged(bool focused);
  // The window says so: as focusChanged, except that a scripted run (--script)
  // only saves and plays on. Its input is the script, not whoever looks at the
  // window, and runs sharing a display take the focus from each other.
  void windowFocusChanged(bool focused);
  const Options& options() const { return options_; }

  // Writes a PNG of the last rendered frame; false with the reason. Set by the
  // windowed mode once the renderer is wired in; headless runs have none.
  std::function<bool(const std::string& file, std::string* error)> screenshotWriter;
  // Where script input goes; null (the default) is the engine input's script
  // source. Set before start() (tests).
  ScriptInput* scriptInput = nullptr;

 private:
  class ScriptSystem;
  void takeScreenshots(int frame);

  Options options_;
  uint64_t seed_ = 0;
  RunSummary summary_;  // counting only with --summary
  std::unique_ptr<ScriptSystem> scriptSystem_;
  std::unique_ptr<ScriptPlayer> player_;
  int sceneListener_ = 0;
  int textObserver_ = 0;
  int clickObserver_ = 0;
  bool started_ = false;
  bool quit_ = false;
  bool warnedScreenshot_ = false;
  bool inputsRead_ = false;
  bool writeFailed_ = false;
  Script script_;  // read by readInputs, handed to the player by start
};

// Sets the asset root from --assets, else <NH_SOURCE_DIR>/assets, ./assets or
// the source tree's assets folder; returns it.
std::string chooseAssetRoot(const Options& options);

}  // namespace app
