/*
 * Puts the three services into their starting state and registers the console commands that choose
 * their test outcomes. The commands only set state in the review and analytics services, which
 * read it when their next call is made.
 */
#include "engine/services/services.h"

#include <string>

#include "engine/core/console.h"
#include "engine/services/service_pump.h"

namespace engine {

void resetServicesForTests() {
  // Without this, an earlier review request could still be answered after the reset and put a
  // ticket into the fresh state.
  services_detail::dropPendingAnswers();
  AttributionService::resetForTests();
  AnalyticsService::resetForTests();
  ReviewService::resetForTests();
}

void installServices() {
  resetServicesForTests();
  Console& c = console();
  c.registerCommand("review", "review fail request|launch|none", [](const Console::Args& a) -> CommandResult {
    if (a.size() != 2 || a[0] != "fail") return CommandResult::fail("expected fail request|launch|none");
    if (a[1] == "request") {
      ReviewService::forceFailure(ReviewFailure::Request);
    } else if (a[1] == "launch") {
      ReviewService::forceFailure(ReviewFailure::Launch);
    } else if (a[1] == "none") {
      ReviewService::forceFailure(ReviewFailure::None);
    } else {
      return CommandResult::fail("expected request, launch or none, got '" + a[1] + "'");
    }
    // The setting stays until changed; steps already waiting keep the outcome they started with.
    return "review " + a[1] + (a[1] == "none" ? ": no failure forced" : " steps fail from now on");
  });
  c.registerCommand("analytics", "analytics status NAME", [](const Console::Args& a) -> CommandResult {
    if (a.size() != 2 || a[0] != "status") return CommandResult::fail("expected status NAME");
    std::optional<DependencyStatus> s = dependencyStatusNamed(a[1]);
    if (!s) {
      std::string names;
      // Runs up to and including UnavailableOther, so a status added after it would be missing
      // from this list.
      for (int i = 0; i <= static_cast<int>(DependencyStatus::UnavailableOther); ++i)
        names += std::string(names.empty() ? "" : ", ") + toString(static_cast<DependencyStatus>(i));
      return CommandResult::fail("no status '" + a[1] + "' (" + names + ")");
    }
    AnalyticsService::setCheckAnswer(*s);
    return std::string("analytics dependency checks answer ") + toString(*s) + " from now on";
  });
}

}  // namespace engine
