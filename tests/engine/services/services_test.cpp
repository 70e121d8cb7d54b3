// The service stand-ins: each answers later (never in the frame it was
// asked), on the main thread, with the codes the game checks; forced
// failures and statuses reach the answers; and the attribution key is never
// written anywhere, whatever the logging settings.

#include <gmock/gmock.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/services/service_pump.h"
#include "engine/services/services.h"

namespace engine {
namespace {
using ::testing::ElementsAre;

// Waits are counted in whole frames and multiplied by this, so a measured time can be off by one
// step. That is why the timing checks allow kFrame plus a small float margin.
constexpr float kFrame = 0.1f;  // seconds per test frame
// A text that no ordinary log line or trace event would contain, so a plain substring search is
// enough to show that the key was written.
constexpr const char* kSentinelKey = "Sentinel-Key-8f3a";

// World, scene manager, console, services and trace are process-wide, so the fixture resets them
// both before and after a test. Tests move time by hand with frames() and then read what the
// services left in the trace and in lines.
class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    World::get().reset();
    SceneManager::reset();
    console().clear();
    // Installed after the world, scene manager and console are reset, so those resets cannot wipe
    // anything it sets up there. The trace is cleared afterwards, so a test's event list starts
    // empty.
    installServices();
    Trace::setCapture(true);
    Trace::clearCaptured();
    // The sink captures this, so it must not outlive the fixture; TearDown removes it by the id
    // kept here.
    sink_ = Log::addSink([this](LogLevel level, std::string_view m) {
      lines.push_back(std::string(toString(level)) + ": " + std::string(m));
    });
  }
  void TearDown() override {
    // Goes first, so whatever the resets below may log no longer reaches this fixture.
    Log::removeSink(sink_);
    Trace::setCapture(false);
    Trace::clearCaptured();
    resetServicesForTests();
    console().clear();
    World::get().reset();
    SceneManager::reset();
    Log::setQuiet(false);
  }
  // One call with n = 10 is one second of real time. Time stands still between calls, which lets a
  // test look at the state just before an answer is due.
  static void frames(int n) {
    for (int i = 0; i < n; ++i) World::get().tick(kFrame);
  }
  // "service.call.phase" of every service event, in order.
  static std::vector<std::string> serviceEvents() {
    std::vector<std::string> out;
    for (const TraceEvent& e : Trace::captured())
      if (e.type == "service") out.push_back(e.str("service") + "." + e.str("call") + "." + e.str("phase"));
    return out;
  }
  // Later matches overwrite found, so the newest event wins when a call was made several times;
  // null means no match. The result points at the captured event itself, so read it before more is
  // captured or the capture is cleared.
  static const TraceEvent* lastService(const std::string& call, const std::string& phase) {
    const TraceEvent* found = nullptr;
    for (const TraceEvent& e : Trace::captured())
      if (e.type == "service" && e.str("call") == call && e.str("phase") == phase) found = &e;
    return found;
  }
  // Every captured trace event and log line as text.
  std::string everythingWritten() const {
    std::string all;
    // Searches run over the serialised form, so a key in any field of the event would show up, not
    // just in the fields a test knows about.
    for (const TraceEvent& e : Trace::captured()) all += Trace::toJsonLine(e) + "\n";
    for (const std::string& l : lines) all += l + "\n";
    return all;
  }
  // Each entry is "level: message". The sink fills it although SetUp made the log quiet, and
  // several tests count on that.
  std::vector<std::string> lines;

 private:
  int sink_ = 0;
};

// ---- review ---------------------------------------------------------------

struct ReviewCase {
  const char* name;
  const char* command;  // console line run first, "" for none
  // The errors expected from the two steps. When the request fails, the launch is still tried with
  // the ticket it left behind.
  ReviewError request, launch;
};
// googletest calls this to describe the parameter in its output; without it the struct would be
// dumped as raw bytes.
void PrintTo(const ReviewCase& c, std::ostream* os) { *os << c.name; }

