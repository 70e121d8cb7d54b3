// nappy-havoc: windowed by default, --headless for tests and tools, --validate
// to check the assets. See app/command_line.cpp for the options.

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/modes.h"
#include "app/start_report.h"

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
  return o.headless ? app::runHeadless(o) : app::runWindowed(o);
}
