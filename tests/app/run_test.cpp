// Runs the real binary headless with scripts and traces in a scratch folder,
// then reads the trace back.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// Drives the built game as a child process and judges it from outside: by exit code, printed
// output, trace events and the settings left on disk. A test writes its script or a small asset
// tree into its own scratch folder and calls run(), which builds a shell command, waits for it and
// parses the trace into a RunResult to filter by event type. Runs within one test share that
// folder's settings, so tests that compare two traces delete "data" in between. Expected frame
// numbers assume 60 frames to a second of game time.
constexpr double kFrame = 1.0 / 60.0;

// The expected tips in the order they appear; the tests compare them by index, so both wording and
// order must match the game scene.
const char* kTips[] = {
    "Pick up objects and throw them at GrandPa!",
    "Avoid GrandPa! If he catches you, the game is over!",
    "Annoy GrandPa for as long as possible!",
};

// Binary mode keeps the bytes as written, which the trace comparisons need. A file that cannot be
// opened gives an empty string, the same as an empty file.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Makes one shell word of any text. Inside single quotes the shell expands nothing, so only the
// single quote itself needs care: it's becomes 'it'\''s', which closes the quotes, adds an escaped
// quote and opens them again.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// What one run left behind. The code stays -1 unless the command ended with a normal exit, and
// events holds the parsed trace lines in file order.
struct RunResult {
  int code = -1;
  std::string output;  // stdout and stderr
  std::string traceText;
  std::vector<json> events;

  // Copies the matching events in trace order, so index 0 is the earliest. The const lookup does
  // not add a missing key, so each event has to carry a "type".
  std::vector<json> ofType(const std::string& type) const {
    std::vector<json> out;
    for (auto& e : events)
      if (e["type"] == type) out.push_back(e);
    return out;
  }
};

class AppRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name and process id keep tests that run at the same time in separate processes out
    // of each other's folders.
    dir_ = fs::temp_directory_path() /
           ("nh_run_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));
    // Process ids come round again, and a killed test never reaches TearDown, so a leftover folder
    // of the same name is cleared first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path path(const std::string& rel) const { return dir_ / rel; }
  void write(const std::string& rel, const std::string& text) {
    fs::create_directories(path(rel).parent_path());
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before a game is started on it.
    std::ofstream(path(rel), std::ios::binary) << text;
  }

  // Runs the game with `args`; a trace (when `withTrace`) and the settings go into the scratch folder.
  RunResult run(std::vector<std::string> args, bool withTrace = true, const std::string& env = "") {
    RunResult r;
    fs::path trace = path("trace.jsonl");
    // Without this, a second run that writes no trace would be judged by the one before it.
    fs::remove(trace);
    // The env text goes in unquoted on purpose: it may hold variable assignments, expansions or a
    // wrapper program in front of the game. The arguments are quoted one by one further down.
    std::string cmd = env + " " + quote(NH_APP_BINARY);
    if (withTrace) args.insert(args.end(), {"--trace", trace.string()});
    bool hasDataDir = false;  // --validate reads no settings and refuses the option
    for (auto& a : args) hasDataDir = hasDataDir || a == "--data-dir" || a == "--validate";
    // Keeps the run on settings inside the scratch folder unless the test names its own. They
    // survive until the test deletes them, so a later run in the same test sees what an earlier
    // one stored.
    if (!hasDataDir) args.insert(args.end(), {"--data-dir", path("data").string()});
    for (auto& a : args) cmd += " " + quote(a);
    // The order matters: stdout is sent to the file first and stderr then follows it there. The
    // other way round, stderr would still go to the test's own output.
    cmd += " > " + quote(path("out.txt").string()) + " 2>&1";
    int status = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code itself. On Linux an exit with 2 arrives
    // as 512, and WEXITSTATUS turns it back into 2.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.output = readAll(path("out.txt"));
    if (withTrace && fs::exists(trace)) {
      r.traceText = readAll(trace);
      std::istringstream lines(r.traceText);
      for (std::string line; std::getline(lines, line);) {
        // The false turns exceptions off, so a broken line comes back as a discarded value: the
        // test fails with that line quoted and the remaining lines are still read. EXPECT is
        // needed here because ASSERT cannot be used in a function that returns a value.
        json j = json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << "not JSON: " << line;
        if (!j.is_discarded()) r.events.push_back(j);
      }
    }
    return r;
  }

  fs::path dir_;
};

// Narrows the text events to one text object; the default path is the tip line of the game scene.
std::vector<json> tipEvents(const RunResult& r, const std::string& path = "Canvas/TipText") {
  std::vector<json> out;
  for (auto& e : r.ofType("text"))
    if (e["path"] == path) out.push_back(e);
  return out;
}

