// Recordings and the steps that carry raw input: window events and frame
// times read back exactly as written, and a recording that does not match
// this build is refused at the line that says so.

#include "app/recording.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/event_text.h"
#include "app/script.h"
#include "engine/platform/window_event.h"

namespace app {
namespace {

using engine::WindowEvent;
using T = WindowEvent::Type;

// An event of the given type with its other fields at their defaults, for kinds whose fields the
// test sets by hand.
WindowEvent make(T type) {
  WindowEvent e;
  e.type = type;
  return e;
}

// Sends each event through the whole path a recording takes: formatted to words, put in a script
// line, read as a step, then parsed back to an event.
TEST(WindowEventText, EveryKindReadsBackAsWritten) {
  std::vector<WindowEvent> events;
  events.push_back(WindowEvent::keyDown(engine::KeyCode::LeftShift));
  WindowEvent repeat = WindowEvent::keyDown(engine::KeyCode::W);
  repeat.repeat = true;
  events.push_back(repeat);
  events.push_back(WindowEvent::keyUp(engine::KeyCode::F5));
  WindowEvent text = make(T::TextInput);
  // Unencoded, the space would split the word and the # would start a comment. The closing
  // backtick is not a hex digit, so it cannot be taken into the \xA9 escape.
  text.text = "a b#\"%\xC3\xA9`";  // a space, a comment mark, a quote, a per cent, UTF-8
  events.push_back(text);
  // Floats that no short decimal holds: they must come back bit for bit.
  events.push_back(WindowEvent::mouseMove(640.25f, 1.0f / 3.0f, -0.1f, 3.4028235e38f));
  events.push_back(WindowEvent::mouseDown(engine::MouseButton::Right, 12, 700));
  events.push_back(WindowEvent::mouseUp(engine::MouseButton::X2, 0, 0));
  WindowEvent wheel = make(T::MouseWheel);
  wheel.dy = -2;
  events.push_back(wheel);
  // The finger id does not fit in 32 bits, so a reader that narrowed it would give back another
  // id.
  events.push_back(WindowEvent::finger(T::FingerDown, 123456789012345, 0.75f, 0.4f));
  WindowEvent drag = WindowEvent::finger(T::FingerMove, 7, 0.5f, 0.5f);
  // The movement is set apart from the position, so a writer that dropped dx would give back 0.
  drag.dx = 0.01f;
  events.push_back(drag);
  events.push_back(WindowEvent::finger(T::FingerUp, 7, 1, 0));
  WindowEvent added = make(T::GamepadAdded);
  added.gamepadId = 3;
  events.push_back(added);
  WindowEvent button = make(T::GamepadButtonDown);
  button.gamepadButton = engine::GamepadButton::DpadLeft;
  events.push_back(button);
  WindowEvent axis = make(T::GamepadAxisMoved);
  axis.gamepadAxis = engine::GamepadAxis::RightTrigger;
  axis.axisValue = 0.123456789f;
  events.push_back(axis);
  events.push_back(WindowEvent::resized(1280, 720));
  events.push_back(make(T::FocusLost));
  events.push_back(make(T::FocusGained));

  for (const WindowEvent& e : events) {
    const std::string words = formatWindowEvent(e);
    ASSERT_FALSE(words.empty());
    // Through the script reader, as a recording is read.
    std::optional<ScriptStep> step;
    std::string error;
    // The trailing note must be cut off as a comment while a # inside typed text survives, which
    // works only if the text was encoded.
    ASSERT_TRUE(parseScriptLine("12 ev " + words + " # a note", 3, &step, &error)) << words << ": " << error;
    ASSERT_EQ(step->kind, ScriptStep::Kind::Event);
    WindowEvent back;
    // The step keeps the event's words unparsed in its command, so the event reader sees what the
    // formatter wrote.
    ASSERT_TRUE(parseWindowEvent(step->command, &back, &error)) << words << ": " << error;
    // The fields are compared whatever the kind of event, so a value that strays into a field the
    // kind does not use is caught too. Floats are compared exactly, without a tolerance.
    EXPECT_EQ(back.type, e.type) << words;
    EXPECT_EQ(back.key, e.key) << words;
    EXPECT_EQ(back.repeat, e.repeat) << words;
    EXPECT_EQ(back.text, e.text) << words;
    EXPECT_EQ(back.x, e.x) << words;
    EXPECT_EQ(back.y, e.y) << words;
    EXPECT_EQ(back.dx, e.dx) << words;
    EXPECT_EQ(back.dy, e.dy) << words;
    EXPECT_EQ(back.button, e.button) << words;
    EXPECT_EQ(back.fingerId, e.fingerId) << words;
    EXPECT_EQ(back.gamepadId, e.gamepadId) << words;
    EXPECT_EQ(back.gamepadButton, e.gamepadButton) << words;
    EXPECT_EQ(back.gamepadAxis, e.gamepadAxis) << words;
    EXPECT_EQ(back.axisValue, e.axisValue) << words;
    EXPECT_EQ(back.width, e.width) << words;
    EXPECT_EQ(back.height, e.height) << words;
  }
  EXPECT_EQ(formatWindowEvent(make(T::Quit)), "") << "a close ends the recording, it is not replayed";
}

// One bad line for each sort of fault: unknown names, too many or too few words, text that is not
// a number, sizes out of range and broken encoding.
TEST(WindowEventText, BadWordsSayWhy) {
  const std::pair<const char*, const char*> cases[] = {
      {"warp 1 2", "unknown window event 'warp'"},
      {"keydown Nokey", "unknown key 'Nokey'"},
      {"keyup A repeat", "ev keyup takes a key name"},
      {"mousedown Left 1", "ev mousedown takes BUTTON X Y, found 2 words"},
      {"mousedown Thumb 1 2", "unknown mouse button 'Thumb'"},
      {"mousemove 1 2 x 4", "'x' is not a number"},
      {"mousemove 1 2 nan 4", "'nan' is not a number"},
      {"fingerdown 1.5 0 0", "'1.5' is not a whole number"},
      {"padaxis 0 Sideways 1", "unknown gamepad axis 'Sideways'"},
      {"resized 0 720", "a size of 1 to 65536 pixels"},
      {"focuslost now", "ev focuslost takes nothing"},
      {"text a%2", "not percent-encoded"},
  };
  for (const auto& [words, fault] : cases) {
    WindowEvent e;
    std::string error;
    EXPECT_FALSE(parseWindowEvent(words, &e, &error)) << words;
    // The message may say more than the expected words, which are looked for anywhere in it.
    EXPECT_NE(error.find(fault), std::string::npos) << words << "\ngot: " << error;
  }
}

TEST(RunSteps, FrameTimesAndEndsParseAndRefuseNonsense) {
  // One step and one error string serve all the lines below, so each successful parse has to
  // replace what the last one left.
  std::optional<ScriptStep> step;
  std::string error;
  ASSERT_TRUE(parseScriptLine("7 dt 0.033333335", 1, &step, &error)) << error;
  EXPECT_EQ(step->kind, ScriptStep::Kind::FrameTime);
  // Compared exactly: a replay must use the recorded frame time to the last bit, or its simulation
  // would drift from the recording.
  EXPECT_EQ(step->value, 0.033333335f);
  ASSERT_TRUE(parseScriptLine("900 end", 1, &step, &error)) << error;
  EXPECT_EQ(step->kind, ScriptStep::Kind::End);
  // The frame number of an end step is where the run stops, here 900.
  EXPECT_EQ(step->first, 900);
  // The range is open at 0 and closed at 1, so 0 and 2 are both refused. A frame time belongs to a
  // single frame, so 1-5 is refused although a range is fine for other steps.
  const std::pair<const char*, const char*> bad[] = {
      {"1-5 dt 0.1", "dt takes one frame"},     {"1 dt 0", "dt wants seconds in (0, 1]"},
      {"1 dt 2", "dt wants seconds in (0, 1]"}, {"1 dt", "dt needs seconds"},
      {"1 ev", "ev needs a window event"},      {"5 end now", "end takes nothing after it"},
  };
  for (const auto& [line, fault] : bad) {
    EXPECT_FALSE(parseScriptLine(line, 1, &step, &error)) << line;
    EXPECT_NE(error.find(fault), std::string::npos) << line << "\ngot: " << error;
  }
}

// Compares the steps and not the text, since a line may be written in another form: 5-5 and 5 name
// the same frame. What matters is that the second reading gives the same step as the first.
TEST(RunSteps, ThePlayersStepsAreWrittenAsTheyWereRead) {
  for (const char* line : {"0 axis Vertical 1", "5-5 axis Mouse X -0.25", "10-20 axis Horizontal 0.1",
                           "30 press Pick", "7 hold Jump", "45-90 hold WaterFire", "0-200 key LeftShift",
                           "3 do click \"Canvas/Main Menu/Play\""}) {
    std::optional<ScriptStep> step, back;
    std::string error;
    ASSERT_TRUE(parseScriptLine(line, 1, &step, &error)) << line;
    const std::string written = formatScriptStep(*step);
    // Uses a second step object, so the first reading stays intact for the comparison.
    ASSERT_TRUE(parseScriptLine(written, 1, &back, &error)) << written << ": " << error;
    EXPECT_EQ(back->kind, step->kind) << line << " -> " << written;
    EXPECT_EQ(back->first, step->first) << line << " -> " << written;
    EXPECT_EQ(back->last, step->last) << line << " -> " << written;
    EXPECT_EQ(back->name, step->name) << line << " -> " << written;
    // An exact match needs enough digits in the written text: 0.1 has no exact binary form, and a
    // shortened value could read back as a neighbouring float.
    EXPECT_EQ(back->value, step->value) << line << " -> " << written;
    EXPECT_EQ(back->command, step->command) << line << " -> " << written;
  }
}

// Values chosen to be hard to carry through text, shared as the source for the header test.
RecordingHeader sampleHeader() {
  RecordingHeader h;
  h.version = versionString();
  // 2^64 - 1, the largest 64-bit seed. A reader going through a signed integer or a double would
  // not give it back.
  h.seed = 18446744073709551615u;
  // The space would split the field in two if the name were written as it stands.
  h.scene = "Main Menu";
  h.width = 1280;
  h.height = 720;
  // Not exactly representable, so it reads back equal only if enough digits are written.
  h.frameTime = 1.0f / 30.0f;
  h.headless = false;
  h.console = true;
  // Every byte value, and more than one line's worth: the store comes back byte for byte.
  std::string prefs;
  // 40 rounds of 256 values make 10240 bytes, well past the 4096 a script line may hold even
  // before encoding, so the settings have to be split over several lines.
  for (int round = 0; round < 40; ++round)
    for (int b = 0; b < 256; ++b) prefs += static_cast<char>(b);
  h.prefs = prefs;
  return h;
}

TEST(Recordings, AHeaderReadsBackWithItsSettingsFile) {
  const RecordingHeader h = sampleHeader();
  // The header text comes first and a frame time and an end step follow, as in a short but
  // complete recording.
  const std::string text = formatRecordingHeader(h) + "1 dt 0.033333335\n40 end\n";
  size_t longest = 0;
  // Measures the longest line without its line break. The text has to end in a line break: without
  // one, find would return npos, nl + 1 would wrap round to 0 and the loop would start again.
  for (size_t at = 0, nl; at < text.size(); at = nl + 1) {
    nl = text.find('\n', at);
    longest = std::max(longest, nl - at);
  }
  EXPECT_LE(longest, kMaxScriptLineBytes) << "a header line past the script's limit would not read back";
  Script script;
  std::string error;
  ASSERT_TRUE(parseScript(text, &script, &error)) << error;
  Recording r;
  // Reading takes two stages: parseScript checks each line by itself, then readRecording checks
  // that the lines make up a recording and gathers the header.
  ASSERT_TRUE(readRecording(script, "rec.txt", &r, &error)) << error;
  EXPECT_EQ(r.header.version, h.version);
  EXPECT_EQ(r.header.seed, h.seed);
  EXPECT_EQ(r.header.scene, h.scene);
  EXPECT_EQ(r.header.width, 1280);
  EXPECT_EQ(r.header.height, 720);
  EXPECT_EQ(r.header.frameTime, h.frameTime);
  EXPECT_FALSE(r.header.headless);
  EXPECT_TRUE(r.header.console);
  // Fatal, because the next line dereferences the optional.
  ASSERT_TRUE(r.header.prefs);
  EXPECT_EQ(*r.header.prefs, *h.prefs);
  // Taken from the line "40 end", not from the header.
  EXPECT_EQ(r.endFrame, 40);

  RecordingHeader none = h;
  // Removes the settings altogether, which is not the same as setting an empty string. The
  // difference has to survive the text form.
  none.prefs.reset();
  // This text is a header with no end step, and it is still accepted.
  ASSERT_TRUE(parseScript(formatRecordingHeader(none), &script, &error)) << error;
  // r still holds the settings from the first reading, so the reader has to clear them for the
  // check below to pass.
  ASSERT_TRUE(readRecording(script, "rec.txt", &r, &error)) << error;
  EXPECT_FALSE(r.header.prefs) << "no settings file at the start is not an empty one";
}

TEST(Recordings, ThoseThatDoNotMatchAreRefusedAtTheirLine) {
  // Cases built on the running build's own version get past the version check, so it is their own
  // fault that is reported.
  const std::string v = versionString();
  // Stops right after "prefs=", so each case finishes the field itself: "none" for a start without
  // settings, or a byte count such as 10 when prefs lines are to follow.
  const std::string head = "0 recording version=" + percentEncode(v) +
                           " seed=1 scene=0 window=1920x1080 uiScale=1 frameTime=0.016666668 headless=1 "
                           "console=0 prefs=";
  struct Case {
    const char* what;
    std::string text;
    int line;
    const char* fault;
  };
  const Case cases[] = {
      {"another version",
       "# made elsewhere\n0 recording version=0.0.0-other seed=1 scene=0 window=1920x1080 "
       "uiScale=1 frameTime=0.016666668 headless=1 console=0 prefs=none\n5 end\n",
       2, "recorded by version 0.0.0-other"},
      {"no header", "0 axis Vertical 1\n5 end\n", 1, "not a recording"},
      {"an empty file", "", 1, "not a recording"},
      {"header not first", "0 axis Vertical 1\n" + head + "none\n", 1, "not a recording"},
      {"a damaged header", head + "none window=2\n", 1, "names 'window' twice"},
      {"a field missing", "0 recording version=" + percentEncode(v) + " seed=1\n", 1, "lacks its 'scene'"},
      {"an unknown field", head + "none colour=red\n", 1, "unknown field 'colour'"},
      {"a damaged seed",
       "0 recording version=" + percentEncode(v) +
           " seed=-4 scene=0 window=1920x1080 uiScale=1 frameTime=0.016666668 headless=1 "
           "console=0 prefs=none\n",
       1, "seed '-4' is damaged"},
      {"a UI scale no build lays out",
       "0 recording version=" + percentEncode(v) +
           " seed=1 scene=0 window=1920x1080 uiScale=3 frameTime=0.016666668 headless=1 "
           "console=0 prefs=none\n",
       1, "UI scale of 3"},
      {"settings cut short", head + "10\n0 prefs %7B%7D\n", 2, "cut short: the header says 10 bytes"},
      {"settings it did not have", head + "none\n0 prefs %7B%7D\n", 2, "started without them"},
      {"a second header", head + "none\n" + head + "none\n", 2, "a second recording header"},
      {"a step after the end", head + "none\n5 end\n9 press Pick\n", 3, "after the end of the recording"},
      {"a second end", head + "none\n5 end\n5 end\n", 3, "a second end"},
  };
  for (const Case& c : cases) {
    Script script;
    std::string error;
    // Each text is a valid script line by line, so the refusal has to come from readRecording. In
    // the short settings case, %7B%7D decodes to 2 bytes where the header promises 10.
    ASSERT_TRUE(parseScript(c.text, &script, &error)) << c.what << ": " << error;
    Recording r;
    EXPECT_FALSE(readRecording(script, "rec.txt", &r, &error)) << c.what;
    // The expected start of the message, for instance "rec.txt:2: ", checked at position 0 below.
    const std::string at = "rec.txt:" + std::to_string(c.line) + ": ";
    EXPECT_EQ(error.rfind(at, 0), 0u) << c.what << ": " << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << c.what << "\ngot: " << error;
  }
  // The events the window gave with its close come after the last frame, and only those.
  Script script;
  std::string error;
  // Frame 6 is one past the end at frame 5. A window event there is accepted, while the press at
  // frame 9 in the cases above is refused.
  ASSERT_TRUE(parseScript(head + "none\n6 ev keyup Return\n5 end\n", &script, &error)) << error;
  Recording r;
  EXPECT_TRUE(readRecording(script, "rec.txt", &r, &error)) << error;
}

TEST(Recordings, APlainScriptMayNotCarryARecordingsLines) {
  Script script;
  std::string error;
  // The parser accepts an end step in any script, so it takes the separate check below to keep
  // recording lines out of a plain one.
  ASSERT_TRUE(parseScript("0 axis Vertical 1\n40 end\n", &script, &error)) << error;
  EXPECT_FALSE(refuseRecordingSteps(script, "s.txt", &error));
  EXPECT_EQ(error.rfind("s.txt:2: ", 0), 0u) << error;
  EXPECT_NE(error.find("--replay"), std::string::npos) << error;
}

}  // namespace
}  // namespace app
