#!/usr/bin/env bash
# Runs a command on a virtual X display (Mesa llvmpipe draws the frames), for
# CI and for machines without a screen:
#   scripts/xvfb-run.sh build/engine/render/render_demo --screenshot out.png --frames 5
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run not found: install the xvfb and xauth packages (scripts/setup.sh)" >&2
  exit 2
fi
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
exec xvfb-run -a -s "-screen 0 1280x720x24" "$@"
