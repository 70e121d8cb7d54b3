#pragma once
// Recordings: what a player did in one run (--record FILE), written as a
// script that --replay plays back headless to the same trace.
//
//   0 recording version=0.9.0 seed=42 scene=0 window=1280x720 uiScale=1 frameTime=0.0166667 headless=0
//   console=0 prefs=231 0 prefs %7B%0A%20%20%22Level%22...     # the settings file as it was at the start, in
//   pieces 0-200 key LeftShift                    # the steps of the run's own --script, as it read them 1 dt
//   0.016667                          # the frame time, written when it changes 12 ev mousemove 640 360 3 -1
//   # every window event, before the frame it reached 845 end                                # the run ended
//   after this frame
//
// The input is taken where it enters the game: the window's events after
// the platform layer (app/event_pipeline.h) and the script's steps, with the
// frame time of every frame; the game itself is not recorded, so a replay is
// only as exact as the game is deterministic from its input, its seed and
// its frame times.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "app/script.h"

namespace engine {
struct WindowEvent;
}

namespace app {

struct RecordingHeader {
  std::string version;
  uint64_t seed = 0;
  std::string scene = "0";          // as --scene names it
  int width = 1920, height = 1080;  // the screen the UI and the pointer were laid out on, pixels
  float uiScale = 1;
  float frameTime = 1.0f / 60.0f;  // --frame-time of the run (its trace says it)
  bool headless = true;
  bool console = false;              // the back-quote console line was on
  std::optional<std::string> prefs;  // the settings file's bytes at the start; none: there was none
};

struct Recording {
  RecordingHeader header;
  std::optional<int> endFrame;
};

// The player's UI scale as the run lays out now (the first scene applies the
// stored one): the header's, checked again once a replay's first scene is up.
float currentUiScale();

// The `recording` and `prefs` lines of a header, each a line of its own.
std::string formatRecordingHeader(const RecordingHeader& h);

// Checks a recording's own steps (header first, its settings pieces, at
// most one end, nothing after it) against this build. A fault reads
// "FILE:LINE: why".
bool readRecording(const Script& script, const std::string& file, Recording* out, std::string* error);
// A plain --script may not carry a recording's header, settings or end.
bool refuseRecordingSteps(const Script& script, const std::string& file, std::string* error);

// Writes a recording as the run goes, a line at a time, flushed at the end
// of each frame so that a run that dies keeps what it did up to then.
class Recorder {
 public:
  Recorder() = default;
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  bool open(const std::string& path, std::string* error);
  void header(const RecordingHeader& h);
  void step(const ScriptStep& s);
  // Held until the frame runs: the events of a frame that never ran (the
  // window closed) are not written.
  void event(int frame, const engine::WindowEvent& e);
  // The frame runs: its time (when it changed) and its events.
  void frameTime(int frame, float seconds);
  void end(int frame);
  // Flushes and closes; false when any write failed.
  bool close();

 private:
  void line(const std::string& text);
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string pending_;
  std::optional<float> lastDt_;
  bool failed_ = false;
};

// Reads the settings file of `dataDir` ("" = the player's default folder)
// as it is now, for the header; none when there is none.
std::optional<std::string> readSettingsFile(const std::string& dataDir);

// Gives a replay a settings folder holding the recorded store: `dataDir`
// when given (which must not hold a store already: a replay never
// overwrites one), else a new folder under the temporary one, made here and
// returned in `made` for removal at the end. False with `error`.
bool prepareReplayStore(const RecordingHeader& h, const std::string& dataDir, std::string* useDir,
                        std::string* made, std::string* error);

}  // namespace app
