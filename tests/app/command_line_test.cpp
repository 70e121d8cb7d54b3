/*
 * Feeds lists of words to the command line parser and checks the options or the error that come
 * back. A ParseResult carries both: ok() says which one to read, and error holds the message for a
 * refused line. frameLimit then joins the frame and second limits with the frame time into one
 * optional number of frames. The tests cover defaults, both ways of writing a value, options that
 * imply or exclude others, and the help text.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// Lets a test write its words as a braced list. The words are the arguments alone, without the
// program name in front.
ParseResult parse(std::vector<std::string> args) { return parseCommandLine(args); }

TEST(CommandLine, DefaultsAreWindowedAtSixtyFrames) {
  ParseResult r = parse({});
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r.options.headless);
  EXPECT_FLOAT_EQ(r.options.frameTime, 1.0f / 60.0f);
  // Frames, seed and the frame limit can be absent, which is not the same as zero: a limit of 0 is
  // a real limit, as SecondsBecomeWholeFrames shows.
  EXPECT_FALSE(r.options.frames);
  EXPECT_FALSE(r.options.seed);
  EXPECT_FALSE(frameLimit(r.options));
  EXPECT_FALSE(r.options.console) << "the developer console is off unless asked for";
  EXPECT_FALSE(r.options.summary);
}

TEST(CommandLine, ConsoleAndSummaryAreFlags) {
  ParseResult r = parse({"--console", "--summary"});
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(r.options.console);
  EXPECT_TRUE(r.options.summary);
  EXPECT_FALSE(r.options.headless);
  // The summary goes with a headless run, whereas the console is refused there because it needs a
  // window.
  r = parse({"--headless", "--summary"});
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(r.options.summary);
}

TEST(CommandLine, ReadsEveryOption) {
  // Mixes the two accepted forms, "--frames=100" and "--frame-time 0.02". A repeated --screenshot
  // adds to a list and keeps the order given.
  ParseResult r = parse({"--headless",
                         "--frame-time",
                         "0.02",
                         "--frames=100",
                         "--seconds",
                         "1.5",
                         "--seed",
                         "18446744073709551615",
                         "--data-dir",
                         "/tmp/d",
                         "--scene",
                         "Game",
                         "--script",
                         "s.txt",
                         "--trace",
                         "t.jsonl",
                         "--screenshot",
                         "a@b.png@12",
                         "--screenshot=c.png@1",
                         "--assets",
                         "/x/assets"});
  ASSERT_TRUE(r.ok()) << r.error;
  const Options& o = r.options;
  EXPECT_TRUE(o.headless);
  EXPECT_FLOAT_EQ(o.frameTime, 0.02f);
  EXPECT_EQ(*o.frames, 100);
  // The float nearest 0.02 is slightly below it, so 1.5 divided by it in double precision comes to
  // just over 75. Plain rounding up would make the limit checked at the end of this test 76.
  EXPECT_DOUBLE_EQ(*o.seconds, 1.5);
  // The largest unsigned 64-bit value. Reading the seed through a signed type or a double would
  // lose it.
  EXPECT_EQ(*o.seed, 18446744073709551615ull);
  EXPECT_EQ(o.dataDir, "/tmp/d");
  EXPECT_EQ(o.scene, "Game");
  EXPECT_EQ(o.scriptFile, "s.txt");
  EXPECT_EQ(o.traceFile, "t.jsonl");
  ASSERT_EQ(o.screenshots.size(), 2u);
  EXPECT_EQ(o.screenshots[0].file, "a@b.png");  // the last '@' splits
  EXPECT_EQ(o.screenshots[0].frame, 12);
  EXPECT_EQ(o.screenshots[1].file, "c.png");
  EXPECT_EQ(o.screenshots[1].frame, 1);
  EXPECT_EQ(o.assetsDir, "/x/assets");
  // --seconds 1.5 at 0.02 s is 75 frames, fewer than --frames 100.
  EXPECT_EQ(*frameLimit(o), 75);
}

TEST(CommandLine, SecondsBecomeWholeFrames) {
  Options o;
  o.seconds = 6;
  // With the default frame time, 6 s is 360 frames. The float nearest 1/60 is slightly above it,
  // so a division in double precision gives about 359.99998, and cutting off the fraction would
  // give 359.
  EXPECT_EQ(*frameLimit(o), 360);
  o.seconds = 0.01;
  // 0.01 s is 0.6 of a frame, which must count as one frame and not as none.
  EXPECT_EQ(*frameLimit(o), 1);
  o.seconds = 0;
  // Zero seconds gives a limit that is present and equals 0. Treating 0 as "not set" would make
  // the run endless.
  EXPECT_EQ(*frameLimit(o), 0);
}

TEST(CommandLine, AutoplayRunsHeadlessAndStopsAfterItsLevels) {
  ParseResult r = parse({"--autoplay", "--autoplay-levels", "3"});
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(r.options.autoplay);
  // --headless was not given: --autoplay turns it on. That is also why --autoplay with --console
  // is refused below for want of a window.
  EXPECT_TRUE(r.options.headless);
  EXPECT_EQ(r.options.autoplayLevels, 3);
}

// One refused command line. The words are a vector because some faults come only from two options
// together.
struct BadLine {
  std::vector<std::string> args;
  const char* fault;  // part of the message
};

// The one companion shown to be accepted by --validate. Options that steer a run, such as --frames
// or --summary, are refused with it in the table below, not silently ignored.
TEST(CommandLine, ValidateTakesOnlyTheAssetFolder) {
  ParseResult r = parse({"--validate", "--assets", "/tmp/a"});
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(r.options.validate);
  EXPECT_EQ(r.options.assetsDir, "/tmp/a");
}

TEST(CommandLine, BadLinesNameTheirFault) {
  // A word after an option that needs a value is taken as that value even when it starts with a
  // dash, so "--seconds -1" fails on its range. "5x" must fail although it starts with a number.
  // "nan" needs care: it compares false with everything, so a check of the form "x <= 0 or x > 1"
  // would let it through. The seed of twenty nines is above the 64-bit limit of
  // 18446744073709551615.
  const BadLine cases[] = {
      {{"--frames"}, "option '--frames' needs a value"},
      {{"--frames", "ten"}, "option '--frames' expects a whole number of frames >= 0, got 'ten'"},
      {{"--frames", "-3"}, "option '--frames'"},
      {{"--frames", "5x"}, "option '--frames'"},
      {{"--frame-time", "0"}, "option '--frame-time' expects seconds per frame in (0, 1]"},
      {{"--frame-time", "2"}, "option '--frame-time'"},
      {{"--frame-time", "nan"}, "option '--frame-time'"},
      {{"--seconds", "-1"}, "option '--seconds' expects seconds >= 0"},
      {{"--seconds", "inf"}, "option '--seconds'"},
      {{"--seed", "-1"}, "option '--seed' expects a whole number"},
      {{"--seed", "99999999999999999999"}, "option '--seed'"},
      {{"--screenshot", "shot.png"}, "option '--screenshot' expects FILE@FRAME"},
      {{"--screenshot", "@3"}, "option '--screenshot' expects FILE@FRAME"},
      {{"--screenshot", "a.png@x"},
       "expects a frame number >= 1 after '@' (1 is the first drawn frame), got 'x'"},
      {{"--screenshot", "a.png@0"},
       "expects a frame number >= 1 after '@' (1 is the first drawn frame), got '0'"},
      {{"--scene="}, "option '--scene' needs a non-empty value"},
      {{"--headless=yes"}, "option '--headless' takes no value"},
      {{"--fullscreen"}, "unknown option '--fullscreen' (see --help)"},
      {{"-x"}, "unknown option '-x'"},
      {{"game.json"}, "unexpected argument 'game.json'"},
      {{"--console=on"}, "option '--console' takes no value"},
      {{"--headless", "--console"}, "option '--console' needs a window"},
      {{"--validate", "--frames", "10"}, "option '--frames' has no effect with --validate"},
      {{"--headless", "--validate"}, "option '--headless' has no effect with --validate"},
      {{"--validate", "--summary"}, "option '--summary' has no effect with --validate"},
      {{"--validate", "--report-start"}, "option '--report-start' has no effect with --validate"},
      {{"--autoplay-levels", "3"}, "option '--autoplay-levels' needs --autoplay"},
      {{"--autoplay", "--autoplay-levels", "0"},
       "option '--autoplay-levels' expects a number of levels >= 1"},
      {{"--autoplay", "--script", "s.txt"}, "option '--autoplay' gives all the input"},
      {{"--autoplay", "--record", "r.txt"}, "option '--autoplay' cannot be joined by --record"},
      {{"--autoplay", "--replay", "r.txt"}, "option '--autoplay' cannot be joined by --replay"},
      {{"--autoplay", "--console"}, "option '--console' needs a window"},
      {{"--autoplay=yes"}, "option '--autoplay' takes no value"},
  };
  for (const BadLine& c : cases) {
    ParseResult r = parse(c.args);
    // The first word labels a failure, so each case needs at least one word.
    EXPECT_FALSE(r.ok()) << c.args[0];
    EXPECT_NE(r.error.find(c.fault), std::string::npos) << "got: " << r.error << "\nwanted: " << c.fault;
  }
}

TEST(CommandLine, HelpNamesEveryOption) {
  std::string help = usageText();
  // The list is kept by hand: a new option is checked against the help text only once its name is
  // added here.
  for (const char* opt :
       {"--headless", "--frame-time", "--frames", "--seconds", "--seed", "--data-dir", "--scene", "--script",
        "--trace", "--screenshot", "--assets", "--console", "--summary", "--report-start", "--validate",
        "--version", "--help", "--autoplay", "--autoplay-levels"})
    EXPECT_NE(help.find(opt), std::string::npos) << opt;
}

}  // namespace
}  // namespace app
