/*
 * Answers dependency checks with a settable status after a delay, and traces a screen view for
 * each loaded scene while collection is on. One static State holds the switch, the status to
 * answer and the scene listener's id. The switch and the listener change together: enabling
 * registers the listener, disabling or resetting removes it.
 */
#include "engine/services/analytics_service.h"

#include <array>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/services/service_pump.h"

namespace engine {
namespace {
using services_detail::answerLater;
using services_detail::traceService;

// Same order as DependencyStatus, since both conversions use the index as the enum value:
// "UnavailableMissing" sits at 3.
constexpr std::array<const char*, 8> kStatusNames = {
    "Available",           "UnavailableDisabled",   "UnavailableInvalid",
    "UnavailableMissing",  "UnavailablePermission", "UnavailableUpdateRequired",
    "UnavailableUpdating", "UnavailableOther"};

struct State {
  bool collecting = false;
  DependencyStatus answer = DependencyStatus::Available;
  int sceneListener = 0;  // 0: not listening
};
State& st() {
  static State s;
  return s;
}

void stopListening() {
  // The id is the only handle on the listener, so it is used before being zeroed; a repeated call
  // then does nothing.
  if (st().sceneListener != 0) SceneManager::removeLoadedListener(st().sceneListener);
  st().sceneListener = 0;
}
}  // namespace

const char* toString(DependencyStatus status) {
  const auto i = static_cast<size_t>(status);
  return i < kStatusNames.size() ? kStatusNames[i] : "?";
}

std::optional<DependencyStatus> dependencyStatusNamed(std::string_view name) {
  for (size_t i = 0; i < kStatusNames.size(); ++i)
    if (name == kStatusNames[i]) return static_cast<DependencyStatus>(i);
  return std::nullopt;
}

void AnalyticsService::checkAndFixDependencies(std::function<void(DependencyStatus)> continuation) {
  traceService("analytics", "checkAndFixDependencies", "call");
  if (!continuation)
    Log::warning("Analytics dependency check started with no continuation: its status will be dropped.");
  // Read now, not when the answer runs: a setCheckAnswer made during the wait affects only later
  // checks.
  const DependencyStatus status = st().answer;
  answerLater(kCheckSeconds, [continuation, status] {
    traceService("analytics", "checkAndFixDependencies", "done", {{"status", std::string(toString(status))}});
    if (continuation) continuation(status);
  });
}

void AnalyticsService::setCollectionEnabled(bool enabled) {
  // Enabling twice would otherwise register a second listener and lose the first one's id, leaving
  // it impossible to remove.
  if (st().collecting == enabled) return;
  st().collecting = enabled;
  traceService("analytics", "setCollectionEnabled", "call",
               {{"enabled", enabled},
                {"sends", std::string(enabled ? "would send a session start" : "would stop collecting")}});
  if (!enabled) {
    stopListening();
    return;
  }
  st().sceneListener = SceneManager::addLoadedListener([](const Scene& s) {
    traceService("analytics", "screenView", "call",
                 {{"scene", s.name}, {"sends", std::string("would send a screen view")}});
  });
}

bool AnalyticsService::collectionEnabled() { return st().collecting; }
void AnalyticsService::setCheckAnswer(DependencyStatus status) { st().answer = status; }
DependencyStatus AnalyticsService::checkAnswer() { return st().answer; }

void AnalyticsService::resetForTests() {
  // Must come before the state is replaced, which would forget the listener's id while it was
  // still registered.
  stopListening();
  st() = State();
}

}  // namespace engine
