#pragma once
// Application facilities the game calls: open an external address, quit,
// the version string, screen sleep, pointer lock and visibility, the target
// frame rate.
//
// The settings that belong to the window (sleep, pointer) are only stored
// here; the window layer reads them, and applies them when they change
// through setChangeHook. Headless runs apply nothing and open nothing: they
// log what they would have done.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class SleepTimeout : uint8_t { NeverSleep, SystemSetting };

class Application {
 public:
  // Opens an https address in the system's browser: the desktop's opener
  // (xdg-open) is started directly with the address as its one argument,
  // never through a shell. Anything else (http, file, javascript, spaces, control
  // characters, no host) is refused with a log line. False when refused or
  // when the opener failed; headless: logs and returns true.
  static bool OpenURL(std::string_view url);
  // True when `url` would be accepted by OpenURL.
  static bool isOpenableUrl(std::string_view url);

  // Asks the app loop to stop after this frame.
  static void Quit();
  static bool quitRequested();

  // "0.1.0": the project's version.
  static const char* version();

  static void setSleepTimeout(SleepTimeout timeout);
  static SleepTimeout sleepTimeout();
  static void setPointerLocked(bool locked);  // relative mouse for the look camera
  static bool pointerLocked();
  static void setPointerVisible(bool visible);
  static bool pointerVisible();

  // Frames per second the windowed loop aims for; -1 leaves it to vsync.
  static void setTargetFrameRate(int fps);
  static int targetFrameRate();

  // Window focus, as the window layer reports it; a run starts focused and a
  // headless one stays so unless told. focusLosses() counts every loss since
  // the run began, so that a component checking once a frame misses none.
  static void setFocused(bool focused);
  static bool focused();
  static uint32_t focusLosses();

  // Headless runs: no window, nothing opened.
  static void setHeadless(bool headless);
  static bool headless();

  // The window layer's hook: called after a window setting changed.
  static void setChangeHook(std::function<void()> hook);
  // Tests: replaces the system URL opener (returns success).
  static void setUrlOpenerForTests(std::function<bool(const std::string&)> opener);
  static void resetForTests();
};

}  // namespace engine
