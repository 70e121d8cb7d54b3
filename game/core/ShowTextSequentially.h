#pragma once
// Plays the game scene's opening tips one after another in a single text
// line, then clears it. Runs once, from Start; waits in scaled time, so the
// tips hold while the game is paused. A tip that comes up during play
// (ShowTip: what made GrandPa angry) follows the opening ones, or shows at
// once when they are over, for as long as one of them; a newer one replaces it.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/text.h"
#include "game/core/GameTexts.h"

namespace game {

class ShowTextSequentially : public engine::Behaviour {
 public:
  engine::Ref<engine::Text> textDisplay;  // the tip line
  float delayBetweenTexts = 2;            // seconds of scaled time each tip stays, >= 0
  std::vector<std::string> messages{texts::kTips.begin(), texts::kTips.end()};

  void Start() override;
  void ShowTip(std::string text);

 private:
  engine::Routine ShowTexts();
  engine::Routine ShowLaterTip(uint32_t id);
  void show(const std::string& text);
  float delay();
  bool warned_ = false;
  bool openingOver_ = false;
  std::string laterTip_;  // waiting for the opening tips, or on show
  uint32_t laterTipId_ = 0;
};

}  // namespace game
