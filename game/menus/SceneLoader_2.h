#pragma once
// The main menu's timed loader into the game scene, on the loading panel.

#include "game/menus/TimedLoad.h"

namespace game {

class SceneLoader_2 : public TimedLoad {};

}  // namespace game
