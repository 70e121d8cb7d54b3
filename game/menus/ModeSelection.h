#pragma once
// The mode panel: stores the chosen game mode and opens the baby panel. The
// game has one mode; its button passes its number and the panel says so.

#include "engine/core/component.h"

namespace game {

class ModeSelection : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> PlayerSelection;  // the baby panel

  void SetMode(int mode);
  void onClickMode();
  void back();
};

}  // namespace game
