#pragma once
// The windowed run's one-line developer console. It is off unless the run
// was started with --console (a script's `do` lines reach the same commands
// either way). When on, the back-quote key opens and closes it, Enter runs
// the line, Up brings back the last one, Escape closes it. While open it
// takes every key, so the Escape that closes it never also pauses the game.
//
//   ConsoleLine console(options.console, [&window](bool on) { window->setTextInput(on); });
//   for (const WindowEvent& e : events)
//     if (!console.handle(e)) ...the UI and the game take the event...

#include <functional>
#include <string>

#include "engine/core/math.h"

namespace engine {
struct WindowEvent;
class UiPainter;
}  // namespace engine

namespace app {

class ConsoleLine {
 public:
  // `setTextInput` switches the window's text events on while the line is open.
  explicit ConsoleLine(bool enabled, std::function<void(bool)> setTextInput = {});

  bool enabled() const { return enabled_; }
  bool open() const { return open_; }
  // True when the console took the event (the game must not see it).
  bool handle(const engine::WindowEvent& e);
  void draw(engine::UiPainter& p, engine::Vec2 screen) const;

  const std::string& line() const { return line_; }
  const std::string& lastResult() const { return last_; }

 private:
  void setOpen(bool on);
  void eraseLastChar();

  bool enabled_ = false;
  bool open_ = false;
  std::function<void(bool)> setTextInput_;
  std::string line_, last_, history_;
};

}  // namespace app
