#pragma once
// The program's running modes; each returns the process exit code.

#include "app/command_line.h"

namespace app {

// No window: fixed frame time, as fast as the machine allows.
int runHeadless(const Options& options);
// The default. The hook where the window, renderer and measured frame time join
// (app/windowed.cpp); until then it explains itself and points to --headless.
int runWindowed(const Options& options);
// Checks the build table and every scene and prefab under the assets folder.
int runValidate(const Options& options);

}  // namespace app
