#pragma once
// Asks the store's in-app review service for its rating prompt, 30 s of game
// time after the component starts: once per start, so once per load of the
// game scene. Whether a prompt shows is the store's decision; the game
// neither shows a dialog of its own nor records whether the player rated.
//
// The wait is in game time, so the pause (time scale 0) holds it; leaving
// the scene before it ends asks nothing (the routine dies with the scene).
// A request that fails ends the routine: no launch, no log line, no retry.

#include <optional>

#include "engine/core/component.h"
#include "engine/services/review_service.h"

namespace game {

class ReviewsManager : public engine::Behaviour {
 public:
  static constexpr float kRequestDelay = 30;  // seconds of game time after Start

  // The review service's client, made when the request is made.
  std::optional<engine::ReviewClient> _reviewManager;
  // The ticket the request gave, held only until the launch is answered.
  std::optional<engine::ReviewTicket> _playReviewInfo;

  void Start() override;

 private:
  engine::Routine RequestReview();
};

}  // namespace game
