// nappy-havoc: windowed by default, --headless for tests and tools, --validate
// to check the assets. See app/command_line.cpp for the options.

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/modes.h"
#include "app/start_report.h"
#include "engine/core/log.h"
#include "engine/platform/quit_signals.h"

int main(int argc, char** argv) {
  app::noteMainStart();
  std::vector<std::string> args(argv + 1, argv + argc);
  app::ParseResult parsed = app::parseCommandLine(args);
  if (!parsed.ok()) {
    std::fprintf(stderr, "nappy-havoc: %s\n", parsed.error.c_str());
    return app::kExitUsage;
  }
  const app::Options& o = parsed.options;
  if (o.help) {
    std::fputs(app::usageText().c_str(), stdout);
    return app::kExitOk;
  }
  if (o.version) {
    std::printf("nappy-havoc %s\n", app::versionString());
    return app::kExitOk;
  }
  if (o.validate) return app::runValidate(o);
  engine::Log::keepEnabled(o.debugLog);
  // A run (not the validator, which has no loop to ask) ends on SIGTERM,
  // SIGINT and SIGHUP through its normal shutdown, which saves the settings.
  // Before the window: SDL then leaves these signals to us.
  if (!engine::QuitSignals::install())
    std::fprintf(stderr,
                 "nappy-havoc: could not install the quit signal handlers; a signal ends the run unsaved\n");
  return o.headless ? app::runHeadless(o) : app::runWindowed(o);
}
