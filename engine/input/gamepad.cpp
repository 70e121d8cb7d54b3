/*
 * Passes controller state on to the GamepadSource held by the InputSystem singleton and keeps none
 * of its own.
 */
#include "engine/input/gamepad.h"

#include "engine/input/input_system.h"

namespace engine {

void GamepadInput::setAction(PadAction action, bool held) {
  GamepadSource& pad = InputSystem::instance().gamepad();
  // Run and Pause have setters of their own on the source; the other four share setButton(). A
  // value outside the enum matches no case and changes nothing.
  switch (action) {
    case PadAction::Jump:
      pad.setButton(InputButton::Jump, held);
      break;
    case PadAction::Pick:
      pad.setButton(InputButton::Pick, held);
      break;
    case PadAction::Scratch:
      pad.setButton(InputButton::Scratch, held);
      break;
    case PadAction::WaterFire:
      pad.setButton(InputButton::WaterFire, held);
      break;
    case PadAction::Run:
      pad.setRun(held);
      break;
    case PadAction::Pause:
      pad.setPause(held);
      break;
  }
}

void GamepadInput::setMoveStick(Vec2 v) { InputSystem::instance().gamepad().setMoveStick(v); }
void GamepadInput::setLookStick(Vec2 v) { InputSystem::instance().gamepad().setLookStick(v); }
void GamepadInput::releaseAll() { InputSystem::instance().gamepad().releaseAll(); }

}  // namespace engine
