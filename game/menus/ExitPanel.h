#pragma once
// The exit confirmation over the main menu.

#include "engine/core/component.h"

namespace game {

class ExitPanel : public engine::Behaviour {
 public:
  void Quit();
  void onClickNo();
};

}  // namespace game
