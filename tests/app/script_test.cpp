/*
 * Checks the script language from text to played input. Single lines go through parseScriptLine,
 * whole texts through parseScript and files through loadScriptFile, each reporting a fault through
 * an error string that gains a line number and then a path on the way up. The resulting steps go
 * to a ScriptPlayer, which is driven one applyFrame call at a time and writes into a Recorder or a
 * command callback. The tests then compare what was recorded with the frames named in the script.
 */
#include "app/script.h"
#include <unistd.h>
#include <string>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace app {
namespace {

using Kind = ScriptStep::Kind;

// What a line should parse to. Both first and last are inclusive; a do step fills command and
// leaves name empty, the other kinds do the reverse, and value is 0 except for an axis.
struct GoodLine {
  const char* line;
  Kind kind;
  int first, last;
  const char* name;
  float value;
  const char* command;
};

TEST(ScriptParser, GoodLines) {
  // An axis with a single frame number has no end and stays until changed, while hold and key with
  // a single number last just that frame: "7 hold Jump" gives 7 to 7.
  const int open = ScriptStep::kOpenEnded;
  const GoodLine cases[] = {
      {"0        axis Vertical 1          # held from frame 0 until changed", Kind::Axis, 0, open, "Vertical",
       1, ""},
      {"10 axis Horizontal -0.5", Kind::Axis, 10, open, "Horizontal", -0.5f, ""},
      {"10-20 axis Mouse X 3.25", Kind::Axis, 10, 20, "Mouse X", 3.25f, ""},
      {"10 axis   Mouse   Y  -1 # runs of spaces", Kind::Axis, 10, open, "Mouse Y", -1, ""},
      {"30       press Pick               # down in frame 30, up in frame 31", Kind::Press, 30, 30, "Pick", 0,
       ""},
      {"45-90    hold WaterFire", Kind::Hold, 45, 90, "WaterFire", 0, ""},
      {"7 hold Jump", Kind::Hold, 7, 7, "Jump", 0, ""},
      {"0-200    key LeftShift", Kind::Key, 0, 200, "LeftShift", 0, ""},
      {"\t5\tkey\tA\r", Kind::Key, 5, 5, "A", 0, ""},
      {"120      do aim Vase_03           # a console command at that frame", Kind::Do, 120, 120, "", 0,
       "aim Vase_03"},
      {"3 do click \"Canvas/Main Menu/Play\" # quoted names keep their spaces", Kind::Do, 3, 3, "", 0,
       "click \"Canvas/Main Menu/Play\""},
      {"3 do say \"# not a comment\"", Kind::Do, 3, 3, "", 0, "say \"# not a comment\""},
      {"1000000000 press Pick", Kind::Press, 1000000000, 1000000000, "Pick", 0, ""},
  };
  for (const GoodLine& c : cases) {
    std::optional<ScriptStep> step;
    std::string error;
    ASSERT_TRUE(parseScriptLine(c.line, 4, &step, &error)) << c.line << ": " << error;
    // Success alone is not enough, because a blank or comment line also returns true but leaves
    // the step empty.
    ASSERT_TRUE(step) << c.line;
    EXPECT_EQ(step->kind, c.kind) << c.line;
    EXPECT_EQ(step->first, c.first) << c.line;
    EXPECT_EQ(step->last, c.last) << c.line;
    EXPECT_EQ(step->name, c.name) << c.line;
    EXPECT_FLOAT_EQ(step->value, c.value) << c.line;
    EXPECT_EQ(step->command, c.command) << c.line;
    EXPECT_EQ(step->line, 4);
  }
  for (const char* blank : {"", "   ", "# only a comment", "   # indented comment", "\r"}) {
    std::optional<ScriptStep> step;
    std::string error;
    EXPECT_TRUE(parseScriptLine(blank, 1, &step, &error)) << blank;
    EXPECT_FALSE(step) << blank;
  }
}

TEST(ScriptParser, BadLinesSayWhatIsWrong) {
  // Each fault is a fragment searched for in the message, so most entries leave out its tail. The
  // largest frame is 1000000000, accepted in GoodLines; one more is refused, and a twenty-digit
  // number gets the same message instead of wrapping round. An axis value too big for a float,
  // such as 1e99, is refused like a word.
  const std::pair<const char*, const char*> cases[] = {
      {"press Pick", "expected a frame number or range (like 30 or 45-90) first, found 'press'"},
      {"-5 press Pick", "expected a frame number or range"},
      {"5- hold Pick", "expected a frame number or range"},
      {"1.5 press Pick", "expected a frame number or range"},
      {"90-45 hold Pick", "range 90-45 ends before it starts"},
      {"1-2-3 hold Pick", "expected a frame number"},
      {"1000000001 press Pick", "is past the largest frame"},
      {"99999999999999999999 press Pick", "is past the largest frame"},
      {"30", "expected a step after the frame (axis, press, hold, key, do)"},
      {"30 # comment only after the frame", "expected a step after the frame"},
      {"30 jump", "unknown step 'jump' (axis, press, hold, key, do)"},
      {"30 Press Pick", "unknown step 'Press'"},
      {"30 press", "press needs a name"},
      {"30 press Pick Jump", "press takes one name, found extra 'Jump'"},
      {"30-40 press Pick", "press takes one frame; use hold for a range"},
      {"30 key", "key needs a name"},
      {"0 axis Vertical", "axis needs a name and a value"},
      {"0 axis", "axis needs a name and a value"},
      {"0 axis Vertical up", "axis value 'up' is not a number"},
      {"0 axis Vertical nan", "axis value 'nan' is not a number"},
      {"0 axis Vertical 1e99", "axis value '1e99' is not a number"},
      {"0 axis 1", "axis needs a name and a value"},
      {"0 do", "do needs a console command"},
      {"0-5 do dump", "do takes one frame, not a range"},
      {"0 do click \"Canvas/Play", "unclosed quote"},
  };
  for (auto& [line, fault] : cases) {
    std::optional<ScriptStep> step;
    std::string error;
    EXPECT_FALSE(parseScriptLine(line, 1, &step, &error)) << line;
    EXPECT_NE(error.find(fault), std::string::npos) << line << "\ngot: " << error << "\nwanted: " << fault;
  }
}

TEST(ScriptParser, FaultNamesItsLine) {
  Script s;
  std::string error;
  EXPECT_FALSE(parseScript("# test\n0 axis Vertical 1\r\n\n30 presss Pick\n40 press Pick\n", &s, &error));
  EXPECT_EQ(error, "line 4: unknown step 'presss' (axis, press, hold, key, do)");
  EXPECT_TRUE(s.steps.empty());

  ASSERT_TRUE(parseScript("# test\n0 axis Vertical 1\r\n\n30 press Pick\n45-90 hold WaterFire", &s, &error))
      << error;
  ASSERT_EQ(s.steps.size(), 3u);
  EXPECT_EQ(s.steps[0].line, 2);
  EXPECT_EQ(s.steps[1].line, 4);
  EXPECT_EQ(s.steps[2].line, 5);  // the last line needs no newline
  EXPECT_EQ(s.lastFrame(), 90);
}

TEST(ScriptParser, FileFaultsNameTheFileAndLine) {
  auto dir = std::filesystem::temp_directory_path() / ("nh_script_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = (dir / "run.txt").string();
  std::ofstream(path) << "0 do dump\n1 hold\n";
  Script s;
  std::string error;
  EXPECT_FALSE(loadScriptFile(path, &s, &error));
  // A file fault puts path and line in front in the form path:line, here 2 because the first line
  // is valid.
  EXPECT_EQ(error, path + ":2: hold needs a name, like: 30 hold Pick");
  EXPECT_FALSE(loadScriptFile((dir / "missing.txt").string(), &s, &error));
  EXPECT_EQ(error, "cannot read script '" + (dir / "missing.txt").string() + "': No such file or directory");
  std::filesystem::remove_all(dir);
}

// Records the state the player sets in each frame.
struct Recorder : ScriptInput {
  // The maps keep the latest value for each name, and reading a name that was not set yet gives 0
  // or false, so a test can ask before the player has touched it.
  std::map<std::string, float> axes;
  std::map<std::string, bool> buttons, keys;
  void setAxis(const std::string& n, float v) override { axes[n] = v; }
  void setButton(const std::string& n, bool d) override { buttons[n] = d; }
  void setKey(const std::string& n, bool d) override { keys[n] = d; }
};

Script parsed(const char* text) {
  Script s;
  std::string error;
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(parseScript(text, &s, &error)) << error;
  return s;
}

TEST(ScriptPlayer, PressHoldAndKeyFollowTheirFrames) {
  Recorder in;
  // The press in 46 lies inside the hold of 45-47, so its release in 47 must not lift the button
  // while the hold still has a frame to go. The null callback is fine here because the script has
  // no do step.
  ScriptPlayer player(parsed("30 press Pick\n45-47 hold WaterFire\n2-3 key LeftShift\n46 press WaterFire\n"),
                      &in, nullptr);
  std::map<int, std::string> seen;
  for (int f = 0; f <= 50; ++f) {
    player.applyFrame(f);
    std::string s;
    if (in.buttons["Pick"]) s += "P";
    if (in.buttons["WaterFire"]) s += "W";
    if (in.keys["LeftShift"]) s += "S";
    seen[f] = s;
  }
  EXPECT_EQ(seen[0], "");
  EXPECT_EQ(seen[2], "S");
  EXPECT_EQ(seen[3], "S");
  EXPECT_EQ(seen[4], "");
  EXPECT_EQ(seen[29], "");
  EXPECT_EQ(seen[30], "P");
  EXPECT_EQ(seen[31], "");  // a press lets go the next frame
  EXPECT_EQ(seen[44], "");
  EXPECT_EQ(seen[45], "W");
  EXPECT_EQ(seen[46], "W");  // a press inside a hold keeps it down
  EXPECT_EQ(seen[47], "W");
  EXPECT_EQ(seen[48], "");
}

TEST(ScriptPlayer, AxisHoldsUntilChangedAndRangesLetGo) {
  Recorder in;
  ScriptPlayer player(
      parsed("0 axis Vertical 1\n10-20 axis Vertical 0.5\n30 axis Vertical 0\n5-6 axis Mouse_X 2\n"), &in,
      nullptr);
  // Applies one frame and reads the axis straight after. The calls skip frames and even go back
  // from 500 to 4, so the Mouse_X range has to follow the frame number it is given, not the frames
  // already played.
  auto at = [&](int f, const char* axis) {
    player.applyFrame(f);
    return in.axes[axis];
  };
  EXPECT_FLOAT_EQ(at(0, "Vertical"), 1);
  EXPECT_FLOAT_EQ(at(9, "Vertical"), 1);
  EXPECT_FLOAT_EQ(at(10, "Vertical"), 0.5f);
  // Frame 20 still belongs to the range. In 21 the step from frame 0 applies again and gives 1,
  // until the step at 30 replaces it with 0.
  EXPECT_FLOAT_EQ(at(20, "Vertical"), 0.5f);
  EXPECT_FLOAT_EQ(at(21, "Vertical"), 1);  // back to the held value when the range ends
  EXPECT_FLOAT_EQ(at(30, "Vertical"), 0);
  EXPECT_FLOAT_EQ(at(500, "Vertical"), 0);
  EXPECT_FLOAT_EQ(at(4, "Mouse_X"), 0);
  EXPECT_FLOAT_EQ(at(5, "Mouse_X"), 2);
  EXPECT_FLOAT_EQ(at(7, "Mouse_X"), 0);
}

TEST(ScriptPlayer, CommandsRunOnceInTheirFrameInFileOrder) {
  std::vector<std::string> ran;
  // With do steps alone the player needs no input object. The lines are out of frame order on
  // purpose: a runs first in frame 3, then b and c share frame 5 and keep their order in the file.
  ScriptPlayer player(parsed("5 do b\n3 do a\n5 do c\n"), nullptr,
                      [&](const std::string& line) { ran.push_back(line); });
  for (int f = 0; f < 10; ++f) player.applyFrame(f);
  // Comparing the whole list also shows that no command ran twice over the ten frames.
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace app
