#pragma once
// Hooks of the windowed run for the layers that join it from outside the
// app (the UI's drawing and touch layer). Set them before runWindowed; each
// may stay empty.
//
//   app::windowHooks().drawUi = [](engine::UiPainter& p, engine::Vec2 screen) { ... };
//   app::windowHooks().onEvent = [](const engine::WindowEvent& e) { ... };

#include <functional>

#include "engine/core/math.h"

namespace engine {
struct WindowEvent;
class UiPainter;
class Window;
class Renderer;
}  // namespace engine

namespace app {

struct WindowHooks {
  // Every window event of a frame, in order, before the game's input takes it.
  std::function<void(const engine::WindowEvent&)> onEvent;
  // Draws the UI over the scene (screen pixels, origin top left); the HUD comes last.
  std::function<void(engine::UiPainter&, engine::Vec2 screenSize)> drawUi;
  // Once the window and renderer exist, before the first scene is drawn
  // (fonts, sprite textures).
  std::function<void(engine::Window&, engine::Renderer&)> onWindowCreated;
};

WindowHooks& windowHooks();

}  // namespace app
