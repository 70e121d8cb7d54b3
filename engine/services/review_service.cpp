/*
 * Simulates a two-step review flow in which a successful request issues a ticket and a launch
 * spends it. Both methods return a shared result at once and fill it in from a delayed answer, so
 * callers poll isDone. The static State links the steps through the set of unspent tickets and
 * holds the failure to force.
 */
#include "engine/services/review_service.h"

#include <set>

#include "engine/services/service_pump.h"

namespace engine {
namespace {
using services_detail::answerLater;
using services_detail::traceService;

struct State {
  ReviewFailure forced = ReviewFailure::None;
  uint64_t lastTicket = 0;
  std::set<uint64_t> unused;  // tickets handed out and not launched yet
};
State& st() {
  static State s;
  return s;
}
}  // namespace

const char* toString(ReviewError error) {
  switch (error) {
    case ReviewError::None:
      return "None";
    case ReviewError::Unavailable:
      return "Unavailable";
    case ReviewError::InvalidTicket:
      return "InvalidTicket";
  }
  return "?";
}

std::shared_ptr<const ReviewRequestResult> ReviewClient::RequestReviewFlow() {
  auto result = std::make_shared<ReviewRequestResult>();
  traceService("review", "requestReviewFlow", "call",
               {{"sends", std::string("ask the store for a review flow")}});
  // The forced failure is sampled at the call, so changing it during the wait leaves this request
  // alone.
  const bool fail = st().forced == ReviewFailure::Request;
  answerLater(ReviewService::kRequestSeconds, [result, fail] {
    if (fail) {
      result->error = ReviewError::Unavailable;
    } else {
      // Incremented before use, so the first ticket is 1 and 0 keeps meaning no ticket.
      result->ticket.id = ++st().lastTicket;
      st().unused.insert(result->ticket.id);
    }
    // Set after the error and ticket, so a result marked done is complete.
    result->isDone = true;
    traceService("review", "requestReviewFlow", "done",
                 {{"error", std::string(toString(result->error))}, {"ticket", int64_t(result->ticket.id)}});
  });
  return result;
}

std::shared_ptr<const ReviewLaunchResult> ReviewClient::LaunchReviewFlow(ReviewTicket ticket) {
  auto result = std::make_shared<ReviewLaunchResult>();
  traceService(
      "review", "launchReviewFlow", "call",
      {{"ticket", int64_t(ticket.id)}, {"sends", std::string("would show the store's rating prompt")}});
  // Validity is settled here too, by erasing the ticket: a second launch with the same one finds
  // nothing to erase, even while the first is still waiting.
  const bool fail = st().forced == ReviewFailure::Launch;
  // A ticket is spent when the launch is asked, whatever comes of it.
  const bool valid = ticket && st().unused.erase(ticket.id) == 1;
  answerLater(ReviewService::kLaunchSeconds, [result, fail, valid] {
    // A bad ticket is reported ahead of a forced launch failure.
    result->error = !valid ? ReviewError::InvalidTicket : fail ? ReviewError::Unavailable : ReviewError::None;
    result->isDone = true;
    traceService("review", "launchReviewFlow", "done", {{"error", std::string(toString(result->error))}});
  });
  return result;
}

void ReviewService::forceFailure(ReviewFailure failure) { st().forced = failure; }
ReviewFailure ReviewService::forcedFailure() { return st().forced; }
void ReviewService::resetForTests() { st() = State(); }

}  // namespace engine
