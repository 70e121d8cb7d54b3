// The local service stand-ins record what the game asked of them.

#include <gmock/gmock.h>

#include "engine/core/log.h"
#include "engine/services/services.h"

namespace engine {
namespace {

TEST(ServicesTest, EachCallIsCountedAndLoggedAsNotSent) {
  Log::setQuiet(true);
  AttributionService::resetForTests();
  AnalyticsService::resetForTests();
  ReviewService::resetForTests();
  std::vector<std::string> lines;
  int sink = Log::addSink([&](LogLevel, std::string_view m) { lines.emplace_back(m); });

  AttributionService::start({"tok123", "production"});
  AnalyticsService::start();
  AnalyticsService::start();
  ReviewService::requestReview();

  EXPECT_EQ(AttributionService::startCount(), 1);
  EXPECT_EQ(AttributionService::lastConfig().appToken, "tok123");
  EXPECT_EQ(AnalyticsService::startCount(), 2);
  EXPECT_EQ(ReviewService::requestCount(), 1);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("nothing sent"), std::string::npos);
  EXPECT_NE(lines[0].find("tok123"), std::string::npos);

  lines.clear();
  AttributionService::start({});
  EXPECT_NE(lines.front().find("no app token"), std::string::npos);

  Log::removeSink(sink);
  Log::setQuiet(false);
}

}  // namespace
}  // namespace engine