class ReviewFlow : public ServicesTest, public ::testing::WithParamInterface<ReviewCase> {};

TEST_P(ReviewFlow, EachStepAnswersInALaterFrameWithItsError) {
  const ReviewCase& c = GetParam();
  if (*c.command) {
    ASSERT_TRUE(console().execute(c.command).ok);
  }
  ReviewClient client;
  auto request = client.RequestReviewFlow();
  frames(1);  // the frame it was asked in
  EXPECT_FALSE(request->isDone);
  // Starts at 1 because one frame has already run. The limit of 100 frames, 10 seconds, turns a
  // service that never answers into a failed assertion instead of an endless loop.
  int waited = 1;
  while (!request->isDone && waited < 100) {
    frames(1);
    ++waited;
  }
  ASSERT_TRUE(request->isDone);
  EXPECT_NEAR(waited * kFrame, ReviewService::kRequestSeconds, kFrame + 1e-4);
  EXPECT_EQ(request->error, c.request);
  // A ticket converts to true only after a successful request, so callers can test the ticket as
  // well as the error.
  EXPECT_EQ(static_cast<bool>(request->ticket), c.request == ReviewError::None);

  // Launched whatever the request said: in the RequestFails case the ticket is empty, and that is
  // where its InvalidTicket comes from.
  auto launch = client.LaunchReviewFlow(request->ticket);
  frames(1);
  EXPECT_FALSE(launch->isDone);
  frames(20);
  ASSERT_TRUE(launch->isDone);
  EXPECT_EQ(launch->error, c.launch);
  // The exact list shows that a failed step also writes both its call and its done event, and that
  // no step writes one twice.
  EXPECT_THAT(serviceEvents(), ElementsAre("review.requestReviewFlow.call", "review.requestReviewFlow.done",
                                           "review.launchReviewFlow.call", "review.launchReviewFlow.done"));
}

const ReviewCase kReviewCases[] = {
    {"NoFailure", "", ReviewError::None, ReviewError::None},
    {"RequestFails", "review fail request", ReviewError::Unavailable, ReviewError::InvalidTicket},
    {"LaunchFails", "review fail launch", ReviewError::None, ReviewError::Unavailable},
    {"FailureTakenBack", "review fail none", ReviewError::None, ReviewError::None},
};
INSTANTIATE_TEST_SUITE_P(Forced, ReviewFlow, ::testing::ValuesIn(kReviewCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServicesTest, ATicketIsGoodForOneLaunch) {
  ReviewClient client;
  auto request = client.RequestReviewFlow();
  frames(10);
  ASSERT_TRUE(request->ticket);
  // Both launches are asked before either has answered. The first still succeeds and the second is
  // refused, so overlapping calls cannot share a ticket.
  auto first = client.LaunchReviewFlow(request->ticket);
  auto second = client.LaunchReviewFlow(request->ticket);
  auto none = client.LaunchReviewFlow(ReviewTicket{});
  // An id that was never handed out: a non-empty ticket is not enough, the service has to know it.
  auto made_up = client.LaunchReviewFlow(ReviewTicket{request->ticket.id + 7});
  frames(20);
  EXPECT_EQ(first->error, ReviewError::None);
  EXPECT_EQ(second->error, ReviewError::InvalidTicket);
  EXPECT_EQ(none->error, ReviewError::InvalidTicket);
  EXPECT_EQ(made_up->error, ReviewError::InvalidTicket);
}

TEST_F(ServicesTest, AnswersComeInRealTimeWhileTheGameIsPausedAndAcrossSceneChanges) {
  SceneManager::setBuildTable({{0, "A", "", [] {}}, {1, "B", "", [] {}}});
  ASSERT_TRUE(SceneManager::loadNow(0));
  // With scaled time stopped, the second that frames(10) runs below counts only for something that
  // waits in real time.
  Time::timeScale = 0;
  ReviewClient client;
  auto request = client.RequestReviewFlow();
  // The scene changes while the request is pending, so an answer tied to an object of scene A
  // would be lost with it.
  SceneManager::LoadScene(1);
  frames(10);
  EXPECT_TRUE(request->isDone);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "B");
  // timeScale is static, so it is put back instead of leaving later tests with a stopped clock.
  Time::timeScale = 1;
}

