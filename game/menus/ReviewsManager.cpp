#include "game/menus/ReviewsManager.h"

namespace game {

void ReviewsManager::Start() { StartRoutine(RequestReview()); }

engine::Routine ReviewsManager::RequestReview() {
  co_await engine::Seconds(kRequestDelay);
  _reviewManager.emplace();
  std::shared_ptr<const engine::ReviewRequestResult> request = _reviewManager->RequestReviewFlow();
  co_await engine::Until([request] { return request->isDone; });
  if (request->error != engine::ReviewError::None) co_return;

  _playReviewInfo = request->ticket;
  std::shared_ptr<const engine::ReviewLaunchResult> launch =
      _reviewManager->LaunchReviewFlow(*_playReviewInfo);
  co_await engine::Until([launch] { return launch->isDone; });
  // The launch's outcome says nothing about whether the player rated.
  _playReviewInfo.reset();
}

}  // namespace game