TEST_F(AppRun, TipsFollowOneAnotherThenClear) {
  RunResult r = run({"--headless", "--scene", "Game", "--seconds", "8"});
  ASSERT_EQ(r.code, 0) << r.output;
  auto tips = tipEvents(r);
  // Three tips and the final clearing, which is traced as a text change to an empty string. Eight
  // seconds leave two to spare after the clearing at 6 s, so an extra event would show up here.
  ASSERT_EQ(tips.size(), 4u) << r.traceText;
  const double at[] = {0, 2, 4, 6};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(tips[i]["text"], i < 3 ? kTips[i] : "") << i;
    double t = tips[i]["t"].get<double>();
    // Within a frame or two of the due time, never before it.
    EXPECT_GE(t, at[i] - 1e-6) << i;
    EXPECT_LE(t, at[i] + 2 * kFrame + 1e-6) << i;
  }
}

TEST_F(AppRun, TipsWaitWhileTheGameIsPaused) {
  // The run has 200 unpaused frames, about 3.3 s of game time. That is enough for the second tip,
  // due at 2 s, but not for the third at 4 s, which is why two events are expected.
  write("pause.txt", "0 do timescale 0   # paused from the start\n300 do timescale 1\n");
  RunResult r =
      run({"--headless", "--scene", "Game", "--frames", "500", "--script", path("pause.txt").string()});
  ASSERT_EQ(r.code, 0) << r.output;
  auto tips = tipEvents(r);
  ASSERT_EQ(tips.size(), 2u) << r.traceText;
  EXPECT_EQ(tips[0]["text"], kTips[0]);
  EXPECT_EQ(tips[1]["text"], kTips[1]);
  // Two seconds of game time after the pause ended, not of frames.
  int frame = tips[1]["frame"].get<int>();
  // 120 frames at normal speed after frame 300 make 420, so the accepted range is 419 to 422. A
  // timer that counted paused time would have fired near frame 120.
  EXPECT_GE(frame, 300 + 120 - 1);
  EXPECT_LE(frame, 300 + 120 + 2);
  // Trace time stands still during the pause as well: frame 420 or so is still stamped about 2.0
  // s.
  EXPECT_NEAR(tips[1]["t"].get<double>(), 2.0, 2 * kFrame);
}

TEST_F(AppRun, EmptyTipListClearsTheLineAtOnce) {
  // A build table with a single entry, so the run starts in this scene without --scene.
  write("assets/build.json", R"([{"index": 0, "name": "Tips", "path": "scenes/tips.json"}])");
  write("assets/scenes/tips.json", R"({"name": "Tips", "objects": [
    {"name": "Line", "components": [{"type": "Text", "text": "placeholder"}]},
    {"name": "Tips", "components": [{"type": "ShowTextSequentially", "textDisplay": "@Line:Text", "messages": []}]}
  ]})");
  RunResult r = run({"--headless", "--assets", path("assets").string(), "--frames", "30"});
  ASSERT_EQ(r.code, 0) << r.output;
  auto tips = tipEvents(r, "Line");
  // One event only: the placeholder is replaced by an empty text and nothing follows in the
  // remaining frames.
  ASSERT_EQ(tips.size(), 1u) << r.traceText;
  EXPECT_EQ(tips[0]["text"], "");
  EXPECT_EQ(tips[0]["frame"], 1);
}

