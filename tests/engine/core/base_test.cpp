// Random and Log: the small services every module leans on.

#include <gmock/gmock.h>

#include <set>

#include "engine/core/log.h"
#include "engine/core/random.h"

namespace engine {
namespace {

TEST(RandomTest, SameSeedGivesTheSameDraws) {
  // Draws from the generator shared by the whole program, switching between the int and float
  // overloads, so both must follow the seed for the lists to match.
  auto draw = [] {
    std::vector<float> out;
    for (int i = 0; i < 50; ++i) {
      out.push_back(static_cast<float>(Random::range(0, 1000)));
      out.push_back(Random::range(-2.0f, 2.0f));
    }
    return out;
  };
  Random::initState(77);
  auto a = draw();
  Random::initState(77);
  auto b = draw();
  Random::initState(78);
  auto c = draw();
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // seed() still reports the value given to initState(), even after 100 draws.
  EXPECT_EQ(Random::seed(), 78u);
}

TEST(RandomTest, IntegerRangesExcludeTheTopAndFloatRangesStayInside) {
  Random::initState(1);
  std::set<int> seen;
  // Only four integers are possible, so 2000 draws practically cannot miss one, and the fixed seed
  // makes the outcome repeatable.
  for (int i = 0; i < 2000; ++i) {
    int v = Random::range(-1, 3);
    ASSERT_GE(v, -1);
    ASSERT_LT(v, 3);
    seen.insert(v);
    float f = Random::range(0.5f, 0.75f);
    ASSERT_GE(f, 0.5f);
    ASSERT_LE(f, 0.75f);
    float u = Random::value();
    ASSERT_GE(u, 0.0f);
    ASSERT_LE(u, 1.0f);
  }
  EXPECT_EQ(seen, (std::set<int>{-1, 0, 1, 2}));
  EXPECT_EQ(Random::range(5, 5), 5);  // empty range: the bottom
  EXPECT_EQ(Random::range(5, 2), 5);
  EXPECT_FLOAT_EQ(Random::range(3.0f, 3.0f), 3.0f);
  // This span is 4294967295, too large for an int, so computing the width as a plain int would
  // overflow.
  int wide = Random::range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  EXPECT_LT(wide, std::numeric_limits<int>::max());
}

TEST(LogTest, DisableStopsPrintingButErrorsAndSinksStillGetThrough) {
  Log::resetForTests();
  Log::setQuiet(false);
  std::vector<std::string> got;
  // The sink writes to the local `got`, so it must be removed before the test returns.
  int sink = Log::addSink([&](LogLevel level, std::string_view msg) {
    got.push_back(std::string(toString(level)) + ":" + std::string(msg));
  });

  ::testing::internal::CaptureStderr();
  Log::warning("printed");
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("printed"), std::string::npos);

  Log::disable();
  EXPECT_FALSE(Log::enabled());
  ::testing::internal::CaptureStderr();
  Log::info("quiet info");
  Log::warning("quiet warning");
  Log::error("damaged file");
  // The exact match also proves that the info and warning lines printed nothing, though the sink
  // received both.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[error] damaged file\n");
  EXPECT_THAT(got, ::testing::ElementsAre("warning:printed", "info:quiet info", "warning:quiet warning",
                                          "error:damaged file"));

  Log::removeSink(sink);
  Log::info("after removal");
  // Still the four earlier messages: the removed sink did not get the last one.
  EXPECT_EQ(got.size(), 4u);
  Log::resetForTests();
  EXPECT_TRUE(Log::enabled());
}

TEST(LogTest, KeptOnLogIgnoresDisable) {
  Log::resetForTests();
  Log::setQuiet(false);
  // Must come before disable(), which then has no effect.
  Log::keepEnabled(true);
  Log::disable();
  EXPECT_TRUE(Log::enabled());
  ::testing::internal::CaptureStderr();
  Log::info("still here");
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("still here"), std::string::npos);
  Log::resetForTests();
  Log::disable();
  EXPECT_FALSE(Log::enabled()) << "the test hook forgets the keep-on switch";
  // Logging was just disabled for the whole process; turn it on again for later tests.
  Log::resetForTests();
}

}  // namespace
}  // namespace engine
