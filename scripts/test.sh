#!/usr/bin/env bash
# Builds the game and runs every test: unit, headless scenarios and the
# end-to-end runs of the real binary in a virtual display.
#   bash scripts/test.sh            the normal (release) build
#   bash scripts/test.sh asan       the sanitizer build (no end-to-end runs, no benchmarks)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
bash scripts/setup.sh
jobs="$(nproc)"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
export SDL_AUDIODRIVER=dummy
log="build/$preset/ctest-output.txt"
status=0
if [ "$preset" = "asan" ]; then
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  ctest --preset asan -j "$jobs" 2>&1 | tee "$log" || status=$?
else
  # The end-to-end tests need a display: give them a virtual one.
  xvfb-run -a -s "-screen 0 1280x720x24" ctest --preset release -j "$jobs" 2>&1 | tee "$log" || status=$?
fi
# ctest lists skipped tests after its count; end with the count itself.
grep -E "tests passed, [0-9]+ tests failed out of" "$log" | tail -n 1 || true
exit "$status"

