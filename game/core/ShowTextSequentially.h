#pragma once
// Plays the game scene's opening tips one after another in a single text
// line, then clears it. Runs once, from Start; waits in scaled time, so the
// tips hold while the game is paused.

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

 private:
  engine::Routine ShowTexts();
  void show(const std::string& text);
  bool warned_ = false;
};

}  // namespace game
