#pragma once
// A local stand-in for the store's in-app review service. The game asks in
// two steps, each answered later (in a later frame) with an error code:
//
//   ReviewClient client;
//   auto request = client.RequestReviewFlow();
//   co_await Until([request] { return request->isDone; });
//   if (request->error != ReviewError::None) co_return;   // nothing to show
//   auto launch = client.LaunchReviewFlow(request->ticket);
//   co_await Until([launch] { return launch->isDone; });  // its outcome tells nothing
//
// Whether a prompt would really be shown is the store's decision; the
// stand-in shows nothing and writes what it would have asked to the trace.
// A failure of either step can be forced for tests (console: `review fail
// request|launch|none`).

#include <cstdint>
#include <memory>

namespace engine {

enum class ReviewError : uint8_t {
  None,           // the step succeeded
  Unavailable,    // the store could not be reached or refused the flow
  InvalidTicket,  // a launch with a ticket no successful request gave, or one already used
};
const char* toString(ReviewError error);

// What a successful request hands back; good for one launch.
struct ReviewTicket {
  uint64_t id = 0;  // 0: no ticket
  explicit operator bool() const { return id != 0; }
};

// An answer that arrives later: read it once isDone is true.
struct ReviewRequestResult {
  bool isDone = false;
  ReviewError error = ReviewError::None;
  ReviewTicket ticket;  // set on success
};
struct ReviewLaunchResult {
  bool isDone = false;
  ReviewError error = ReviewError::None;
};

// Which step a forced failure hits.
enum class ReviewFailure : uint8_t { None, Request, Launch };

class ReviewClient {
 public:
  std::shared_ptr<const ReviewRequestResult> RequestReviewFlow();
  std::shared_ptr<const ReviewLaunchResult> LaunchReviewFlow(ReviewTicket ticket);
};

class ReviewService {
 public:
  // Real seconds a request and a launch take to answer.
  static constexpr float kRequestSeconds = 0.5f;
  static constexpr float kLaunchSeconds = 1.0f;

  static void forceFailure(ReviewFailure failure);
  static ReviewFailure forcedFailure();
  static void resetForTests();
};

}  // namespace engine
