#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/modes.h"

namespace app {

namespace {
bool hasDisplay() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(var); v && *v) return true;
  return false;
}
}  // namespace

// The windowed run. To wire it in:
//   1. open the window (engine/render) here, after the display check;
//   2. Session session; session.screenshotWriter = <the renderer's PNG writer>;
//      session.scriptInput stays as the input module sets it;
//   3. loop: poll window events (quit on close), measure the frame time,
//      cap it, session.frame(dt), present; until session.finished();
//   4. return session.finish().
// The render System joins the World's frame, so Session::frame renders too.
int runWindowed(const Options& /*options*/) {
  if (!hasDisplay()) {
    std::fprintf(stderr,
                 "nappy-havoc: no display found (DISPLAY and WAYLAND_DISPLAY are not set): "
                 "run with --headless, or start it from a desktop session\n");
    return kExitFailure;
  }
  std::fprintf(stderr, "nappy-havoc: the windowed mode is not part of this build yet: run with --headless\n");
  return kExitFailure;
}

}  // namespace app