TEST_F(ServicesTest, ConsoleRefusesWhatItCannotForce) {
  // Covers missing arguments, unknown values and unknown subcommands of both services. The checks
  // after the loop make sure a refused line also left the forced state untouched.
  for (const char* line : {"review", "review fail", "review fail sometimes", "review pass request",
                           "analytics status", "analytics status Fine", "analytics state Available"}) {
    CommandResult r = console().execute(line);
    EXPECT_FALSE(r.ok) << line;
  }
  EXPECT_EQ(ReviewService::forcedFailure(), ReviewFailure::None);
  EXPECT_EQ(AnalyticsService::checkAnswer(), DependencyStatus::Available);
}

// ---- attribution ----------------------------------------------------------

struct InitCase {
  const char* name;
  std::optional<std::string> preInitKey;  // nothing: no pre-initialisation
  std::string initKey;
  AttributionInitCode code;
};
void PrintTo(const InitCase& c, std::ostream* os) { *os << c.name; }

class AttributionInit : public ServicesTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(AttributionInit, CallsBackOnceWithItsCodeAndNeverWritesTheKey) {
  const InitCase& c = GetParam();
  std::vector<int> codes;
  AttributionConfig config;
  config.logEnabled = true;
  config.debugMode = true;  // the chattiest the service gets
  // Holds a reference to the local codes, which works because all the frames that can call back
  // run inside this test.
  config.initCompleted = [&codes](int code) { codes.push_back(code); };
  if (c.preInitKey) AttributionService::preInit(*c.preInitKey);
  AttributionService::init(c.initKey, config, {true, RemoteConfigMergeType::ByDefault, {}});
  frames(1);
  EXPECT_TRUE(codes.empty()) << "answered in the frame it was asked";
  frames(20);
  // One check for two rules: the callback ran exactly once, and it carried the expected code.
  EXPECT_THAT(codes, ElementsAre(static_cast<int>(c.code)));
  const TraceEvent* call = lastService("init", "call");
  ASSERT_NE(call, nullptr);
  // The trace tells only whether there was a key, which keeps the event useful without containing
  // the key.
  EXPECT_EQ(call->str("appKey"), c.initKey.empty() ? "none" : "given");
  // The remote configuration is fetched only by a service that started.
  EXPECT_EQ(lastService("remoteConfig", "call") != nullptr, c.code == AttributionInitCode::Success);

  for (const std::string& key : {std::string(kSentinelKey), c.initKey, c.preInitKey.value_or("")}) {
    // An empty string is found at position 0 of any text, so the case without a key would fail
    // here by itself; very short keys could match by chance.
    if (key.size() > 3) {
      EXPECT_EQ(everythingWritten().find(key), std::string::npos) << key;
    }
  }
}

// One character over the longest key accepted. It must stay above kInitCases, which copies it:
// globals in one file are initialised in the order they are written.
const std::string kLongKey(AttributionService::kMaxAppKeyLength + 1, 'k');
// The malformed keys are pre-initialised with the same text, so only their form can be the reason
// for the refusal. The last two rows use a well-formed key, leaving the missing or different
// pre-initialisation as the reason.
const InitCase kInitCases[] = {
    {"PreInitialisedWithTheSameKey", kSentinelKey, kSentinelKey, AttributionInitCode::Success},
    {"NoKeyInTheBuild", "", "", AttributionInitCode::MissingAppKey},
    {"KeyWithASpace", "Sentinel Key", "Sentinel Key", AttributionInitCode::InvalidAppKey},
    {"KeyTooLong", kLongKey, kLongKey, AttributionInitCode::InvalidAppKey},
    {"NotPreInitialised", std::nullopt, kSentinelKey, AttributionInitCode::NotPreInitialised},
    {"PreInitialisedWithAnotherKey", "Other-Key-1234", kSentinelKey, AttributionInitCode::NotPreInitialised},
};
INSTANTIATE_TEST_SUITE_P(Keys, AttributionInit, ::testing::ValuesIn(kInitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServicesTest, AttributionStartsOnceARun) {
  int calls = 0;
  AttributionConfig config;
  config.initCompleted = [&calls](int) { ++calls; };
  AttributionService::preInit(kSentinelKey);
  AttributionService::init(kSentinelKey, config, {});
  // The repeated init gets no callback of its own, just one log line, so a caller must not wait
  // for a second answer.
  AttributionService::init(kSentinelKey, config, {});
  frames(30);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("second time") != std::string::npos; }),
            1);
}

