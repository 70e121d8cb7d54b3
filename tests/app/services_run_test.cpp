// The start-up services and the review prompt in the real game, run headless
// with scripts and read back from the trace: the review is asked for 30 s of
// game time after the game scene starts (not before, not while paused, not
// at all when the scene is left first, again on every load), a failed
// request never launches; the services start once from the splash in their
// order; and an attribution key given to the services object is written
// nowhere the game writes.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct RunResult {
  int code = -1;
  std::string output;  // stdout and stderr
  std::string traceText;
  std::vector<json> events;

  // Service events of one call and phase, in order.
  std::vector<json> service(const std::string& call, const std::string& phase) const {
    std::vector<json> out;
    for (const json& e : events)
      if (e["type"] == "service" && e["call"] == call && e["phase"] == phase) out.push_back(e);
    return out;
  }
  std::vector<int> frames(const std::string& call, const std::string& phase) const {
    std::vector<int> out;
    for (const json& e : service(call, phase)) out.push_back(e["frame"].get<int>());
    return out;
  }
};

class ServicesRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::temp_directory_path() / ("nh_services_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path path(const std::string& rel) const { return dir_ / rel; }

  RunResult run(const std::string& script, std::vector<std::string> args) {
    std::ofstream(path("script.txt")) << script;
    args.insert(args.end(), {"--headless", "--script", path("script.txt").string(), "--trace",
                             path("trace.jsonl").string(), "--data-dir", path("data").string()});
    std::string cmd = quote(NH_APP_BINARY);
    for (auto& a : args) cmd += " " + quote(a);
    cmd += " > " + quote(path("out.txt").string()) + " 2>&1";
    RunResult r;
    int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.output = readAll(path("out.txt"));
    r.traceText = readAll(path("trace.jsonl"));
    std::istringstream lines(r.traceText);
    for (std::string line; std::getline(lines, line);) {
      json j = json::parse(line, nullptr, false);
      if (!j.is_discarded()) r.events.push_back(j);
    }
    return r;
  }

  fs::path dir_;
};

// ---- the review prompt ----------------------------------------------------

// Frames of a tenth of a second: the game scene starts in frame 1 (0.1 s),
// so an undisturbed request comes in frame 301.
struct ReviewCase {
  const char* name;
  const char* script;
  int frames;
  std::vector<int> requests;  // the frames the requests are made in
  int launches;
  const char* launchError;  // of the last launch, "" when there is none
};
void PrintTo(const ReviewCase& c, std::ostream* os) { *os << c.name; }

class ReviewPrompt : public ServicesRun, public ::testing::WithParamInterface<ReviewCase> {};

TEST_P(ReviewPrompt, IsAskedForThirtySecondsOfPlayAfterTheSceneStarts) {
  const ReviewCase& c = GetParam();
  RunResult r =
      run(c.script, {"--scene", "Game", "--frame-time", "0.1", "--frames", std::to_string(c.frames)});
  ASSERT_EQ(r.code, 0) << r.output;
  for (const json& e : r.events) {
    if (e["type"] == "command") {
      EXPECT_NE(e.value("ok", true), false) << e.dump();
    }
    EXPECT_NE(e["type"], "error") << e.dump();
  }
  std::vector<int> requests = r.frames("requestReviewFlow", "call");
  ASSERT_EQ(requests.size(), c.requests.size()) << r.traceText;
  for (size_t i = 0; i < requests.size(); ++i) EXPECT_NEAR(requests[i], c.requests[i], 1) << "request " << i;
  for (const json& e : r.service("requestReviewFlow", "call"))
    EXPECT_GE(e["t"].get<double>(), 30.1 - 1e-3) << "asked before 30 s of game time";

  std::vector<json> launches = r.service("launchReviewFlow", "call");
  EXPECT_EQ(static_cast<int>(launches.size()), c.launches);
  std::vector<json> answered = r.service("launchReviewFlow", "done");
  ASSERT_EQ(answered.size(), launches.size());
  if (!answered.empty()) {
    EXPECT_EQ(answered.back()["error"], c.launchError);
  }
  // Each launch follows a request that succeeded, with its ticket.
  std::vector<json> done = r.service("requestReviewFlow", "done");
  for (const json& l : launches) {
    bool fromTicket = false;
    for (const json& d : done)
      fromTicket =
          fromTicket || (d["error"] == "None" && d["ticket"] == l["ticket"] && d["frame"] < l["frame"]);
    EXPECT_TRUE(fromTicket) << l.dump();
  }
}

