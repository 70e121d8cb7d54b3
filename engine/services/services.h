#pragma once
// Local stand-ins for the third-party services the game starts: attribution,
// analytics and the in-app review prompt. Nothing leaves the machine and
// nothing about the player is collected; each call logs the request it
// would have made and counts it, so tests can check the game made it.

#include <string>

namespace engine {

struct AttributionConfig {
  std::string appToken;                 // the app's key with the service (not a secret here)
  std::string environment = "sandbox";  // "sandbox" or "production"
};

class AttributionService {
 public:
  static void start(const AttributionConfig& config);
  static int startCount();
  static const AttributionConfig& lastConfig();
  static void resetForTests();
};

class AnalyticsService {
 public:
  static void start();
  static int startCount();
  static void resetForTests();
};

class ReviewService {
 public:
  // Would show the store's review prompt.
  static void requestReview();
  static int requestCount();
  static void resetForTests();
};

}  // namespace engine
