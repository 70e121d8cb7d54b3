#pragma once
// The console commands the app registers (Session::start):
//   timescale S                    Time::timeScale (0 pauses; 0..100)
//   pref int|float KEY VALUE       writes the settings store
//   dump                           every live object into the trace ("object" events)
//   scene INDEX|NAME               loads a scene of the build table at the end of the frame
//   call OBJECT[:TYPE] HANDLER [ARG]  calls a registered handler on an active object (ARG: int, float
//                                  or text): on every component that has it, or on the one of TYPE
//   click PATH                     clicks a UI button as the player would
//   quit                           ends the run after this frame
// Modules add their own (teleport, aim, screenshot, keys, objective)
// through engine::console() from their register functions.

namespace app {

class Session;

void registerAppCommands(Session& session);

}  // namespace app
