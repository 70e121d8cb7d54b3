/*
 * Builds ready-made WindowEvent values, so a test or script can describe input in one call. Each
 * builder sets the type and the fields that go with it and leaves the rest at the struct's
 * defaults; the results are plain values with no shared state.
 */
#include "engine/platform/window_event.h"

namespace engine {

WindowEvent WindowEvent::keyDown(KeyCode k) {
  WindowEvent e;
  e.type = Type::KeyDown;
  e.key = k;
  return e;
}

WindowEvent WindowEvent::keyUp(KeyCode k) {
  WindowEvent e;
  e.type = Type::KeyUp;
  e.key = k;
  return e;
}

WindowEvent WindowEvent::mouseMove(float x, float y, float dx, float dy) {
  WindowEvent e;
  e.type = Type::MouseMove;
  e.x = x;
  e.y = y;
  e.dx = dx;
  e.dy = dy;
  return e;
}

WindowEvent WindowEvent::mouseDown(MouseButton b, float x, float y) {
  WindowEvent e;
  e.type = Type::MouseDown;
  e.button = b;
  e.x = x;
  e.y = y;
  return e;
}

WindowEvent WindowEvent::mouseUp(MouseButton b, float x, float y) {
  // Same fields as a press; only the type differs.
  WindowEvent e = mouseDown(b, x, y);
  e.type = Type::MouseUp;
  return e;
}

WindowEvent WindowEvent::finger(Type t, int64_t id, float x, float y) {
  WindowEvent e;
  e.type = t;
  e.fingerId = id;
  e.x = x;
  e.y = y;
  return e;
}

WindowEvent WindowEvent::resized(int width, int height) {
  WindowEvent e;
  e.type = Type::Resized;
  e.width = width;
  e.height = height;
  return e;
}

}  // namespace engine
