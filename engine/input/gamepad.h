#pragma once
// The game controller as the game's controls, for the layer that reads the
// window's controller events (engine/ui decides when A clicks a menu button
// and when it jumps). Nothing here names key codes, so that layer can
// include the window events alongside it.
//
//   GamepadInput::setAction(PadAction::Jump, true);
//   GamepadInput::setMoveStick({x, -y});  // window sticks are +y down

#include <cstdint>

#include "engine/core/math.h"

namespace engine {

// Pause (Start, unless rebound) is held as Escape, so the game reads one
// key whichever device pressed it.
enum class PadAction : uint8_t { Jump, Pick, Scratch, WaterFire, Run, Pause };

struct GamepadInput {
  static void setAction(PadAction action, bool held);
  // -1..1 each way, y up: Horizontal/Vertical, and the look axes (a rate).
  static void setMoveStick(Vec2 v);
  static void setLookStick(Vec2 v);
  // A pad unplugged: nothing stays held.
  static void releaseAll();
};

}  // namespace engine
