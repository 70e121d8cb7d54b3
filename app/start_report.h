#pragma once
// The start-up figure that bench/startup_bench.sh reads: one stderr line when
// the first frame is done (headless) or handed to the display (in a window).
//   FIRST_FRAME unix_us=T main_us=M
// T is the wall clock, so that a script that noted the time before starting
// the process can tell exec to first frame, loader and library set-up
// included; M is the share of it spent since main() began.

namespace app {

// Called first thing in main(): the start of main_us.
void noteMainStart();
// Prints the line the first time it is called with `on`; later calls do nothing.
void reportFirstFrame(bool on);

}  // namespace app
