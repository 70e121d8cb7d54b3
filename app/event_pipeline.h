#pragma once
// The one road a window event takes into the game, for the window's own
// events and for the `ev` steps of a script or a recording alike: the
// console line first (when on), then the UI, then the game's input. A replay
// that sends the recorded events down the same road gets the same answers.

namespace engine {
struct WindowEvent;
}

namespace app {

class ConsoleLine;

// `console` may be null (no console line in the run). Quit is the caller's.
void dispatchWindowEvent(const engine::WindowEvent& e, ConsoleLine* console);

}  // namespace app