// From launch: the splash fills its bar for three seconds, then the main
// menu's Play leads through the mode, baby and GrandPa panels to the loading bar
// and the game; Home brings the menu back.
TEST_F(AppRun, SplashMenuChoicesGameAndHome) {
  // The first click waits until after the splash has ended at frame 180. Play at 215 leads to the
  // game at frame 364, so Home at 450 finds the game scene loaded.
  write("flow.txt",
        "200 do click Canvas/MainPanel/Play\n"
        "205 do click Canvas/ModesPanel/PrankMode\n"
        "210 do click Canvas/BabyPanel/Select\n"
        "214 do click Canvas/GrandPaPanel/Select\n"
        "215 do click Canvas/GrandPaPanel/Play\n"
        "450 do click Canvas/HomeButton\n");
  RunResult r = run({"--headless", "--frames", "480", "--script", path("flow.txt").string()});
  ASSERT_EQ(r.code, 0) << r.output;
  std::vector<std::string> scenes;
  for (auto& e : r.ofType("scene")) scenes.push_back(e["name"]);
  // The whole list is compared, so a scene loaded twice or an unexpected one in between fails as
  // well.
  EXPECT_EQ(scenes, (std::vector<std::string>{"Splash", "MainMenu", "Game", "MainMenu"})) << r.traceText;
  auto loaded = r.ofType("scene");
  ASSERT_EQ(loaded.size(), 4u);
  EXPECT_EQ(loaded[0]["frame"], 0);
  // A bar counts the frame it starts in (the splash's is frame 1) and takes
  // 3 s, the menu's 2.5 s: 180 and 150 frames.
  EXPECT_EQ(loaded[1]["frame"], 1 + 180 - 1);
  // The click's own frame counts as the first of 150, so the load falls on 215 + 150 - 1 = 364.
  EXPECT_EQ(loaded[2]["frame"], 215 + 150 - 1);
  std::vector<std::string> clicks;
  for (auto& e : r.ofType("clicked")) clicks.push_back(e["path"]);
  EXPECT_EQ(clicks, (std::vector<std::string>{"Canvas/MainPanel/Play", "Canvas/ModesPanel/PrankMode",
                                              "Canvas/BabyPanel/Select", "Canvas/GrandPaPanel/Select",
                                              "Canvas/GrandPaPanel/Play", "Canvas/HomeButton"}));
  // The menu's own lines reach the trace, not the error output.
  bool logged = false;
  for (auto& e : r.ofType("log")) logged = logged || e["message"] == "Play button clicked";
  EXPECT_TRUE(logged) << r.traceText;
  EXPECT_EQ(r.output.find("Play button clicked"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Scene loaded: Game"), std::string::npos) << r.output;
}

// From launch through the panels as a player clicks them: baby 3 (previous
// twice from the first), GrandPa 2 (next twice, select), then his tool and
// skin on the tool panel, whose select starts the game at once. The game
// scene dresses the baby in look 3, shows GrandPa 2 alone, and he holds the
// fly swatter in the red stripes.
TEST_F(AppRun, ChoicesFromLaunchReachTheGame) {
  // Previous wraps round, so two steps back from the first baby reach index 3. The call at 305
  // selects before a tool is chosen to bring up the hint; the click at 310, with tool and skin
  // set, is the one that loads the game. The calls at 320 and the dump at 321 then look at the
  // game scene.
  write("choices.txt",
        "200 do click Canvas/MainPanel/Play\n"
        "205 do click Canvas/ModesPanel/PrankMode\n"
        "210 do click Canvas/BabyPanel/Previous\n"
        "212 do click Canvas/BabyPanel/Previous\n"
        "250 do click Canvas/BabyPanel/Select\n"
        "260 do click Canvas/GrandPaPanel/Next\n"
        "262 do click Canvas/GrandPaPanel/Next\n"
        "280 do click Canvas/GrandPaPanel/Select\n"
        "300 do click Canvas/GrandPaPanel/Tools\n"
        "305 do call Canvas/ToolPanel:GrannyPanSelection Select\n"
        "306 do click Canvas/ToolPanel/Tool2\n"
        "307 do click Canvas/ToolPanel/SkinRight\n"
        "310 do click Canvas/ToolPanel/Select\n"
        "320 do call GrandPa2:GrandPaChoices toolShown\n"
        "320 do call GrandPa2:GrandPaChoices skinWorn\n"
        "321 do dump\n");
  RunResult r = run({"--headless", "--frames", "325", "--script", path("choices.txt").string()});
  ASSERT_EQ(r.code, 0) << r.output;
  std::vector<std::pair<std::string, int>> scenes;
  for (auto& e : r.ofType("scene")) scenes.emplace_back(e["name"], e["frame"]);
  ASSERT_EQ(scenes.size(), 3u) << r.traceText;
  EXPECT_EQ(scenes[2], (std::pair<std::string, int>{"Game", 310})) << "select loads the game in its own frame";
  // Select before a tool says what is missing, on the panel.
  bool hint = false;
  for (auto& e : r.ofType("text"))
    hint = hint || (e["path"] == "Canvas/ToolPanel/ToolText" &&
                    e["text"] == "Please unlock and select a tool first!");
  EXPECT_TRUE(hint) << r.traceText;
  // Maps the text of each call command to its answer. The rfind with position 0 is a test for a
  // prefix, which leaves out clicks and the dump. A command issued twice would keep its last
  // answer.
  std::map<std::string, std::string> answers;
  for (auto& e : r.ofType("command"))
    if (e["line"].get<std::string>().rfind("call ", 0) == 0) answers[e["line"]] = e["result"];
  EXPECT_EQ(answers["call GrandPa2:GrandPaChoices toolShown"],
            "called toolShown on GrandPa2:GrandPaChoices -> 2");
  EXPECT_EQ(answers["call GrandPa2:GrandPaChoices skinWorn"],
            "called skinWorn on GrandPa2:GrandPaChoices -> pictures/grandpa_skins/skin1.png");
  // Filled from the dump: object path to whether it is active with all its parents. Looking up a
  // path that the dump did not list gives false.
  std::map<std::string, bool> shown;
  for (auto& e : r.ofType("object")) shown[e["path"]] = e["activeInHierarchy"];
  // One digit per GrandPa, so a single comparison shows which of them are visible: 00100 is
  // GrandPa2 alone.
  std::string grandpas;
  for (const char* g : {"GrandPa", "GrandPa1", "GrandPa2", "GrandPa3", "GrandPa4"})
    grandpas += shown[g] ? '1' : '0';
  EXPECT_EQ(grandpas, "00100");
  EXPECT_TRUE(shown["GrandPa2/ArmL/HandL/FlySwatter"]);
  EXPECT_FALSE(shown["GrandPa2/ArmL/HandL/FryingPan"]);
  // Look 3: the brown curls and the red pyjama, no nappy.
  EXPECT_TRUE(shown["Player/Head/HeadTop/Hair0"]);
  EXPECT_FALSE(shown["Player/Head/HeadTop/Hair1"]);
  EXPECT_TRUE(shown["Player/Body/Pajama"]);
  EXPECT_FALSE(shown["Player/Body/Diaper"]);
  // What the panels stored, on disk.
  json prefs = json::parse(readAll(path("data/prefs.json")), nullptr, false);
  EXPECT_EQ(prefs["SelectedBabyIndex"]["int"], 3) << prefs.dump();
  EXPECT_EQ(prefs["SelectedGrandPaIndex"]["int"], 2);
  EXPECT_EQ(prefs["SelectedToolIndex"]["int"], 2);
  // One click on SkinRight gives index 1, which agrees with the skin1.png reported by the game
  // scene.
  EXPECT_EQ(prefs["GrannyTextureIndex"]["int"], 1);
  EXPECT_EQ(prefs["GameMode"]["int"], 1);
}

// The splash switches the debug log off; errors about bad input still print,
// and --debug-log keeps everything.
TEST_F(AppRun, DebugLogAfterTheSplash) {
  // Frame 200 is past the splash's end at 180, so the error falls in the time when debug lines are
  // already off. A failed command does not end the run, hence the exit code 0 below.
  write("bad.txt", "200 do warp 1 2 3\n");
  struct Case {
    bool flag;
    bool debugLines;
  };
  // Without the flag the MainMenu line has to be absent and with it present, while the error line
  // is expected both times.
  for (Case c : {Case{false, false}, Case{true, true}}) {
    std::vector<std::string> args = {"--headless", "--frames", "210", "--script", path("bad.txt").string()};
    if (c.flag) args.push_back("--debug-log");
    RunResult r = run(args);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("Scene loaded: Splash"), std::string::npos) << "lines before the splash print";
    EXPECT_EQ(r.output.find("Scene loaded: MainMenu") != std::string::npos, c.debugLines) << r.output;
    EXPECT_NE(r.output.find("unknown command 'warp'"), std::string::npos) << r.output;
  }
}

// Every page button of a build without addresses, clicked under strace: the
// only program ever started is the game itself, so no shell and no opener.
TEST_F(AppRun, PageButtonsWithoutAddressesStartNoProcess) {
#ifdef NH_PAGE_ADDRESSES
  GTEST_SKIP() << "this build has page addresses configured";
#endif
  // The shell's own lookup tells whether strace can be found, without starting it.
  if (std::system("command -v strace > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace is not installed (scripts/setup.sh installs it)";
  write("pages.txt",
        "200 do click Canvas/MainPanel/Rate\n"
        "201 do click Canvas/MainPanel/Privacy\n"
        "202 do click Canvas/MainPanel/MoreGames\n"
        "203 do click Canvas/MainPanel/OtherGame\n");
  fs::path log = path("execve.txt");
  // The wrapper goes in through env, so strace starts the game. With -f it follows child processes
  // too, and any program they start lands in the log. The expansion keeps options that are already
  // set: a=1 becomes a=1:detect_leaks=0, and an unset variable leaves detect_leaks=0 alone.
  RunResult r =
      run({"--headless", "--frames", "210", "--script", path("pages.txt").string()}, true,
          // The leak checker cannot run under ptrace (sanitizer builds).
          "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -e trace=execve -o " +
              quote(log.string()));
  ASSERT_EQ(r.code, 0) << r.output;
  std::vector<std::string> execs;
  std::istringstream lines(readAll(log));
  // The log can hold other lines, such as signals. A call that strace splits in two has the
  // opening bracket only in its first part, so it is counted once.
  for (std::string line; std::getline(lines, line);)
    if (line.find("execve(") != std::string::npos) execs.push_back(line);
  // The one entry is strace starting the game; the shell that starts strace is outside what it
  // traces.
  ASSERT_EQ(execs.size(), 1u) << readAll(log);
  EXPECT_NE(execs[0].find("nappy-havoc"), std::string::npos) << execs[0];
  auto clicks = r.ofType("clicked");
  EXPECT_EQ(clicks.size(), 4u) << r.traceText;
  // Each of the four clicks has to answer with a text of its own, which shows that the buttons did
  // respond and did not merely start nothing.
  int notInBuild = 0;
  for (auto& e : r.ofType("text"))
    if (e["text"].get<std::string>().find("not available in this build") != std::string::npos) ++notInBuild;
  EXPECT_EQ(notInBuild, 4) << r.traceText;
}

TEST_F(AppRun, SameSeedAndScriptGiveTheSameTrace) {
  // Mixes stored settings, dumps, a failing command, held and axis input and a scene change, so
  // that many kinds of trace line take part in the comparison. The scene command at 70 cuts the
  // splash short.
  write("busy.txt",
        "0 do pref int TotalKeys 3\n"
        "5 do dump\n"
        "10 do warp 1 2 3        # unknown: an error line, not a crash\n"
        "20-40 hold Pick\n"
        "30 axis Mouse X 0.5\n"
        "70 do scene Game\n"
        "200 do dump\n");
  std::vector<std::string> args = {
      "--headless", "--seed", "77", "--frames", "300", "--script", path("busy.txt").string()};
  RunResult a = run(args);
  fs::remove_all(path("data"));  // the second run starts from the same empty settings
  RunResult b = run(args);
  ASSERT_EQ(a.code, 0) << a.output;
  ASSERT_EQ(b.code, 0) << b.output;
  EXPECT_FALSE(a.traceText.empty());
  // Compared byte for byte, so nothing that differs between two runs, such as clock time or a
  // process id, may enter the trace.
  EXPECT_EQ(a.traceText, b.traceText);

  auto cmds = a.ofType("command");
  // The five "do" steps; hold and axis are input and leave no command event. The failing warp is
  // the third, so index 2.
  ASSERT_EQ(cmds.size(), 5u) << a.traceText;
  EXPECT_EQ(cmds[2]["ok"], false);
  EXPECT_NE(cmds[2]["error"].get<std::string>().find("unknown command 'warp'"), std::string::npos);
  // The seed is traced as a string and the frame count as a number, and a json comparison does not
  // treat "77" and 77 as equal.
  EXPECT_EQ(a.ofType("run")[0]["seed"], "77");
  EXPECT_FALSE(a.ofType("object").empty());
  EXPECT_EQ(a.ofType("end")[0]["frames"], 300);
}

TEST_F(AppRun, QuitEndsTheRun) {
  write("quit.txt", "12 do quit\n");
  // No --frames here, so the quit command is what ends the run.
  RunResult r = run({"--headless", "--script", path("quit.txt").string()});
  ASSERT_EQ(r.code, 0) << r.output;
  ASSERT_EQ(r.ofType("end").size(), 1u);
  // A quit at frame 12 leaves the frame count at 12, not 13.
  EXPECT_EQ(r.ofType("end")[0]["frames"], 12);
}

TEST_F(AppRun, BadCommandLineScriptOrTracePathExitWithTwo) {
  write("bad.txt", "0 do dump\n\n7 jump Pick\n");
  write("badname.txt", "5 press Jmp\n");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Each case pairs its arguments with a part of the message to expect. Script faults are given as
  // file name and line, and the last case is a well-formed option whose value fits no scene.
  const Case cases[] = {
      {{"--headless", "--frames", "ten"}, "option '--frames' expects a whole number"},
      {{"--headless", "--bogus"}, "unknown option '--bogus'"},
      {{"--headless", "--script", path("bad.txt").string()}, "bad.txt:3: unknown step 'jump'"},
      {{"--headless", "--script", path("badname.txt").string()}, "badname.txt:1: unknown button 'Jmp'"},
      {{"--headless", "--script", path("missing.txt").string()}, "cannot read script"},
      {{"--headless", "--trace", path("no/such/dir/t.jsonl").string()}, "cannot open trace file"},
      {{"--headless", "--scene", "Attic"}, "option '--scene' names no scene of the build table: 'Attic'"},
  };
  for (const Case& c : cases) {
    // No automatic trace, since one case passes a --trace of its own.
    RunResult r = run(c.args, false);
    // Code 2 is for a bad command line, script or trace path; faults in the game's assets end with
    // 1 in the tests below.
    EXPECT_EQ(r.code, 2) << c.message << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos)
        << "wanted: " << c.message << "\ngot: " << r.output;
  }
}

TEST_F(AppRun, WindowedWithoutADisplayPointsToHeadless) {
  // Both variables are removed for this run only, so the test gives the same result on a desktop
  // as on a machine without a display.
  RunResult r = run({"--frames", "1"}, false, "env -u DISPLAY -u WAYLAND_DISPLAY");
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.output.find("no display found"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
}

TEST_F(AppRun, ValidatorListsEveryFault) {
  // Four separate faults in one tree, all expected from a single run: a missing scene file, an
  // unknown component, a number in place of a string and a missing model. The prefabs are not
  // mentioned by the scene and must be checked all the same.
  write("assets/build.json", R"([{"index": 0, "name": "A", "path": "scenes/a.json"},
                                 {"index": 1, "name": "B", "path": "scenes/gone.json"}])");
  write("assets/scenes/a.json", R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})");
  write("assets/prefabs/p.json", R"({"name": "P", "components": [{"type": "Text", "text": 3}]})");
  write("assets/prefabs/q.json",
        R"({"name": "Q", "components": [{"type": "MeshRenderer", "mesh": "models/gone.glb"}]})");
  RunResult bad = run({"--validate", "--assets", path("assets").string()}, false);
  EXPECT_EQ(bad.code, 1) << bad.output;
  // The part after the file name is the path inside the JSON, counted from 0: /1/path is the path
  // of the second entry.
  EXPECT_NE(bad.output.find("build.json: /1/path: no scene file 'scenes/gone.json'"), std::string::npos)
      << bad.output;
  EXPECT_NE(bad.output.find("scenes/a.json: /objects/0/components/0/type: unknown component type 'Nope'"),
            std::string::npos)
      << bad.output;
  EXPECT_NE(bad.output.find("prefabs/p.json: /components/0/text: expected a string"), std::string::npos)
      << bad.output;
  const size_t model = bad.output.find("prefabs/q.json: /components/0/mesh: ");
  ASSERT_NE(model, std::string::npos) << bad.output;
  // Searched from the position of the fault, so the file name has to come after it while the
  // wording in between stays open.
  EXPECT_NE(bad.output.find("gone.glb", model), std::string::npos) << bad.output;

  // Repairs the same tree in place: both JSON files are overwritten and the faulty prefabs
  // removed, so the second run has to find nothing.
  write("assets/build.json", R"([{"index": 0, "name": "A", "path": "scenes/a.json"}])");
  write("assets/scenes/a.json",
        R"({"objects": [{"name": "X", "components": [{"type": "Text", "text": "hi"}]}]})");
  fs::remove_all(path("assets/prefabs"));
  RunResult good = run({"--validate", "--assets", path("assets").string()}, false);
  EXPECT_EQ(good.code, 0) << good.output;
  EXPECT_NE(good.output.find("no faults"), std::string::npos) << good.output;
}

// A game folder whose animation, sound and scene files are damaged as a
// broken disk or a bad edit leaves them.
class DamagedAssets : public AppRun {
 protected:
  void SetUp() override {
    // The base has to go first because write() needs the scratch folder it sets up.
    AppRun::SetUp();
    write("assets/build.json", R"([{"index": 0, "name": "A", "path": "scenes/a.json"}])");
    write("assets/scenes/a.json", R"({"objects": [{"name": "Rig", "children": [{"name": "Arm"}],
        "components": [{"type": "Animator", "controller": "anim/rig/rig.controller.json"}]}]})");
    // The clip is named without folder or extension and stands for the wave.json beside the
    // controller.
    write("assets/anim/rig/rig.controller.json", R"({"states": [{"name": "Wave", "clip": "wave"}]})");
    // Read only when its state first plays, so a run meets it late.
    write("assets/anim/rig/wave.json",
          R"({"name": "wave", "tracks": [{"path": "Arm", "position": [[1e999, [0, 0, 0]]]}]})");
  }
};

