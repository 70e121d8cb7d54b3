/*
 * Passes a window event through its listeners in a fixed order: the window hook, the console line,
 * the UI, then feedInput(), which turns it into calls on the shared InputSystem. The console can
 * end the trip early. The UI can hold back only a mouse press.
 */
#include "app/event_pipeline.h"

#include "app/console_line.h"
#include "app/windowed.h"
#include "engine/input/input_system.h"
#include "engine/platform/window_event.h"
#include "engine/ui/ui_system.h"

namespace app {
namespace {

void feedInput(const engine::WindowEvent& e) {
  using T = engine::WindowEvent::Type;
  engine::InputSystem& input = engine::InputSystem::instance();
  engine::KeyboardMouseSource& km = input.keyboardMouse();
  switch (e.type) {
    case T::KeyDown:
      km.keyDown(e.key);
      break;
    case T::KeyUp:
      km.keyUp(e.key);
      break;
    case T::MouseMove:
      km.mouseMoved({e.x, e.y}, {e.dx, e.dy});
      break;
    case T::MouseDown:
    case T::MouseUp:
      km.mouseButton(e.button, e.type == T::MouseDown);
      break;
    case T::FocusLost:
      input.focusLost();
      break;
    case T::Resized:
      input.setScreenSize(e.width, e.height);
      break;
    // Text, wheel, finger and gamepad events are not passed to the input system here.
    default:
      break;
  }
}

}  // namespace

void dispatchWindowEvent(const engine::WindowEvent& e, ConsoleLine* console) {
  WindowHooks& hooks = windowHooks();
  if (hooks.onEvent) hooks.onEvent(e);
  if (console && console->handle(e)) return;
  engine::UiSystem& ui = engine::UiSystem::instance();
  if (e.type == engine::WindowEvent::Type::Resized)
    ui.setScreenSize({static_cast<float>(e.width), static_cast<float>(e.height)});
  // A press the UI took (a button, the stick) is not also the game's click.
  const bool tookByUi = ui.handleEvent(e);
  // A MouseUp passes even when the UI took it, so a button the game saw go down also comes up.
  if (!(tookByUi && e.type == engine::WindowEvent::Type::MouseDown)) feedInput(e);
}

}  // namespace app
