#include <cstdio>

#include "app/modes.h"
#include "app/session.h"
#include "app/start_report.h"

namespace app {

int runHeadless(const Options& options) {
  Session session;
  std::string error;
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