TEST_F(DamagedAssets, TheValidatorReadsEveryAnimationAndSoundFile) {
  // Cut off in the middle of a track and named by no controller, so it is found only if the
  // validator goes through the folder itself. The sound file has the right opening letters but no
  // readable content.
  write("assets/anim/rig/unused.json", R"({"name": "unused", "tracks": [{"path": "Arm", )");
  write("assets/sounds/noise.wav", "RIFF....WAVEjunk");
  write("assets/materials.json", R"({"wood": {"shininess": 1e999}})");
  RunResult r = run({"--validate", "--assets", path("assets").string()}, false);
  EXPECT_EQ(r.code, 1) << r.output;
  // The damaged wave.json is expected twice: once for its own content and once where the
  // controller refers to it.
  for (const char* fault : {
           "anim/rig/wave.json: /tracks/0/position/0/0: not valid JSON at line 1, column",
           "anim/rig/rig.controller.json: /states/0/clip: clip 'wave' could not be loaded",
           "anim/rig/unused.json: /tracks/0: not valid JSON at line 1",
           "sounds/noise.wav: 'sounds/noise.wav' is not a sound file the game can read",
           "materials.json: /wood/shininess: not valid JSON at line 1, column",
       })
    EXPECT_NE(r.output.find(fault), std::string::npos) << fault << "\nin:\n" << r.output;
}

