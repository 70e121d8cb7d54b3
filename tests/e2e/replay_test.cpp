// Recording a run and replaying it headless gives the same trace, event for
// event: a scripted headless session (walking, the mouse turning the camera,
// a vase picked and thrown, the pause button clicked at its pixels, from a
// settings store of its own), and a session in a window driven by real input
// events from xdotool on a display of its own. Recordings that do not match
// the build are refused with their line.
//
// Each session runs once for the whole file (one CTest entry); the cases
// read what it left.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// The settings the recorded session starts from: a faster camera, half the
// sound and the second level. The replay must start from them too.
constexpr const char* kStartStore =
    "{\"Sensitivity\": {\"float\": 8.0}, \"SoundVolume\": {\"float\": 0.5}, \"CurrentLevel\": {\"int\": 1}}";

// At 1920x1080 (a headless screen) the HUD's pause button is centred on
// (1830, 80) and the pause panel's Resume on (960, 580).
constexpr const char* kScript =
    "0 do teleport Player 5 0.05 3.4\n"
    "2 do aim Vase_02\n"
    "6 press Pick\n"
    "20 do aim GrandPa\n"
    "24 press Pick\n"
    "30-60 axis Vertical 1\n"
    "30-45 key LeftShift\n"
    "40 ev mousemove 960 540 80 0\n"
    "41 ev mousemove 1000 530 40 -10\n"
    "70 ev mousedown Left 1830 80\n"
    "71 ev mouseup Left 1830 80\n"
    "80 ev mousedown Left 960 580\n"
    "81 ev mouseup Left 960 580\n"
    "85 ev keydown D\n"
    "100 ev keyup D\n"
    "90 dt 0.025\n"
    "110 do dump\n";

std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

