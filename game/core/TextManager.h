#pragma once
// Hides the object it sits on two seconds after each time that object is
// shown: a one-off message line (the hub's message text) shows, then goes.

#include "engine/core/component.h"

namespace game {

class TextManager : public engine::Behaviour {
 public:
  static constexpr float kHideDelay = 2.0f;  // seconds of scaled time (waits while paused)

  void OnEnable() override;
  void delayHide();
};

}  // namespace game