TEST_F(DamagedAssets, ARunPlaysOnWithoutTheDamagedClip) {
  RunResult r = run({"--headless", "--assets", path("assets").string(), "--frames", "10"});
  EXPECT_EQ(r.code, 0) << r.output;
  // The fault is printed although the run goes on and exits with 0.
  EXPECT_NE(r.output.find("wave.json: /tracks/0/position/0/0: not valid JSON"), std::string::npos)
      << r.output;
}

TEST_F(DamagedAssets, ARunOfADamagedSceneEndsWithItsFault) {
  std::string deep = R"({"name": "Leaf"})";
  // Wraps the object from the inside out, giving 10000 levels in roughly 290 KB of text. It has to
  // be refused with a message rather than exhaust the stack.
  for (int i = 0; i < 10000; ++i) deep = R"({"name": "L", "children": [)" + deep + "]}";
  // 1e999 is too large even for a double and fails while parsing; 1e39 fits a double but exceeds
  // the float limit of about 3.4e38, so it is refused later with another message. The deep case
  // checks just the start of the path, which leaves the exact depth limit open.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"objects": [{"name": "A", "transform": {"scale": 1e999}}]})",
       "scenes/a.json: /objects/0/transform/scale: not valid JSON at line 1, column"},
      {R"({"objects": [{"name": "A", "transform": {"scale": 1e39}}]})",
       "scenes/a.json: /objects/0/transform/scale: number out of range"},
      {R"({"objects": [)" + deep + "]}", "scenes/a.json: /objects/0/children/0/children/0"},
      {"", "scenes/a.json: empty"},
  };
  for (const auto& [scene, fault] : cases) {
    SCOPED_TRACE(fault);
    write("assets/scenes/a.json", scene);
    RunResult r = run({"--headless", "--assets", path("assets").string(), "--frames", "10"});
    EXPECT_EQ(r.code, 1) << r.output;  // an abort or a crash is no exit code at all
    EXPECT_NE(r.output.find("the start scene 'A' was refused"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(fault), std::string::npos) << r.output;
  }
}

