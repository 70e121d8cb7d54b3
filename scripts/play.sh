#!/usr/bin/env bash
# Builds the game and runs it in a window, starting at the splash: the main
# menu's Play leads to the game scene (`--scene Game` jumps straight there).
# Without a display it says so and plays a bounded headless run of the game
# scene instead, which ends with a summary of what happened and the command
# that shows it in a virtual window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target nappy-havoc
bin=build/release/app/nappy-havoc
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running the game headless for 60 seconds of game time instead."
  echo "(Run this command from a desktop session to play in a window.)"
  exec "$bin" --headless --scene Game --seconds 60 --summary "$@"
fi
exec "$bin" "$@"
