#pragma once
// Scripts and the engine input (engine/input): script steps write the input
// system's script source, and the names a script uses must be ones the game
// reads.

#include <string>

#include "app/script.h"

namespace app {

// Writes to InputSystem's script source; sampled at the start of the frame.
ScriptInput& engineScriptInput();

// Every axis, button and key a script names must exist; the fault reads
// "FILE:LINE: unknown button 'Jmp' (Jump, Pick, Scratch, WaterFire, Run)".
bool checkScriptNames(const Script& script, const std::string& file, std::string* error);

}  // namespace app
