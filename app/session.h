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
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/recording.h"
#include "app/run_summary.h"
#include "app/script.h"
#include "engine/core/world.h"
#include "engine/platform/window_event.h"

namespace game::bot {
class AutoPlayer;
}

namespace app {

class ConsoleLine;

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
  // One frame of `realDt` seconds (the fixed frame time headless, the measured one windowed);
  // a script's `dt` steps take its place. The script's `ev` steps go in first.
  void frame(float realDt);
  // Every window event of the run, the window's and a script's alike, before
  // the frame it belongs to: recorded with --record, then handed to eventSink.
  void dispatch(const engine::WindowEvent& e);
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
  // window, and runs sharing a display take the focus from each other (nor
  // does the loss let go of what the script holds down).
  void windowFocusChanged(bool focused);
  const Options& options() const { return options_; }

  // Writes a PNG of the last rendered frame; false with the reason. Set by the
  // windowed mode once the renderer is wired in; headless runs have none.
  std::function<bool(const std::string& file, std::string* error)> screenshotWriter;
  // Where script input goes; null (the default) is the engine input's script
  // source. Set before start() (tests).
  ScriptInput* scriptInput = nullptr;
  // Where dispatched events go: the windowed mode's road (with its console
  // line); unset, the run's own (app/event_pipeline.h).
  std::function<void(const engine::WindowEvent&)> eventSink;
  // The window's drawable size, for a recording's header (windowed, before start()).
  std::optional<std::pair<int, int>> windowSize;

 private:
  class ScriptSystem;
  class CameraWatch;
  void takeScreenshots(int frame);
  bool prepareBotStore(std::string* error);
  void removeBotStore();

  Options options_;
  uint64_t seed_ = 0;
  RunSummary summary_;  // counting only with --summary
  std::unique_ptr<ScriptSystem> scriptSystem_;
  std::unique_ptr<CameraWatch> cameraWatch_;
  std::unique_ptr<ScriptPlayer> player_;
  std::unique_ptr<game::bot::AutoPlayer> bot_;  // --autoplay
  bool botStoreMade_ = false;                   // its temporary store, removed at the end
  int sceneListener_ = 0;
  int textObserver_ = 0;
  int clickObserver_ = 0;
  bool started_ = false;
  bool quit_ = false;
  bool warnedScreenshot_ = false;
  bool inputsRead_ = false;
  bool writeFailed_ = false;
  Script script_;  // read by readInputs, handed to the player by start
  // A script's window events and frame times, by frame (file order within one).
  bool takeRunSteps(const std::string& file, std::string* error);
  void removeReplayStore();
  std::vector<std::pair<int, engine::WindowEvent>> events_;
  std::vector<std::pair<int, float>> frameTimes_;
  size_t nextEvent_ = 0, nextFrameTime_ = 0;
  std::optional<float> scriptDt_;
  std::unique_ptr<ConsoleLine> consoleLine_;  // the run's own road (a replay of a console run)
  std::optional<Recording> replay_;
  std::string replayDir_;                  // the settings folder a replay made for itself, removed at the end
  bool scripted_ = false;                  // input from a --script, or a replay of a run that had one
  std::optional<std::string> startPrefs_;  // the settings file at the start (--record)
  std::unique_ptr<Recorder> recorder_;
};

// Sets the asset root from --assets, else <NH_SOURCE_DIR>/assets, ./assets or
// the source tree's assets folder; returns it.
std::string chooseAssetRoot(const Options& options);

}  // namespace app
