#include "engine/services/services.h"

#include "engine/core/log.h"

namespace engine {
namespace {
struct Record {
  int attributionStarts = 0;
  AttributionConfig attribution;
  int analyticsStarts = 0;
  int reviewRequests = 0;
};
Record& rec() {
  static Record r;
  return r;
}
}  // namespace

void AttributionService::start(const AttributionConfig& config) {
  if (config.appToken.empty())
    Log::warning("Attribution started with no app token; set it in the game's config.");
  ++rec().attributionStarts;
  rec().attribution = config;
  Log::info("Attribution (local stand-in, nothing sent): would start session, token '" + config.appToken +
            "', environment " + config.environment + ".");
}
int AttributionService::startCount() { return rec().attributionStarts; }
const AttributionConfig& AttributionService::lastConfig() { return rec().attribution; }
void AttributionService::resetForTests() {
  rec().attributionStarts = 0;
  rec().attribution = {};
}

void AnalyticsService::start() {
  ++rec().analyticsStarts;
  Log::info("Analytics (local stand-in, nothing sent): would start a session.");
}
int AnalyticsService::startCount() { return rec().analyticsStarts; }
void AnalyticsService::resetForTests() { rec().analyticsStarts = 0; }

void ReviewService::requestReview() {
  ++rec().reviewRequests;
  Log::info("Review (local stand-in): would ask the store to show its review prompt.");
}
int ReviewService::requestCount() { return rec().reviewRequests; }
void ReviewService::resetForTests() { rec().reviewRequests = 0; }

}  // namespace engine
