#pragma once
// The game window: an SDL2 window with an OpenGL ES 3.0 context, and the
// translation of platform events into WindowEvent. No SDL type leaks out.
//
// Typical loop:
//   auto window = Window::create({}, &error);   // null when there is no display
//   std::vector<WindowEvent> events;
//   while (running) { events.clear(); window->pollEvents(&events); ...; window->swap(); }

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/window_event.h"

namespace engine {

struct WindowDesc {
  std::string title = "Nappy Havoc";
  int width = 1280;  ///< window points (pixels are more on high-DPI screens), 64..16384
  int height = 720;
  bool vsync = true;
  bool resizable = true;
  bool highDpi = true;
  int msaaSamples = 4;  ///< 0, 2, 4 or 8; falls back to none when refused
  bool hidden = false;  ///< created but not shown (tools)
};

struct WindowSize {
  int width = 0;   ///< pixels
  int height = 0;  ///< pixels
  float aspect() const { return height > 0 ? static_cast<float>(width) / height : 1.0f; }
};

class Window {
 public:
  // Null with `*error` set when there is no display or SDL/GL refuses; the
  // message says to run with --headless instead.
  static std::unique_ptr<Window> create(const WindowDesc& desc, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Appends this frame's events: injected ones first, then the platform's.
  void pollEvents(std::vector<WindowEvent>* out);
  // Queues an event for the next pollEvents (tests, scripted input).
  void injectEvent(const WindowEvent& e);

  void swap();
  WindowSize size() const;       ///< drawable size in pixels
  float pixelsPerPoint() const;  ///< > 1 on high-DPI screens
  void setRelativeMouse(bool on);
  void showCursor(bool show);
  void setTitle(const std::string& title);
  void setVsync(bool on);
  // Text input events (on-screen keyboard on phones) only while enabled.
  void setTextInput(bool on);
  // Whether the system may blank or lock the screen while the game runs.
  // A new window follows Application::sleepTimeout() (SDL alone would keep
  // the screen awake for every program; the system's setting rules until
  // the game asks otherwise).
  void setScreenSaverAllowed(bool allowed);
  bool screenSaverAllowed() const;

  // "OpenGL ES 3.2 Mesa ..." for the log.
  std::string glVersion() const;

  struct Impl;

 private:
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// True when a display server is reachable by name (DISPLAY, WAYLAND_DISPLAY,
// or an SDL_VIDEODRIVER chosen by hand). Tests use it to skip.
bool displayAvailable();

}  // namespace engine
