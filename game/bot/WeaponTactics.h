#pragma once
// The tactics of the objectives that need a tool, a weapon or the rats.

#include <memory>
#include <string_view>

#include "game/bot/Tactics.h"

namespace game::bot {

// Null for a sentence none of these meets.
std::unique_ptr<Tactic> weaponTacticFor(std::string_view sentence);

}  // namespace game::bot
