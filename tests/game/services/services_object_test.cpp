// The services object on small scenes made in code: its creation and
// start-up order, one object per run across scene changes however many
// scenes hold one, an Instance that never points at a destroyed object, and
// the build's attribution key reaching the service while never appearing in
// the error output, the log, the trace or the settings store.

#include <gmock/gmock.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/prefs/player_prefs.h"
#include "engine/services/services.h"
#include "game/core/GameTexts.h"
#include "game/services/BrindleAdsManager.h"
#include "tests/support/log_watch.h"

namespace game {
namespace {
namespace fs = std::filesystem;
using engine::GameObject;
using engine::SceneManager;
using engine::TraceEvent;
using ::testing::ElementsAre;

// These tests drive a small scene table through the scene manager and then read what happened from
// the trace events captured in memory. The fixture resets the world, scenes, services and
// application, as these are process-wide state that would leak from one test to the next. A test
// builds the table, loads the splash with loadNow, ticks the world so pending answers arrive, and
// then counts or orders the captured events. The table must be set before the first load, and the
// ticks must come before the checks.
constexpr const char* kBuildKey = NH_ATTRIBUTION_APP_KEY;  // the made-up key of this test's build
constexpr float kFrame = 0.1f;

// The default name is the one the stay test expects on the surviving object, so extra objects need
// another name to be told apart.
GameObject* servicesObject(const char* name = "BrindleAdsManager") {
  GameObject* go = GameObject::Create(name);
  go->AddComponent<BrindleAdsManager>();
  return go;
}

// A file that cannot be opened reads as an empty string, just like an empty file. A search for
// absent text would pass on either, so the key test checks sizes first.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Which scenes hold a services object besides the splash's, and how many.
struct Layout {
  int inSplash = 1;
  int inGame = 0;
};

class ServicesObject : public ::testing::Test {
 protected:
  // Capture starts after the resets, so events they cause are not counted. The log watch is a
  // member and is already listening by then.
  void SetUp() override {
    engine::Log::setQuiet(true);
    engine::World::get().reset();
    SceneManager::reset();
    engine::Application::resetForTests();
    engine::resetServicesForTests();
    BrindleAdsManager::Instance.reset();
    engine::Trace::setCapture(true);
    engine::Trace::clearCaptured();
  }
  void TearDown() override {
    // Checked before the resets below, so only what was logged up to the end of the test body is
    // judged.
    watch_.check();
    engine::Trace::setCapture(false);
    engine::Trace::clearCaptured();
    engine::World::get().reset();
    SceneManager::reset();
    engine::resetServicesForTests();
    engine::Application::resetForTests();
    engine::Log::setQuiet(false);
  }
  void buildScenes(Layout layout) {
    // The lambdas run at each later scene load, long after this function has returned, so they
    // hold the layout by value.
    SceneManager::setBuildTable({
        {0, "Splash", "",
         [layout] {
           GameObject::Create("Title");
           // Only the first object gets the usual name; a second one is "Another", which lets a
           // test see by name which of the two won.
           for (int i = 0; i < layout.inSplash; ++i) servicesObject(i == 0 ? "BrindleAdsManager" : "Another");
         }},
        {1, "MainMenu", "", [] { GameObject::Create("Menu"); }},
        {2, "Game", "",
         [layout] {
           GameObject::Create("House");
           for (int i = 0; i < layout.inGame; ++i) servicesObject("LateServices");
         }},
    });
  }
  // Thirty ticks of 0.1 make three seconds of game time, the span within which the tests expect
  // the services' answers.
  static void frames(int n) {
    for (int i = 0; i < n; ++i) engine::World::get().tick(kFrame);
  }
  // An object queued for destruction can still be in the world's list, so it is skipped here and
  // does not count as a second live one.
  static std::vector<BrindleAdsManager*> live() {
    std::vector<BrindleAdsManager*> out;
    for (auto& go : engine::World::get().objects())
      if (!go->destroyQueued())
        if (auto* m = go->GetComponent<BrindleAdsManager>()) out.push_back(m);
    return out;
  }
  // Counts requests only: "init" is also traced with the phase "done" when its answer comes, which
  // would double the number. The service's name is not compared.
  static int count(const std::string& call) {
    int n = 0;
    for (const TraceEvent& e : engine::Trace::captured())
      if (e.type == "service" && e.str("call") == call && e.str("phase") == "call") ++n;
    return n;
  }
  test_support::LogWatch watch_;
};

// What the object does, in the order it does it: the screen, then the
// attribution, then the analytics check, and their answers as they come.
TEST_F(ServicesObject, StartsTheServicesInItsOrder) {
  buildScenes({});
  ASSERT_TRUE(SceneManager::loadNow(0));
  frames(30);
  std::vector<std::string> steps;
  // Only these log lines enter the list, since the exact match below would break on any unrelated
  // message. The "0" is the answer code that the callback appends to its text.
  const std::vector<std::string> ours = {
      std::string(texts::kLogAttributionStart), std::string(texts::kLogAnalyticsEnabling),
      std::string(texts::kLogInitSuccessCallback) + "0", std::string(texts::kLogAttributionReady)};
  for (const TraceEvent& e : engine::Trace::captured()) {
    if (e.type == "screenSleep") steps.push_back("screen " + e.str("timeout"));
    if (e.type == "service") steps.push_back(e.str("service") + " " + e.str("call") + " " + e.str("phase"));
    if (e.type == "log" && std::find(ours.begin(), ours.end(), e.str("message")) != ours.end())
      steps.push_back("log " + e.str("message"));
  }
  EXPECT_THAT(steps, ElementsAre("screen never",              //
                                 "log " + ours[0],            //
                                 "attribution preInit call",  //
                                 "attribution init call",     //
                                 "analytics checkAndFixDependencies call",
                                 "analytics checkAndFixDependencies done",  //
                                 "log " + ours[1],                          //
                                 "analytics setCollectionEnabled call",     //
                                 "attribution init done",                   //
                                 "attribution remoteConfig call",           //
                                 "log " + ours[2],                          //
                                 "log " + ours[3]));
  EXPECT_EQ(engine::Application::sleepTimeout(), engine::SleepTimeout::NeverSleep);
  EXPECT_TRUE(engine::AnalyticsService::collectionEnabled());
}

TEST_F(ServicesObject, UnresolvedAnalyticsIsLoggedByStatusAndStaysOff) {
  // Set before the scene load, so the answer is in place when the object makes its check.
  // TearDown's service reset follows each test.
  engine::AnalyticsService::setCheckAnswer(engine::DependencyStatus::UnavailableUpdateRequired);
  buildScenes({});
  ASSERT_TRUE(SceneManager::loadNow(0));
  frames(30);
  std::vector<std::string> messages;
  for (const TraceEvent& e : engine::Trace::captured())
    if (e.type == "log") messages.push_back(e.str("message"));
  EXPECT_THAT(messages,
              ::testing::Contains(std::string(texts::kLogAnalyticsUnresolved) + "UnavailableUpdateRequired"));
  EXPECT_THAT(messages, ::testing::Not(::testing::Contains(std::string(texts::kLogAnalyticsEnabling))));
  EXPECT_EQ(count("setCollectionEnabled"), 0);
  EXPECT_FALSE(engine::AnalyticsService::collectionEnabled());
  EXPECT_EQ(count("init"), 1) << "the attribution starts whatever the analytics says";
}

struct StayCase {
  const char* name;
  Layout layout;
  int discarded;  // services objects destroyed on creation over the whole walk
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StayCase. Failures then show the case name, not raw bytes.
void PrintTo(const StayCase& c, std::ostream* os) { *os << c.name; }

class OneServicesObject : public ServicesObject, public ::testing::WithParamInterface<StayCase> {};

TEST_P(OneServicesObject, SurvivesEverySceneChangeAndDiscardsTheOthers) {
  const StayCase& c = GetParam();
  buildScenes(c.layout);
  ASSERT_TRUE(SceneManager::loadNow(0));
  // Read with no tick in between: Instance has to be set by the time loadNow returns.
  BrindleAdsManager* first = BrindleAdsManager::Instance.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gameObject()->name, "BrindleAdsManager") << "the first in the scene wins";
  frames(1);
  // The walk enters the game scene three times, once as a reload of itself (2, 2), and the splash
  // once more. The discard counts in kStayCases depend on this list, so change both together.
  for (int scene : {1, 2, 1, 2, 2, 0, 1}) {
    SceneManager::LoadScene(scene);
    frames(3);
    SCOPED_TRACE(SceneManager::GetActiveScene().name);
    // Compares the pointer as well as the number: a single live object that had replaced the first
    // would fail.
    EXPECT_THAT(live(), ElementsAre(first));
    EXPECT_EQ(BrindleAdsManager::Instance.get(), first);
  }
  frames(30);
  EXPECT_EQ(count("preInit"), 1);
  EXPECT_EQ(count("init"), 1);
  EXPECT_EQ(count("checkAndFixDependencies"), 1);
  // The count covers the first splash load too. rfind with position 0 is a prefix test, so text
  // after the constant does not matter.
  int discarded = 0;
  for (const TraceEvent& e : engine::Trace::captured())
    if (e.type == "log" && e.str("message").rfind(texts::kLogServicesDiscarded, 0) == 0) ++discarded;
  EXPECT_EQ(discarded, c.discarded);
  EXPECT_EQ(engine::Application::sleepTimeout(), engine::SleepTimeout::NeverSleep);
}

// With {1, 1}, three game loads and one splash reload discard 3 + 1 = 4. With {2, 0}, the first
// load discards one and the reload two, giving 3.
const StayCase kStayCases[] = {
    {"OnlyTheSplashHoldsOne", {1, 0}, 1},  // the splash loaded again brings a second
    {"TheGameSceneHoldsOneToo", {1, 1}, 4},
    {"TheSplashHoldsTwo", {2, 0}, 3},
};
INSTANTIATE_TEST_SUITE_P(Scenes, OneServicesObject, ::testing::ValuesIn(kStayCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServicesObject, InstanceReadsEmptyOnceItsObjectIsGone) {
  buildScenes({});
  ASSERT_TRUE(SceneManager::loadNow(0));
  // Kept to one tick so that the attribution's answer is still pending when the object is
  // destroyed; a longer wait would log the callback and fail the loop at the end.
  frames(1);
  ASSERT_TRUE(BrindleAdsManager::Instance);
  engine::Destroy(BrindleAdsManager::Instance->gameObject());
  frames(1);
  EXPECT_FALSE(BrindleAdsManager::Instance);
  EXPECT_EQ(BrindleAdsManager::Instance.get(), nullptr);
  // Its pending answers find no object and are dropped.
  frames(30);
  for (const TraceEvent& e : engine::Trace::captured())
    EXPECT_NE(e.str("message").rfind(texts::kLogInitSuccessCallback, 0), 0u)
        << "called back on a destroyed object";
}

// The key the build was configured with is handed to the service (it
// answers Success) and written nowhere: not to the error output, the log,
// the trace file, the settings store or anything else in the data folder.
TEST_F(ServicesObject, TheBuildsKeyReachesTheServiceAndNothingElse) {
  // The process id keeps test processes running side by side out of each other's folder;
  // remove_all clears what an earlier run with the same id left.
  const fs::path dir = fs::temp_directory_path() / ("nh_services_key_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  ASSERT_TRUE(engine::PlayerPrefs::open(dir / "data"));
  std::string error;
  ASSERT_TRUE(engine::Trace::open((dir / "trace.jsonl").string(), &error)) << error;
  std::vector<std::string> logged;
  int sink =
      engine::Log::addSink([&logged](engine::LogLevel, std::string_view m) { logged.emplace_back(m); });
  // The error output to a file for the length of the run.
  std::fflush(stderr);
  // Keeps the real error output open under another descriptor, so it can be put back after the
  // run.
  const int savedErr = ::dup(2);
  FILE* errFile = std::fopen((dir / "stderr.txt").c_str(), "w");
  ASSERT_NE(errFile, nullptr);
  ::dup2(::fileno(errFile), 2);
  // Turned on only once descriptor 2 points at the file, so the printed lines land where they can
  // be searched.
  engine::Log::setQuiet(false);

  // A services object in the game scene too, so the search also covers what is written when a
  // second one is discarded.
  buildScenes({1, 1});
  ASSERT_TRUE(SceneManager::loadNow(0));
  frames(5);
  for (int scene : {1, 2, 1}) {
    SceneManager::LoadScene(scene);
    frames(10);
  }
  // Gives the settings store something to write, so the folder search has its saved data to look
  // through.
  engine::PlayerPrefs::SetInt("CurrentLevel", 2);
  EXPECT_TRUE(engine::PlayerPrefs::Save());

  engine::Log::setQuiet(true);
  // Flushed while descriptor 2 is still the file; buffered text would otherwise go to the real
  // error output and miss the search.
  std::fflush(stderr);
  ::dup2(savedErr, 2);
  ::close(savedErr);
  std::fclose(errFile);
  // The sink writes into the local vector by reference, so it must be gone before that vector is.
  engine::Log::removeSink(sink);
  EXPECT_TRUE(engine::Trace::close());

  int answers = 0;
  for (const TraceEvent& e : engine::Trace::captured()) {
    if (e.type == "service" && e.str("call") == "init" && e.str("phase") == "call") {
      // The trace holds the word "given" in the key's place, which shows that a key was passed
      // without showing which.
      EXPECT_EQ(e.str("appKey"), "given");
    }
    if (e.type == "service" && e.str("call") == "init" && e.str("phase") == "done") {
      ++answers;
      EXPECT_EQ(std::get<int64_t>(*e.get("code")), 0) << "the service did not get the build's key";
    }
  }
  EXPECT_EQ(answers, 1);

  const std::string key = kBuildKey;
  // A very short key could match unrelated text by chance, and an empty one would be found in
  // every file.
  ASSERT_GT(key.size(), 8u);
  EXPECT_GT(readAll(dir / "stderr.txt").size(), 0u) << "the log was on: the service's lines were printed";
  EXPECT_GT(readAll(dir / "trace.jsonl").size(), 0u);
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(readAll(entry.path()).find(key), std::string::npos) << entry.path();
    }
  }
  for (const std::string& line : logged) EXPECT_EQ(line.find(key), std::string::npos) << line;
  for (const TraceEvent& e : engine::Trace::captured())
    EXPECT_EQ(engine::Trace::toJsonLine(e).find(key), std::string::npos);
  engine::PlayerPrefs::resetForTests();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace game