TEST_F(AppRun, HelpAndVersion) {
  RunResult h = run({"--help"}, false);
  EXPECT_EQ(h.code, 0);
  EXPECT_NE(h.output.find("--headless"), std::string::npos);
  // run() still adds --data-dir here, so --help and --version have to work with other options
  // present.
  RunResult v = run({"--version"}, false);
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.output.rfind("nappy-havoc ", 0), 0u) << v.output;
}

// The road of a throw on the real game scene, driven as a tester would: the
// console puts the baby next to the football and aims the camera at it, the
// pick button picks it up and, once it is in the hand, throws it.
constexpr const char* kThrowScript =
    "0    do teleport Player 5 0.1 0   # the hall, a metre from the football\n"
    "20   do aim football\n"
    "25   press Pick                   # into the hand over 0.3 s\n"
    "50   do aim FenceW                # down the hall, past the throw's range\n"
    "70   press Pick                   # the throw clip releases it 0.35 s in\n"
    "140  do dump\n";

TEST_F(AppRun, ScriptedPickAndThrowOnTheGameScene) {
  // The pick at 25 takes 0.3 s, or 18 frames, so the ball is in the hand near frame 43, before the
  // new aim at 50. The release comes about 21 frames after the press at 70, near 91, which leaves
  // some 50 frames of flight before the dump.
  write("throw.txt", kThrowScript);
  RunResult r =
      run({"--headless", "--scene", "Game", "--frames", "150", "--script", path("throw.txt").string()});
  ASSERT_EQ(r.code, 0) << r.output;
  // A misspelt object or a failed aim would otherwise show only as a puzzling result further down.
  for (auto& c : r.ofType("command")) EXPECT_TRUE(c["ok"].get<bool>()) << c.dump();

  auto picks = r.ofType("pick");
  ASSERT_EQ(picks.size(), 1u) << r.traceText;
  EXPECT_EQ(picks[0]["object"], "football");
  EXPECT_EQ(picks[0]["frame"], 25);

  auto throws = r.ofType("throw");
  ASSERT_EQ(throws.size(), 1u) << r.traceText;
  const json& t = throws[0];
  EXPECT_EQ(t["object"], "football");
  // Only a lower bound, because the clip decides when the ball leaves the hand.
  EXPECT_GE(t["frame"].get<int>(), 70);
  // Nothing under the centre dot within range: the plain throw along the
  // camera's horizontal aim (down -X), plus the upward part.
  EXPECT_NEAR(t["vx"].get<double>(), -10, 0.5);
  EXPECT_NEAR(t["vz"].get<double>(), 0, 0.5);
  EXPECT_GT(t["vy"].get<double>(), 0);

  bool released = false;
  for (auto& e : r.ofType("anim_event"))
    released =
        released || (e["function"] == "ThrowObject" && e["received"].get<bool>() && e["frame"] == t["frame"]);
  EXPECT_TRUE(released) << "the throw comes from the clip event";

  bool flew = false;
  // If the ball were still under its old parent, no path would match and flew would stay false.
  // The limit of 3 asks for more than a metre of travel.
  for (auto& o : r.ofType("object"))  // thrown, it leaves "Props" for the scene root
    if (o["path"] == "football") flew = o["x"].get<double>() < 3.0;  // it lay at x = 4
  EXPECT_TRUE(flew) << r.traceText;
}

