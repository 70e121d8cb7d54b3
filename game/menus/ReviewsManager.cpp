#include "game/menus/ReviewsManager.h"

namespace game {

void ReviewsManager::Start() { StartRoutine(RequestReview()); }

engine::Routine ReviewsManager::RequestReview() {
  co_await engine::Seconds(kRequestDelay);
  _reviewManager.emplace();
  // The answers are held here; the waits look at them through plain
  // pointers: g++ 12 destroys a temporary of a co_await twice, which would
  // drop a reference the wait held by value.
  std::shared_ptr<const engine::ReviewRequestResult> request = _reviewManager->RequestReviewFlow();
  const engine::ReviewRequestResult* asked = request.get();
  co_await engine::Until([asked] { return asked->isDone; });
  if (request->error != engine::ReviewError::None) co_return;

  _playReviewInfo = request->ticket;
  std::shared_ptr<const engine::ReviewLaunchResult> launch =
      _reviewManager->LaunchReviewFlow(*_playReviewInfo);
  const engine::ReviewLaunchResult* launched = launch.get();
  co_await engine::Until([launched] { return launched->isDone; });
  // The launch's outcome says nothing about whether the player rated.
  _playReviewInfo.reset();
}

}  // namespace game