fs::path scratch(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("nh_e2e_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return out;
}

bool has(const std::vector<json>& events, const std::string& type, const std::string& key,
         const std::string& value) {
  for (const json& e : events)
    if (e.is_object() && e.value("type", "") == type && e.value(key, "") == value) return true;
  return false;
}

const json* dumped(const std::vector<json>& events, const std::string& path) {
  for (const json& e : events)
    if (e.is_object() && e.value("type", "") == "object" && e.value("path", "") == path) return &e;
  return nullptr;
}

struct Session {
  int code = -1, replayCode = -1;
  std::string output, replayOutput;
  std::string trace, replayTrace, recording;
  std::vector<json> events;
};

// The scripted session headless, then its replay with no --data-dir and a
// home and temporary folder of its own, to see what it leaves where.
struct Scripted : Session {
  fs::path dir;
  bool homeTouched = true, tmpLeft = true;
};

Scripted runScripted() {
  Scripted s;
  s.dir = scratch("replay_scripted");
  fs::create_directories(s.dir / "data");
  fs::create_directories(s.dir / "home");
  fs::create_directories(s.dir / "tmp");
  std::ofstream(s.dir / "data/prefs.json") << kStartStore;
  std::ofstream(s.dir / "script.txt") << kScript;
  const std::string bin = NH_APP_BINARY;
  s.code = e2e::run(quote(bin) + " --headless --scene Game --frames 130 --seed 7 --script " +
                    quote(s.dir / "script.txt") + " --trace " + quote(s.dir / "trace.jsonl") + " --record " +
                    quote(s.dir / "rec.txt") + " --data-dir " + quote(s.dir / "data") + " > " +
                    quote(s.dir / "out.txt") + " 2>&1");
  s.replayCode = e2e::run("HOME=" + quote(s.dir / "home") + " XDG_DATA_HOME=" + quote(s.dir / "home/share") +
                          " TMPDIR=" + quote(s.dir / "tmp") + " " + quote(bin) + " --replay " +
                          quote(s.dir / "rec.txt") + " --trace " + quote(s.dir / "replay.jsonl") + " > " +
                          quote(s.dir / "replay_out.txt") + " 2>&1");
  s.output = e2e::readAll(s.dir / "out.txt");
  s.replayOutput = e2e::readAll(s.dir / "replay_out.txt");
  s.trace = e2e::readAll(s.dir / "trace.jsonl");
  s.replayTrace = e2e::readAll(s.dir / "replay.jsonl");
  s.recording = e2e::readAll(s.dir / "rec.txt");
  s.events = e2e::readTrace(s.dir / "trace.jsonl");
  s.homeTouched = !fs::is_empty(s.dir / "home");
  s.tmpLeft = !fs::is_empty(s.dir / "tmp");
  return s;
}

class ScriptedReplay : public ::testing::Test {
 protected:
  static const Scripted& run() {
    static const Scripted s = runScripted();
    return s;
  }
  // A copy of the recording with one line changed, replayed: exit code and output.
  static std::pair<int, std::string> replayDamaged(const std::string& name, const std::string& text) {
    const fs::path file = run().dir / (name + ".txt"), out = run().dir / (name + "_out.txt");
    std::ofstream(file) << text;
    int code = e2e::run(quote(NH_APP_BINARY) + " --replay " + quote(file) + " --data-dir " +
                        quote(run().dir / ("data_" + name)) + " > " + quote(out) + " 2>&1");
    return {code, e2e::readAll(out)};
  }
  void SetUp() override {
    ASSERT_EQ(run().code, 0) << run().output;
    ASSERT_EQ(run().replayCode, 0) << run().replayOutput;
  }
  // NH_E2E_KEEP=1 keeps the recordings and traces for a look.
  static void TearDownTestSuite() {
    if (const char* keep = std::getenv("NH_E2E_KEEP"); !keep || !*keep) fs::remove_all(run().dir);
  }
};

TEST_F(ScriptedReplay, TheReplayTracesTheSameRunEventForEvent) {
  const Scripted& s = run();
  ASSERT_FALSE(s.trace.empty());
  EXPECT_EQ(s.replayTrace, s.trace);
  // What the session did, so that an equal trace means something.
  EXPECT_TRUE(has(s.events, "pick", "object", "Vase_02")) << "the vase was not picked up";
  EXPECT_TRUE(has(s.events, "clicked", "path", "Canvas/PauseButton")) << "the click at its pixels missed";
  EXPECT_TRUE(has(s.events, "clicked", "path", "Canvas/PausePanel/ResumeButton"));
  const json* player = dumped(s.events, "Player");
  ASSERT_TRUE(player);
  EXPECT_GT(std::abs(player->value("x", 5.0) - 5.0) + std::abs(player->value("z", 3.4) - 3.4), 0.5)
      << "the baby did not walk";
  ASSERT_FALSE(s.events.empty());
  EXPECT_TRUE(s.events.front().value("prefsFound", false)) << "the session started from its store";
}

TEST_F(ScriptedReplay, TheRecordingCarriesTheStartAndEveryInput) {
  const std::vector<std::string> rec = lines(run().recording);
  ASSERT_GE(rec.size(), 3u);
  EXPECT_EQ(rec[1].rfind("0 recording version=", 0), 0u) << rec[1];
  for (const char* field : {" seed=7 ", " scene=Game ", " window=1920x1080 ", " uiScale=1 ", " headless=1 "})
    EXPECT_NE(rec[1].find(field), std::string::npos) << field << " missing from: " << rec[1];
  const std::set<std::string> all(rec.begin(), rec.end());
  for (const char* line : {"30-60 axis Vertical 1", "2 do aim Vase_02", "40 ev mousemove 960 540 80 0",
                           "70 ev mousedown Left 1830 80", "1 dt 0.016666668", "90 dt 0.025", "130 end"})
    EXPECT_TRUE(all.count(line)) << "no line '" << line << "' in:\n" << run().recording;
}

TEST_F(ScriptedReplay, TheReplayNeverTouchesThePlayersStore) {
  EXPECT_FALSE(run().homeTouched) << "the replay wrote into the player's data folder";
  EXPECT_FALSE(run().tmpLeft) << "the replay left its own settings folder behind";
  // A --data-dir that holds a store already is refused, and the store stays as it was.
  const fs::path taken = run().dir / "data_taken";
  fs::create_directories(taken);
  std::ofstream(taken / "prefs.json") << "{\"TotalKeys\": {\"int\": 12}}";
  const int code =
      e2e::run(quote(NH_APP_BINARY) + " --replay " + quote(run().dir / "rec.txt") + " --data-dir " +
               quote(taken) + " > " + quote(run().dir / "taken_out.txt") + " 2>&1");
  EXPECT_EQ(code, 2);
  EXPECT_NE(e2e::readAll(run().dir / "taken_out.txt").find("already holds a settings store"),
            std::string::npos);
  EXPECT_EQ(e2e::readAll(taken / "prefs.json"), "{\"TotalKeys\": {\"int\": 12}}");
}

TEST_F(ScriptedReplay, ARecordingThatDoesNotMatchIsRefusedWithItsLine) {
  std::vector<std::string> rec = lines(run().recording);
  ASSERT_GE(rec.size(), 3u);
  auto join = [](const std::vector<std::string>& ls) {
    std::string out;
    for (const std::string& l : ls) out += l + "\n";
    return out;
  };
  std::vector<std::string> otherVersion = rec;
  const size_t v = otherVersion[1].find(" seed=");
  otherVersion[1] = "0 recording version=0.0.0-elsewhere" + otherVersion[1].substr(v);
  std::vector<std::string> noHeader(rec.begin() + 2, rec.end());
  std::vector<std::string> badLine = rec;
  badLine.insert(badLine.begin() + 4, "41 ev mousemove 1000 530");
  struct Case {
    const char* name;
    std::string text;
    std::string fault;
  };
  const Case cases[] = {
      {"other_version", join(otherVersion), ":2: recorded by version 0.0.0-elsewhere"},
      {"no_header", join(noHeader), ":1: not a recording"},
      {"bad_line", join(badLine), ":5: ev mousemove takes X Y DX DY"},
  };
  for (const Case& c : cases) {
    auto [code, out] = replayDamaged(c.name, c.text);
    EXPECT_EQ(code, 2) << c.name << ": " << out;
    EXPECT_NE(out.find(c.name + std::string(".txt") + c.fault), std::string::npos)
        << c.name << ": wanted '" << c.fault << "' in:\n"
        << out;
    EXPECT_FALSE(fs::exists(run().dir / ("data_" + std::string(c.name)) / "prefs.json"))
        << c.name << ": a refused recording must not write a store";
  }
}

// The splash has no camera: a window's run says so once, as its drawing
// finds none; its replay must say it too, and the replay of a headless run
// must not.
TEST_F(ScriptedReplay, AReplaySaysWhatTheWindowsDrawingSaid) {
  std::string header = lines(run().recording)[1];
  auto set = [&header](const std::string& field, const std::string& value) {
    const size_t at = header.find(" " + field + "=") + field.size() + 2;
    header.replace(at, header.find(' ', at) - at, value);
  };
  set("scene", "Splash");
  set("prefs", "none");
  for (const char* headless : {"0", "1"}) {
    set("headless", headless);
    const fs::path file = run().dir / (std::string("splash_") + headless + ".txt");
    const fs::path trace = run().dir / (std::string("splash_") + headless + ".jsonl");
    std::ofstream(file) << header << "\n3 end\n";
    ASSERT_EQ(e2e::run(quote(NH_APP_BINARY) + " --replay " + quote(file) + " --trace " + quote(trace) +
                       " > /dev/null 2>&1"),
              0)
        << header;
    int said = 0;
    for (const json& e : e2e::readTrace(trace))
      said += e.value("type", "") == "warning" &&
              e.value("message", "").find("no enabled camera") != std::string::npos;
    EXPECT_EQ(said, headless[0] == '0' ? 1 : 0) << "headless=" << headless;
  }
}

TEST(RecordingFile, OneThatCannotBeWrittenFailsTheRun) {
  const fs::path dir = scratch("replay_unwritable");
  const std::string bin = quote(NH_APP_BINARY) + " --headless --frames 5 --data-dir " + quote(dir / "data");
  // Refused before the run, like a trace path.
  EXPECT_EQ(e2e::run(bin + " --record " + quote(dir / "missing/rec.txt") + " > /dev/null 2>&1"), 2);
  // Written as the run goes: a full disk fails the run, as a short trace does.
  if (fs::exists("/dev/full")) {
    EXPECT_EQ(e2e::run(bin + " --record /dev/full > " + quote(dir / "out.txt") + " 2>&1"), 1);
    EXPECT_NE(e2e::readAll(dir / "out.txt").find("was not written whole"), std::string::npos);
  }
  fs::remove_all(dir);
}

// ---- a window driven by xdotool -------------------------------------------

struct Windowed : Session {
  bool skipped = false;
  std::string why;
};

Windowed runWindowed() {
  Windowed w;
  if (e2e::run("command -v xdotool > /dev/null 2>&1") != 0) {
    w.skipped = true;
    w.why = "xdotool is missing (scripts/setup.sh installs it)";
    return w;
  }
  if (e2e::run("command -v xvfb-run > /dev/null 2>&1") != 0) {
    w.skipped = true;
    w.why = "xvfb-run is missing (scripts/setup.sh installs it)";
    return w;
  }
  const fs::path dir = scratch("replay_window");
  const char* src = std::getenv("NH_SOURCE_DIR");
  const fs::path drive =
      (src && *src ? fs::path(src) : fs::current_path()) / "tests/e2e/replay_window_drive.sh";
  // A display of its own: no other test's window may take the keys.
  w.code =
      e2e::run("SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1280x720x24' bash " + quote(drive) + " " +
               quote(NH_APP_BINARY) + " " + quote(dir) + " > " + quote(dir / "drive.txt") + " 2>&1");
  w.replayCode = e2e::run(quote(NH_APP_BINARY) + " --replay " + quote(dir / "rec.txt") + " --trace " +
                          quote(dir / "replay.jsonl") + " > " + quote(dir / "replay_out.txt") + " 2>&1");
  w.output = e2e::readAll(dir / "drive.txt") + e2e::readAll(dir / "out.txt");
  w.replayOutput = e2e::readAll(dir / "replay_out.txt");
  w.trace = e2e::readAll(dir / "trace.jsonl");
  w.replayTrace = e2e::readAll(dir / "replay.jsonl");
  w.recording = e2e::readAll(dir / "rec.txt");
  w.events = e2e::readTrace(dir / "trace.jsonl");
  if (const char* keep = std::getenv("NH_E2E_KEEP"); !keep || !*keep) fs::remove_all(dir);
  return w;
}

TEST(WindowedReplay, RealInputInAWindowReplaysHeadlessToTheSameTrace) {
  static const Windowed w = runWindowed();
  if (w.skipped) GTEST_SKIP() << w.why;
  ASSERT_EQ(w.code, 0) << w.output;
  ASSERT_EQ(w.replayCode, 0) << w.replayOutput;
  ASSERT_FALSE(w.trace.empty());
  EXPECT_EQ(w.replayTrace, w.trace);
  const std::vector<std::string> rec = lines(w.recording);
  ASSERT_GE(rec.size(), 2u);
  EXPECT_NE(rec[1].find(" window=1280x720 "), std::string::npos) << rec[1];
  EXPECT_NE(rec[1].find(" headless=0 console=1 "), std::string::npos) << rec[1];
  // The window's own frame times, and the devices' raw events.
  std::set<std::string> frameTimes;
  int clicks = 0, moves = 0;
  for (const std::string& l : rec) {
    if (l.find(" dt ") != std::string::npos) frameTimes.insert(l.substr(l.find(" dt ")));
    clicks += l.find(" ev mousedown Left ") != std::string::npos;
    moves += l.find(" ev mousemove ") != std::string::npos;
  }
  EXPECT_GT(frameTimes.size(), 3u) << "a window's frames take the time they take";
  EXPECT_GE(clicks, 4);
  EXPECT_GT(moves, 2);
  EXPECT_TRUE(has(w.events, "clicked", "path", "Canvas/PauseButton")) << w.recording;
  EXPECT_TRUE(has(w.events, "clicked", "path", "Canvas/PausePanel/ResumeButton"));
  EXPECT_TRUE(has(w.events, "command", "line", "dump")) << "the console line was not replayed";
  EXPECT_TRUE(has(w.events, "command", "line", "quit"));
}

}  // namespace
