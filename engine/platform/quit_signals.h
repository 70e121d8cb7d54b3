#pragma once
// A polite end for a run on SIGTERM, SIGINT and SIGHUP: the handlers only
// note the signal (all a handler may safely do), and the app's frame loop
// asks requested() every frame and leaves through its normal shutdown, which
// saves the settings. The window's own close request ends the run the same
// way.
//
// A second of these signals after the first (a shutdown that hangs, an
// impatient Ctrl+C) ends the process at once, by that signal, as if no
// handler were installed.
//
// Installed before the window layer starts: SDL then keeps its own handlers
// out (it only takes over signals that are still at their default), so
// every path to the end is this one.

namespace engine {

class QuitSignals {
 public:
  // Installs the handlers; false (with errno set) if the system refused one.
  // Calling it again changes nothing.
  static bool install();
  // The first signal that asked for the end, 0 while none did.
  static int received();
  static bool requested() { return received() != 0; }
  // "SIGTERM", "SIGINT", "SIGHUP", else "another signal".
  static const char* name(int signal);
  // Forgets a received signal (tests).
  static void resetForTests();
};

}  // namespace engine