// --report-start: one line after the first frame, none when no frame runs,
// and the trace untouched.
TEST_F(AppRun, ReportStartSaysOnceWhenTheFirstFrameIsDone) {
  // Counts the marker by searching on from one character past each find; none gives 0.
  auto count = [](const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("FIRST_FRAME unix_us="); at != std::string::npos;
         at = text.find("FIRST_FRAME unix_us=", at + 1))
      ++n;
    return n;
  };
  // The same run without the option, as the measure for both the output and the trace.
  RunResult plain = run({"--headless", "--scene", "Game", "--frames", "3"});
  fs::remove_all(path("data"));
  RunResult r = run({"--headless", "--scene", "Game", "--frames", "3", "--report-start"});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(count(r.output), 1u) << r.output;
  EXPECT_NE(r.output.find(" main_us="), std::string::npos) << r.output;
  // The phases of the start, each with the memory resident then.
  EXPECT_NE(r.output.find("START_PHASES scene="), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("START_RSS_KB scene="), std::string::npos) << r.output;
  EXPECT_EQ(count(plain.output), 0u) << "only when asked for";
  EXPECT_EQ(plain.output.find("START_PHASES"), std::string::npos) << "only when asked for";
  // The report carries clock times, which differ from run to run, so they may appear in the output
  // but not in the trace.
  EXPECT_EQ(plain.traceText, r.traceText);
  fs::remove_all(path("data"));
  EXPECT_EQ(count(run({"--headless", "--frames", "0", "--report-start"}).output), 0u) << "no frame, no line";
}

