#include <cstdio>

#include "app/modes.h"
#include "app/session.h"
#include "app/start_report.h"
#include "engine/platform/application.h"
#include "engine/ui/ui_system.h"

namespace app {

int runHeadless(const Options& options) {
  Session session;
  std::string error;
  // As a window does: with the pointer locked the mouse is the camera's, not the UI's.
  engine::Application::setChangeHook(
      [] { engine::UiSystem::instance().setPointerLocked(engine::Application::pointerLocked()); });
  struct Unhook {
    ~Unhook() { engine::Application::setChangeHook(nullptr); }
  } unhook;
  if (int code = session.start(options, &error); code != kExitOk) {
    std::fprintf(stderr, "nappy-havoc: %s\n", error.c_str());
    return code;
  }
  noteStartPhase("scene");
  while (!session.finished()) {
    session.frame(options.frameTime);
    reportFirstFrame(options.reportStart);
  }
  return session.finish();
}

}  // namespace app
