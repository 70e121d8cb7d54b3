#pragma once
// A local stand-in for the usage analytics service. The game checks (and
// would fix) the service's dependencies, asynchronously; the answer, a
// status, comes back on the main thread in a later frame. With the status
// Available the game enables collection, which stays on for the rest of the
// run. Nothing is collected or sent: each event a real service would have
// sent (a session start, a screen view on every scene load) is written to
// the trace instead.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace engine {

enum class DependencyStatus : uint8_t {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdateRequired,
  UnavailableUpdating,
  UnavailableOther,
};
const char* toString(DependencyStatus status);
// The status of that name ("UnavailableMissing"), or nothing.
std::optional<DependencyStatus> dependencyStatusNamed(std::string_view name);

class AnalyticsService {
 public:
  // Real seconds the dependency check takes to answer.
  static constexpr float kCheckSeconds = 0.2f;

  // `continuation` runs once, on the main thread, with the status.
  static void checkAndFixDependencies(std::function<void(DependencyStatus)> continuation);
  static void setCollectionEnabled(bool enabled);
  static bool collectionEnabled();

  // What the next dependency checks answer (Available unless set; console:
  // `analytics status NAME`).
  static void setCheckAnswer(DependencyStatus status);
  static DependencyStatus checkAnswer();
  static void resetForTests();
};

}  // namespace engine