// --summary: a few lines on stdout at the end, counted from what the game
// traces, and not a byte of difference in the trace itself.
TEST_F(AppRun, SummaryTellsWhatTheRunDidAndLeavesTheTraceAlone) {
  write("throw.txt", kThrowScript);
  std::vector<std::string> args = {
      "--headless", "--scene", "Game", "--frames", "150", "--script", path("throw.txt").string()};
  RunResult plain = run(args);
  fs::remove_all(path("data"));
  args.push_back("--summary");
  RunResult r = run(args);
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(plain.traceText, r.traceText);
  EXPECT_EQ(plain.output.find("Run summary"), std::string::npos) << "only when asked for";

  // Returns one output line from the given start up to its line break. When there is none it
  // returns a message with the whole output, so the failed comparison shows what was printed.
  auto line = [&r](const std::string& start) {
    size_t at = r.output.find(start);
    if (at == std::string::npos)
      return std::string("(no line starting '" + start + "' in:\n" + r.output + ")");
    return r.output.substr(at, r.output.find('\n', at) - at);
  };
  // 150 frames at 60 a second are 2.5 s, and seed 1 is what the run uses when no --seed is given.
  EXPECT_EQ(line("Run summary"), "Run summary: 150 frames, 2.5 s of game time (seed 1)");
  EXPECT_EQ(line("  picks"), "  picks:             1");
  EXPECT_EQ(line("  throws"), "  throws:            1");
  EXPECT_EQ(line("  hits on GrandPa"), "  hits on GrandPa:   0");
  EXPECT_EQ(line("  caught"), "  caught:            no");
  EXPECT_EQ(line("  objectives done"), "  objectives done:   none");
  // The number of walks is taken from the trace instead of being fixed here, so a change in
  // GrandPa's routes does not break the test, only a summary that disagrees with the trace.
  size_t walks = r.ofType("grandpa_route").size();
  ASSERT_GE(walks, 1u) << "GrandPa sets off at once";
  std::string rooms = line("  GrandPa walked to: ");
  EXPECT_NE(rooms.find("(" + std::to_string(walks) + (walks == 1 ? " walk)" : " walks)")), std::string::npos)
      << rooms;
  EXPECT_NE(r.output.find("xvfb-run.sh "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("--seed 1 --frame-time 0.016666668 --frames 150 --script "), std::string::npos)
      << r.output;
  // The picture is taken at the last frame, the same 150 the command runs for.
  EXPECT_NE(r.output.find("--screenshot nappy-havoc-end.png@150\n"), std::string::npos) << r.output;
}

}  // namespace