TEST_F(ServicesTest, AttributionSettingsShapeWhatWouldBeSentAndWhenItAnswers) {
  std::vector<std::string> campaigns;
  // The expected code is 0, so -1 stands for "not called yet".
  int code = -1, answeredFrame = 0;
  AttributionConfig config;  // logging off: the service writes no log line
  config.kidsApp = true;
  config.delayedDeepLink = true;
  config.report2G = true;
  config.authorizationWaitingInterval = 2;
  config.attributionCallback = [&campaigns](const std::string& c) { campaigns.push_back(c); };
  config.initCompleted = [&](int c) {
    code = c;
    // Noted inside the callback because frames(60) keeps running after the answer.
    answeredFrame = Time::frameCount;
  };
  AttributionService::preInit(kSentinelKey);
  AttributionService::init(kSentinelKey, config,
                           {true, RemoteConfigMergeType::ByCustomId, {"player_tier", "build_flavour"}});
  const int askedFrame = Time::frameCount;
  frames(60);
  EXPECT_EQ(code, 0);
  EXPECT_NEAR((answeredFrame - askedFrame) * kFrame, AttributionService::kInitSeconds + 2, kFrame + 1e-4);
  EXPECT_THAT(campaigns, ElementsAre("organic"));
  // The streamed lines.front() is evaluated only when the check fails, so it never touches an
  // empty vector.
  EXPECT_TRUE(lines.empty()) << lines.front();
  const TraceEvent* call = lastService("init", "call");
  ASSERT_NE(call, nullptr);
  // The sentence puts the three switches set above into words, so a switch that is ignored changes
  // this text.
  EXPECT_EQ(call->str("sends"),
            "install event without device ids or ad ids, after a deferred deep link, on any network");
  const TraceEvent* remote = lastService("remoteConfig", "call");
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(remote->str("merge"), "by-custom-id");
  EXPECT_EQ(remote->str("customIds"), "player_tier,build_flavour");
}

TEST_F(ServicesTest, AttributionWaitOutsideItsRangeIsClampedWithAWarning) {
  int answeredFrame = 0;
  AttributionConfig config;
  config.authorizationWaitingInterval = -5;
  config.initCompleted = [&](int) { answeredFrame = Time::frameCount; };
  // An empty key is enough here: a refused init takes the same time to answer, so the wait can be
  // measured without pre-initialising.
  AttributionService::init("", config, {});
  frames(20);
  // The -5 becomes 0 and adds nothing to kInitSeconds. The frame number can be used without
  // subtracting a start because init was asked before the first tick after the reset.
  EXPECT_NEAR(answeredFrame * kFrame, AttributionService::kInitSeconds, kFrame + 1e-4);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], ::testing::HasSubstr("outside 0..120"));
}

// ---- analytics ------------------------------------------------------------

