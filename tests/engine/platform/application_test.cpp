// Application facilities: which addresses may be opened, and the stored settings.

#include <gmock/gmock.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/application.h"

namespace engine {
namespace {

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    Application::resetForTests();
    // Returning true makes the address check the only thing that can make OpenURL fail here.
    Application::setUrlOpenerForTests([this](const std::string& u) {
      opened.push_back(u);
      return true;
    });
    // The sink captures the fixture, so TearDown must remove it before the fixture is destroyed.
    // The view is copied into a string because the vector outlives the call.
    sink = Log::addSink([this](LogLevel, std::string_view m) { log.emplace_back(m); });
  }
  void TearDown() override {
    Log::removeSink(sink);
    Application::resetForTests();
    Log::setQuiet(false);
  }
  std::vector<std::string> opened, log;
  int sink = 0;
};

struct UrlCase {
  const char* name;
  std::string url;
  bool accepted;
};
// gtest finds this through the argument's namespace, so it must stay beside UrlCase; failures then
// show the case name.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }
class OpenUrlTest : public ApplicationTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(OpenUrlTest, OnlyWellFormedHttpsAddressesAreOpened) {
  const UrlCase& c = GetParam();
  EXPECT_EQ(Application::OpenURL(c.url), c.accepted);
  EXPECT_EQ(Application::isOpenableUrl(c.url), c.accepted);
  if (c.accepted) {
    // Exactly one entry also proves that isOpenableUrl opened nothing itself.
    EXPECT_THAT(opened, ::testing::ElementsAre(c.url));
  } else {
    EXPECT_TRUE(opened.empty());
    // An assertion that stops the test, since back() on an empty vector is undefined.
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("OpenURL refused"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, OpenUrlTest,
    ::testing::Values(
        UrlCase{"Https", "https://example.org/privacy", true},
        UrlCase{"HttpsUpperCaseScheme", "HTTPS://example.org", true},
        UrlCase{"HttpsWithQuery", "https://store.example.org/app?id=42&ref=menu#top", true},
        UrlCase{"HttpsWithPort", "https://example.org:8443/x", true},
        UrlCase{"Http", "http://example.org", false}, UrlCase{"File", "file:///etc/passwd", false},
        UrlCase{"Script", "javascript:alert(1)", false}, UrlCase{"SchemeOnly", "https://", false},
        UrlCase{"NoHostBeforePath", "https:///path", false},
        UrlCase{"PortWithoutHost", "https://:443", false}, UrlCase{"Space", "https://example.org/a b", false},
        UrlCase{"LeadingSpace", " https://example.org", false},
        UrlCase{"ShellQuote", "https://example.org/\"; rm -rf ~", false},
        UrlCase{"Newline", "https://example.org/\nx", false},
        UrlCase{"UserInfo", "https://user@evil.example", false}, UrlCase{"Empty", "", false},
        UrlCase{"TooLong", "https://example.org/" + std::string(3000, 'a'), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApplicationTest, HeadlessOnlyLogsTheAddress) {
  Application::setUrlOpenerForTests(nullptr);
  Application::setHeadless(true);
  EXPECT_TRUE(Application::OpenURL("https://example.org/help"));
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("headless"), std::string::npos);
  EXPECT_NE(log.back().find("https://example.org/help"), std::string::npos);
}

// The real opener with a stand-in xdg-open on the PATH that writes down the
// arguments it got: the address arrives as one argument, shell characters
// and all, and without an opener on the PATH the call fails with a log line.
class RealOpenerTest : public ApplicationTest {
 protected:
  void SetUp() override {
    ApplicationTest::SetUp();
    // Must follow the base SetUp, which installs the recorder.
    Application::setUrlOpenerForTests(nullptr);
    // The process id keeps test processes running at the same time out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("nh_opener_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    if (const char* p = std::getenv("PATH")) oldPath = p;
  }
  void TearDown() override {
    ::setenv("PATH", oldPath.c_str(), 1);
    std::filesystem::remove_all(dir);
    ApplicationTest::TearDown();
  }
  void installOpener() {
    auto script = dir / "xdg-open";
    // The script writes to args.tmp and renames it within the folder, so a reader never sees a
    // half-written `args`. printf repeats its format, giving the argument count and then each
    // argument on its own line.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << (dir / "args.tmp").string()
                          << "\"\nmv \"" << (dir / "args.tmp").string() << "\" \"" << (dir / "args").string()
                          << "\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ::setenv("PATH", (dir.string() + ":/usr/bin:/bin").c_str(), 1);
  }
  // What the stand-in wrote, once it has run (it runs on its own).
  std::string argsSeen() {
    // Waits at most 500 × 20 ms = 10 s. If the file never appears, the result is an empty string
    // and the caller's comparison fails.
    for (int i = 0; i < 500 && !std::filesystem::exists(dir / "args"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(dir / "args");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::filesystem::path dir;
  std::string oldPath;
};

TEST_F(RealOpenerTest, AddressReachesTheOpenerAsOneArgument) {
  installOpener();
  // A shell would split this at ; & and |, run $(id) and expand the *, so any shell on the way
  // would change the count or the text.
  const std::string url = "https://example.org/a;b&c=$(id)|x*";
  ASSERT_TRUE(Application::OpenURL(url));
  EXPECT_EQ(argsSeen(), "1\n" + url + "\n");
}

TEST_F(RealOpenerTest, NoOpenerOnThePathFailsWithALogLine) {
  ::setenv("PATH", dir.string().c_str(), 1);
  EXPECT_FALSE(Application::OpenURL("https://example.org/x"));
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("xdg-open"), std::string::npos);
}

TEST_F(ApplicationTest, QuitVersionAndWindowSettings) {
  EXPECT_FALSE(Application::quitRequested());
  Application::Quit();
  EXPECT_TRUE(Application::quitRequested());

  // Three dot-separated numbers ("0.1.0").
  std::string v = Application::version();
  int dots = 0;
  // The emptiness test comes first because front() and back() need a character.
  bool digitsOnly = !v.empty() && v.front() != '.' && v.back() != '.';
  for (char c : v) {
    if (c == '.')
      ++dots;
    else if (c < '0' || c > '9')
      digitsOnly = false;
  }
  EXPECT_TRUE(digitsOnly && dots == 2) << v;

  int hooks = 0;
  Application::setChangeHook([&] { ++hooks; });
  Application::setPointerLocked(true);
  Application::setPointerLocked(true);  // no change, no call
  Application::setPointerVisible(false);
  Application::setSleepTimeout(SleepTimeout::NeverSleep);
  // One call each for lock, visibility and sleep timeout, none for the repeat: 1 + 0 + 1 + 1 = 3.
  // Each setting must therefore start at a different value.
  EXPECT_EQ(hooks, 3);
  EXPECT_TRUE(Application::pointerLocked());
  EXPECT_FALSE(Application::pointerVisible());
  EXPECT_EQ(Application::sleepTimeout(), SleepTimeout::NeverSleep);

  // -1 is what reads back when no target is set: 0 returns to it, 60 is kept, and 100000 is capped
  // at 1000.
  EXPECT_EQ(Application::targetFrameRate(), -1);
  Application::setTargetFrameRate(60);
  EXPECT_EQ(Application::targetFrameRate(), 60);
  Application::setTargetFrameRate(0);
  EXPECT_EQ(Application::targetFrameRate(), -1);
  Application::setTargetFrameRate(100000);
  EXPECT_EQ(Application::targetFrameRate(), 1000);
}

}  // namespace
}  // namespace engine
