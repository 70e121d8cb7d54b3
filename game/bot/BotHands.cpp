/*
 * Buffers what the bot wants for a frame and hands it over in apply(). Movement and running stay
 * set until changed, while look and button wishes are cleared by each apply() and must be asked
 * for again. A click spans two apply() calls: click() stores the point, the next apply() presses
 * there, and a later one releases.
 */
#include "game/bot/BotHands.h"

#include "engine/core/game_object.h"
#include "engine/input/input_system.h"
#include "engine/platform/key_code.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_system.h"

namespace game::bot {
using engine::InputAxis;
using engine::InputButton;

namespace {
constexpr int kMousePointer = 0;  // the UI's pointer for the mouse
}

bool BotHands::click(engine::GameObject* widget) {
  if (clickPending_ || releaseAt_ >= 0 || !widget || !widget->activeInHierarchy()) return false;
  engine::UiSystem& ui = engine::UiSystem::instance();
  // The point is fixed here, so a widget that moves before the press or release is not followed.
  clickAt_ = engine::screenRect(widget, ui.screenSize()).center();
  clickPending_ = true;
  return true;
}

void BotHands::apply(int frame) {
  engine::ScriptSource& s = engine::InputSystem::instance().script();
  s.setAxis(InputAxis::Horizontal, move_.x);
  s.setAxis(InputAxis::Vertical, move_.y);
  s.setAxis(InputAxis::MouseX, look_.x);
  s.setAxis(InputAxis::MouseY, look_.y);
  s.holdKey(engine::KeyCode::LeftShift, run_);
  for (size_t b = 0; b < engine::kButtonCount; ++b) {
    auto button = static_cast<InputButton>(b);
    // A press wins over a hold of the same button in the same frame.
    if (pressed_[b])
      s.pressButton(button);
    else
      s.holdButton(button, held_[b]);
    pressed_[b] = held_[b] = false;
  }
  // The look axes carry one frame's turn: asked again or let go.
  look_ = {0, 0};

  engine::UiSystem& ui = engine::UiSystem::instance();
  // A press applied at frame 10 sets releaseAt_ to 11, so the first apply() with frame 11 or later
  // lets go. Only then does the click count in clicks_.
  if (releaseAt_ >= 0 && frame >= releaseAt_) {
    ui.pointerUp(kMousePointer, clickAt_);
    releaseAt_ = -1;
    ++clicks_;
  }
  if (clickPending_) {
    ui.pointerMove(kMousePointer, clickAt_);
    ui.pointerDown(kMousePointer, clickAt_);
    clickPending_ = false;
    releaseAt_ = frame + 1;
  }
}

void BotHands::releaseAll() {
  move_ = look_ = {0, 0};
  run_ = false;
  for (size_t b = 0; b < engine::kButtonCount; ++b) pressed_[b] = held_[b] = false;
  engine::ScriptSource& s = engine::InputSystem::instance().script();
  s.clear();
  // Without this the UI's pointer would stay down after the bot stops. A click still pending has
  // not reached the UI and is just dropped.
  if (releaseAt_ >= 0) engine::UiSystem::instance().pointerUp(kMousePointer, clickAt_);
  releaseAt_ = -1;
  clickPending_ = false;
}

}  // namespace game::bot
