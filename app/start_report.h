#pragma once
// The start-up figures that bench/startup_bench.sh reads: stderr lines when
// the first frame is done (headless) or handed to the display (in a window).
//   FIRST_FRAME unix_us=T main_us=M
//   START_PHASES window=A renderer=B scene=C frame=D present=E
//   START_RSS_KB window=a renderer=b scene=c frame=d present=e
// T is the wall clock, so that a script that noted the time before starting
// the process can tell exec to first frame, loader and library set-up
// included; M is the share of it spent since main() began. The phases are
// microseconds since main() at the end of each step that was noted (a
// headless run has no window or renderer); the second line is the resident
// memory at the same moments (-1 where the system does not tell).

namespace app {

// Called first thing in main(): the start of main_us.
void noteMainStart();
// Notes the end of a start-up step ("window", "renderer", "scene", "frame")
// the first time it is reached; later calls for the same name do nothing.
void noteStartPhase(const char* name);
// Prints the lines the first time it is called with `on`; later calls do nothing.
void reportFirstFrame(bool on);

}  // namespace app
