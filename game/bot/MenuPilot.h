#pragma once
// From the splash to the game scene through the menus, with the mouse: the
// main menu's Play, the mode, a baby and a GrandPa, then Play. Each button
// is clicked where it is on screen once it shows; a panel the menu adds
// later (a Tools button beside Play) is passed by, since Play still leads
// to the game.

#include <string>

namespace game::bot {

class BotHands;

class MenuPilot {
 public:
  // One frame; false once it has been waiting too long for any button.
  bool step(BotHands& hands, float dt);
  const std::string& why() const { return why_; }
  int clicks() const { return clicks_; }

 private:
  float idle_ = 0;    // seconds since the last click
  float settle_ = 0;  // seconds to let a panel open before the next click
  int clicks_ = 0;
  std::string why_;
};

}  // namespace game::bot