TEST_F(ServicesTest, EveryDependencyStatusReachesTheContinuationByName) {
  // Relies on the statuses being numbered from 0 without gaps and on UnavailableOther being the
  // last; a status added after it would not be visited.
  for (int i = 0; i <= static_cast<int>(DependencyStatus::UnavailableOther); ++i) {
    const auto status = static_cast<DependencyStatus>(i);
    SCOPED_TRACE(toString(status));
    ASSERT_EQ(dependencyStatusNamed(toString(status)), status);
    ASSERT_TRUE(console().execute(std::string("analytics status ") + toString(status)).ok);
    // New for each pass, so an empty value means this pass has not been answered. An empty
    // optional also compares unequal to any status.
    std::optional<DependencyStatus> got;
    AnalyticsService::checkAndFixDependencies([&got](DependencyStatus s) { got = s; });
    frames(1);
    EXPECT_FALSE(got);
    frames(5);
    EXPECT_EQ(got, status);
    // Events of earlier passes are still captured; lastService picks the newest, which belongs to
    // this pass.
    EXPECT_EQ(lastService("checkAndFixDependencies", "done")->str("status"), toString(status));
  }
  EXPECT_FALSE(dependencyStatusNamed("available"));
  EXPECT_FALSE(AnalyticsService::collectionEnabled()) << "a check alone enables nothing";
}

TEST_F(ServicesTest, CollectionSendsAScreenViewForEverySceneLoadWhileOn) {
  SceneManager::setBuildTable({{0, "Splash", "", [] {}}, {1, "MainMenu", "", [] {}}, {2, "Game", "", [] {}}});
  // Loaded before collection is on, so Splash must not appear among the views.
  ASSERT_TRUE(SceneManager::loadNow(0));
  AnalyticsService::setCollectionEnabled(true);
  AnalyticsService::setCollectionEnabled(true);  // already on: no second session
  // Scene 1 is visited twice to show that a repeated scene is reported again. The frame after each
  // request lets that load happen before the next one is asked for.
  for (int scene : {1, 2, 1}) {
    SceneManager::LoadScene(scene);
    frames(1);
  }
  AnalyticsService::setCollectionEnabled(false);
  SceneManager::LoadScene(2);
  frames(1);
  std::vector<std::string> views;
  for (const TraceEvent& e : Trace::captured())
    if (e.type == "service" && e.str("call") == "screenView") views.push_back(e.str("scene"));
  EXPECT_THAT(views, ElementsAre("MainMenu", "Game", "MainMenu"));
  // Three calls but two events, one for on and one for off, because the repeated call changed
  // nothing.
  EXPECT_THAT(serviceEvents(), ::testing::Contains("analytics.setCollectionEnabled.call").Times(2));
}

// ---- the pump ---------------------------------------------------------------

TEST_F(ServicesTest, AnswersRunInTheOrderTheyComeDueAndMayAskAgain) {
  std::vector<std::string> order;
  services_detail::answerLater(0.3f, [&] { order.push_back("slow"); });
  services_detail::answerLater(0, [&] {
    order.push_back("fast");
    // Asked while the pump is delivering answers. Even with no delay it has to wait for the next
    // frame, so an answer that keeps asking cannot hold up a frame forever.
    services_detail::answerLater(0, [&] { order.push_back("asked by fast"); });
  });
  services_detail::answerLater(0.3f, [&] { order.push_back("slow, asked later"); });
  frames(1);
  EXPECT_THAT(order, ElementsAre("fast"));
  frames(1);
  EXPECT_THAT(order, ElementsAre("fast", "asked by fast"));
  frames(1);
  // 0.3 s is three frames of 0.1 s. The two slow answers come due together and keep the order in
  // which they were asked.
  EXPECT_THAT(order, ElementsAre("fast", "asked by fast", "slow", "slow, asked later"));
  EXPECT_EQ(services_detail::pendingAnswers(), 0u);
}

TEST_F(ServicesTest, ANewRunDropsTheLastRunsPendingAnswers) {
  bool answered = false;
  services_detail::answerLater(0.5f, [&answered] { answered = true; });
  ReviewService::forceFailure(ReviewFailure::Launch);
  // Installing again stands for a new run: it has to drop the waiting answer and the forced
  // failure. The 20 frames after it are 2 s, well past the 0.5 s the answer was waiting for.
  installServices();
  frames(20);
  EXPECT_FALSE(answered);
  EXPECT_EQ(ReviewService::forcedFailure(), ReviewFailure::None);
}

}  // namespace
}  // namespace engine
