#pragma once
// The bot's hands: everything it does goes through here, into the input
// system's script source (the stick, Shift, the look axes, the buttons) and
// into the UI as the mouse pointer (clicks where a button is on screen), the
// same ways a script's and a player's input arrive. Set what a frame wants,
// then apply() once, before the input system samples the frame.

#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/input/input_names.h"

namespace engine {
class GameObject;
}

namespace game::bot {

class BotHands {
 public:
  void move(engine::Vec2 axes) { move_ = axes; }  // x Horizontal, y Vertical
  void run(bool on) { run_ = on; }
  void look(engine::Vec2 axes) { look_ = axes; }  // this frame's Mouse X, Mouse Y
  // Down this frame, up the next (at most once a frame per button).
  void press(engine::InputButton button) { pressed_[static_cast<size_t>(button)] = true; }
  // Held through this frame; let go on the next unless asked again.
  void hold(engine::InputButton button, bool down) { held_[static_cast<size_t>(button)] = down; }
  // The mouse goes down on the middle of the widget's rect this frame and up
  // on the next: a click, if the widget is the topmost thing there. False
  // (nothing done) while a click is under way or the widget is hidden.
  bool click(engine::GameObject* widget);
  bool clicking() const { return releaseAt_ >= 0; }

  // Writes this frame's input and lets go of what was not asked again.
  void apply(int frame);
  // Everything let go (the bot stops).
  void releaseAll();

  int clicks() const { return clicks_; }

 private:
  engine::Vec2 move_, look_;
  bool run_ = false;
  bool pressed_[engine::kButtonCount] = {};
  bool held_[engine::kButtonCount] = {};
  engine::Vec2 clickAt_;
  bool clickPending_ = false;
  int releaseAt_ = -1;
  int clicks_ = 0;
};

}  // namespace game::bot
