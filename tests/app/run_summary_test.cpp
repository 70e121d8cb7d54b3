// The end-of-run summary: what it counts from the trace, how it reads, and
// the command it gives for seeing the run.

#include "app/run_summary.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace app {
namespace {

// Checks the end-of-run text by looking for exact lines inside it, so other lines may change
// freely. Trace records reach a RunSummary through the shared engine::Trace without being handed
// to it, and count only between its start() and stop(). The command from screenshotHint is checked
// the same way, from hand-filled Options.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(RunSummary, CountsWhatTheGameTracesWhileStarted) {
  // Quiet is set through a static call and outlives this test unless it is put back below.
  engine::Log::setQuiet(true);
  RunSummary s;
  engine::Trace::record("pick", {{"object", "before"}});  // not started: not counted
  s.start();
  engine::Trace::record("grandpa_route", {{"room", int64_t{1}}});
  engine::Trace::record("pick", {{"object", "vase"}});
  engine::Trace::record("throw", {{"object", "vase"}});
  engine::Trace::record("grandpa_hit", {{"wait", 1.0}});
  engine::Trace::record("grandpa_route", {{"room", int64_t{0}}});
  // A repeat visit: rooms are named once, in order of first visit, but every walk counts, so 1, 0,
  // 1, 9 reads as three names and 4 walks.
  engine::Trace::record("grandpa_route", {{"room", int64_t{1}}});
  engine::Trace::record("grandpa_route", {{"room", int64_t{9}}});  // a room the game does not have
  engine::Trace::record("objective_completed", {{"objective", "Release Rats 1 time."}});
  engine::Trace::record("grandpa_catch", {});
  s.stop();
  engine::Trace::record("throw", {{"object", "after"}});
  engine::Log::setQuiet(false);

  std::string text = s.text({120, 2.0, 7});
  EXPECT_TRUE(has(text, "Run summary: 120 frames, 2.0 s of game time (seed 7)\n")) << text;
  EXPECT_TRUE(has(text, "GrandPa walked to: TV lawn, kitchen, room 9 (4 walks)\n")) << text;
  EXPECT_TRUE(has(text, "picks:             1\n")) << text;
  EXPECT_TRUE(has(text, "throws:            1\n")) << text;
  EXPECT_TRUE(has(text, "hits on GrandPa:   1\n")) << text;
  EXPECT_TRUE(has(text, "caught:            yes, at 0.0 s\n")) << text;
  EXPECT_TRUE(has(text, "objectives done:   1\n    - Release Rats 1 time.\n")) << text;
}

TEST(RunSummary, AQuietRunSaysSo) {
  RunSummary s;
  // 1/60 s is about 0.017 and rounds to 0.0, and a count of one takes the singular.
  std::string text = s.text({1, 1.0 / 60, 1});
  EXPECT_TRUE(has(text, "Run summary: 1 frame, 0.0 s")) << text;
  EXPECT_TRUE(has(text, "GrandPa walked to: nowhere yet\n")) << text;
  EXPECT_TRUE(has(text, "caught:            no\n")) << text;
  EXPECT_TRUE(has(text, "objectives done:   none\n")) << text;
}

TEST(RunSummary, TheScreenshotCommandReplaysTheSameRun) {
  Options o;
  o.headless = true;
  o.scene = "Game";
  o.frameTime = 1.0f / 60;
  o.scriptFile = "my script.txt";
  std::string hint = screenshotHint(o, 150, 42);
  EXPECT_TRUE(has(hint, "xvfb-run.sh ")) << hint;
  // The float nearest 1/60 is written with enough digits to read back as the same float, so the
  // replay steps time alike.
  EXPECT_TRUE(has(hint, " --scene Game --seed 42 --frame-time 0.016666668 --frames 150")) << hint;
  EXPECT_TRUE(has(hint, " --script 'my script.txt'")) << hint;
  EXPECT_TRUE(has(hint, " --screenshot nappy-havoc-end.png@150")) << hint;
  EXPECT_FALSE(has(hint, "--headless")) << hint;
}

}  // namespace
}  // namespace app
