#pragma once
// Input scripts: one step a line, for tests, bug reports and replays.
//
//   0        axis Vertical 1          # held from frame 0 until changed
//   30       press Pick               # down in frame 30, up in frame 31
//   45-90    hold WaterFire           # held over a frame range (both ends included)
//   0-200    key LeftShift
//   120      do aim Vase_03           # a console command at that frame
//   1        dt 0.0166667             # the frame time from frame 1 on, until the next dt
//   40       ev mousedown Left 640 360   # a window event before frame 40 (app/event_text.h)
//
// `#` outside double quotes starts a comment; blank lines are skipped.
// Frames count like Time::frameCount and the trace: frame 0 is applied after
// the start scene is loaded and before the first tick, frame N at the start
// of the tick that makes frameCount N. A console command changes what the
// frame computes from then on (a time scale set in frame N scales frame N+1,
// as if set from a behaviour's Update).
//
// An axis name may have spaces ("0 axis Mouse X 0.5": the value is the last
// word). Names are checked against the input module's by the run, not here.
// An axis step with one frame holds its value until the next step of that
// axis; with a range it holds it over the range and lets go afterwards. Of
// several axis steps covering a frame the one that started last wins.
//
// A recording (--record) is a script too: its first step is the header
// `0 recording version=... seed=...`, then `0 prefs ...` lines carry the
// settings file it started from and `N end` the frame it ended after
// (app/recording.h). Only --replay reads those three.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct ScriptStep {
  enum class Kind { Axis, Press, Hold, Key, Do, FrameTime, Event, Header, Prefs, End };
  Kind kind = Kind::Press;
  int first = 0;        // first frame, >= 0
  int last = 0;         // last frame (== first for one frame); kOpenEnded for a held axis
  std::string name;     // axis, button or key name
  float value = 0;      // axis value; seconds of a `dt` step
  std::string command;  // the console line of a `do` step; the words of `ev`, `recording`, `prefs`
  int line = 0;         // 1-based line in the script

  static constexpr int kOpenEnded = 0x7fffffff;
};

struct Script {
  std::vector<ScriptStep> steps;  // in file order
  // The last frame any step names (0 for an empty script).
  int lastFrame() const;
};

// The largest frame number a script may name (about 200 days at 60 frames a second).
constexpr int kMaxScriptFrame = 1'000'000'000;

// One line; nullopt for a blank or comment-only line. On a fault returns
// false and sets `error` (without the line number).
bool parseScriptLine(std::string_view line, int lineNumber, std::optional<ScriptStep>* step,
                     std::string* error);
// One step as a line that parses back to it (no newline). Axis, press,
// hold, key and do steps only: the others are written by their owners.
std::string formatScriptStep(const ScriptStep& step);
// A whole script; a fault reads "line N: ...". Lines may end in \n or \r\n.
bool parseScript(std::string_view text, Script* script, std::string* error);
// What a script may hold. A script is typed or generated, never streamed: a
// line or a file past these is a mistake (a device, an endless pipe, the
// wrong file), refused before it fills the memory.
constexpr size_t kMaxScriptLineBytes = 4096;
constexpr size_t kMaxScriptLines = 1'000'000;
constexpr size_t kMaxScriptBytes = size_t{64} << 20;

// Reads a script's text within the limits above; a fault reads "FILE:N: ..."
// (the line past a limit) or "cannot read script 'FILE': why" (missing, a
// folder, unreadable).
bool readScriptText(const std::string& path, std::string* text, std::string* error);
// Reads and parses a file; a fault reads "FILE:N: ..." or "cannot read script 'FILE': why".
bool loadScriptFile(const std::string& path, Script* script, std::string* error);

// Where the script's input goes: the engine input's script source.
class ScriptInput {
 public:
  virtual ~ScriptInput() = default;
  virtual void setAxis(const std::string& name, float value) = 0;
  virtual void setButton(const std::string& name, bool down) = 0;
  virtual void setKey(const std::string& name, bool down) = 0;
};

// Plays a script frame by frame. Every input the script names is set every
// frame (so a release is never missed); commands run in file order.
class ScriptPlayer {
 public:
  using CommandRunner = std::function<void(const std::string& line)>;
  ScriptPlayer(Script script, ScriptInput* input, CommandRunner runCommand);

  void applyFrame(int frame);
  const Script& script() const { return script_; }

 private:
  Script script_;
  ScriptInput* input_;
  CommandRunner run_;
  std::vector<std::string> axes_, buttons_, keys_;  // every name mentioned, first-seen order
};

}  // namespace app
