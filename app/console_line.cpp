/*
 * Edits a line of text over the game and runs it as a command. handle() changes line_ from key and
 * text events and passes it to engine::console() on Return, and draw() shows that line with the
 * last reply. Both depend on open_, which changes through setOpen() so that the window's text
 * input follows it.
 */
#include "app/console_line.h"

#include "engine/core/console.h"
#include "engine/input/input_system.h"
#include "engine/render/ui_painter.h"
#include "engine/platform/window_event.h"

namespace app {

ConsoleLine::ConsoleLine(bool enabled, std::function<void(bool)> setTextInput)
    : enabled_(enabled), setTextInput_(std::move(setTextInput)) {}

bool ConsoleLine::handle(const engine::WindowEvent& e) {
  if (!enabled_) return false;
  using T = engine::WindowEvent::Type;
  using engine::KeyCode;
  if (e.type == T::KeyDown && e.key == KeyCode::BackQuote) {
    setOpen(!open_);
    return true;
  }
  if (!open_) return false;
  if (e.type == T::KeyDown) {
    if (e.key == KeyCode::Escape)
      setOpen(false);
    else if (e.key == KeyCode::Backspace && !line_.empty())
      eraseLastChar();
    else if (e.key == KeyCode::Return && !line_.empty()) {
      engine::CommandResult r = engine::console().execute(line_);
      // A successful reply gets no prefix, so one without text leaves last_ empty and draw() shows
      // a single row.
      last_ = (r.ok ? "" : "error: ") + r.text;
      history_ = line_;
      line_.clear();
    } else if (e.key == KeyCode::UpArrow) {
      line_ = history_;
    }
    return true;
  }
  if (e.type == T::TextInput) {
    // The press that opens the line can also arrive as text, so back-quotes are dropped here.
    for (char c : e.text)
      if (c != '`') line_ += c;
    return true;
  }
  // Mouse, resize and focus events still go on to the UI and the game.
  return e.type == T::KeyUp;
}

void ConsoleLine::draw(engine::UiPainter& p, engine::Vec2 screen) const {
  if (!open_) return;
  const float h = 34, size = 20;
  p.rect(0, 0, screen.x, last_.empty() ? h : h * 2, {0.05f, 0.06f, 0.1f, 0.85f});
  p.text(12, h * 0.5f, size, {0.9f, 1.0f, 0.9f, 1}, "> " + line_ + "_", engine::TextAnchor::MiddleLeft);
  if (!last_.empty())
    p.text(12, h * 1.5f, size, {0.75f, 0.8f, 0.9f, 1}, last_, engine::TextAnchor::MiddleLeft);
}

void ConsoleLine::setOpen(bool on) {
  open_ = on;
  if (setTextInput_) setTextInput_(on);
  // Keys held when the console opens would stay down for the game.
  if (on) engine::InputSystem::instance().keyboardMouse().releaseAll();
}

void ConsoleLine::eraseLastChar() {
  // Whole UTF-8 characters: drop continuation bytes with their lead byte.
  while (!line_.empty() && (static_cast<unsigned char>(line_.back()) & 0xC0) == 0x80) line_.pop_back();
  // For "é" (bytes C3 A9) the loop drops A9 and this drops C3.
  if (!line_.empty()) line_.pop_back();
}

}  // namespace app