const ReviewCase kReviewCases[] = {
    {"Undisturbed", "", 340, {301}, 1, "None"},
    {"NotBeforeThirtySeconds", "", 300, {}, 0, ""},
    {"PauseHoldsTheWait", "100 key Escape\n200 key Escape\n", 440, {401}, 1, "None"},
    {"TimeScaleZeroHoldsTheWait", "50 do timescale 0\n80 do timescale 1\n", 380, {331}, 1, "None"},
    {"LeavingFirstAsksNothing", "200 do scene MainMenu\n", 600, {}, 0, ""},
    {"AReloadStartsTheWaitAgain", "200 do scene Game\n", 540, {501}, 1, "None"},
    {"EachLoadAsksAgain", "350 do scene Game\n", 700, {301, 651}, 2, "None"},
    {"AFailedRequestNeverLaunches", "0 do review fail request\n", 400, {301}, 0, ""},
    {"AFailedLaunchIsLeftAlone", "0 do review fail launch\n", 400, {301}, 1, "Unavailable"},
};
INSTANTIATE_TEST_SUITE_P(Game, ReviewPrompt, ::testing::ValuesIn(kReviewCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the services object ----------------------------------------------------

// From launch: the splash's services object starts everything once, in its
// order, and stays the only one however often the scenes change (the splash
// loaded again brings a second, which goes at once).
TEST_F(ServicesRun, StartOnceFromTheSplashInTheirOrder) {
  RunResult r =
      run("30 do scene MainMenu\n40 do scene Game\n60 do scene Splash\n80 do scene Game\n100 do dump\n",
          {"--frame-time", "0.1", "--frames", "101"});
  ASSERT_EQ(r.code, 0) << r.output;
  std::vector<std::string> steps;
  for (const json& e : r.events) {
    const std::string type = e["type"];
    if (type == "screenSleep") steps.push_back("screen " + e["timeout"].get<std::string>());
    if (type == "service" && e["service"] != "review" && e["call"] != "screenView")
      steps.push_back(e["service"].get<std::string>() + " " + e["call"].get<std::string>() + " " +
                      e["phase"].get<std::string>());
  }
  const std::vector<std::string> expected = {"screen never",
                                             "attribution preInit call",
                                             "attribution init call",
                                             "analytics checkAndFixDependencies call",
                                             "analytics checkAndFixDependencies done",
                                             "analytics setCollectionEnabled call",
                                             "attribution init done"};
  EXPECT_EQ(steps, expected) << r.traceText;
  int servicesObjects = 0;
  for (const json& e : r.events)
    if (e["type"] == "object" &&
        e["components"].get<std::string>().find("BrindleAdsManager") != std::string::npos)
      ++servicesObjects;
  EXPECT_EQ(servicesObjects, 1);
  // Collection is on from the check to the end of the run: every later scene is a screen view.
  int views = 0;
  for (const json& e : r.events) views += e["type"] == "service" && e["call"] == "screenView";
  EXPECT_GE(views, 4);
}

// A key handed to the services object (here through a copy of the splash
// scene; a real build gives it through the AttributionAppKey cache
// variable) reaches the service and appears nowhere the game writes: the
// output, the trace, the settings store, any file of the data folder.
TEST_F(ServicesRun, TheAttributionKeyIsWrittenNowhere) {
  const std::string key = "Sentinel-Scene-Key-a71be4";
  const fs::path source = fs::path(NH_SOURCE_DIR) / "assets";
  const fs::path assets = path("assets");
  fs::create_directories(assets / "scenes");
  for (const auto& entry : fs::directory_iterator(source))
    if (entry.path().filename() != "scenes")
      fs::create_directory_symlink(entry.path(), assets / entry.path().filename());
  for (const auto& entry : fs::directory_iterator(source / "scenes"))
    if (entry.path().filename() != "splash.json")
      fs::create_symlink(entry.path(), assets / "scenes" / entry.path().filename());
  json splash = json::parse(readAll(source / "scenes" / "splash.json"));
  bool placed = false;
  for (json& o : splash["objects"])
    for (json& c : o["components"])
      if (c["type"] == "BrindleAdsManager") {
        c["AttributionAppKey"] = key;
        placed = true;
      }
  ASSERT_TRUE(placed) << "the splash holds no services object";
  std::ofstream(assets / "scenes" / "splash.json") << splash.dump(1);

  RunResult r =
      run("30 do scene Game\n45 do pref int CurrentLevel 1\n60 do dump\n70 do scene MainMenu\n",
          // --debug-log: the splash would otherwise switch off the
          // very log lines the key must stay out of.
          {"--assets", assets.string(), "--frame-time", "0.1", "--frames", "90", "--summary", "--debug-log"});
  ASSERT_EQ(r.code, 0) << r.output;
  std::vector<json> init = r.service("init", "call");
  ASSERT_EQ(init.size(), 1u) << r.traceText;
  EXPECT_EQ(init[0]["appKey"], "given");
  EXPECT_TRUE(init[0]["logEnabled"].get<bool>());
  std::vector<json> done = r.service("init", "done");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0]["code"], 0) << "the service did not get the key";

  EXPECT_NE(r.output.find("Attribution (stand-in"), std::string::npos) << "the service's own log was on";
  EXPECT_EQ(r.output.find(key), std::string::npos) << r.output;
  EXPECT_EQ(r.traceText.find(key), std::string::npos);
  ASSERT_TRUE(fs::exists(path("data")));
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(path("data"))) {
    if (!entry.is_regular_file()) continue;
    ++files;
    EXPECT_EQ(readAll(entry.path()).find(key), std::string::npos) << entry.path();
  }
  EXPECT_GE(files, 1) << "the settings store was not written";
}

}  // namespace
