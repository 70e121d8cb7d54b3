#!/usr/bin/env bash
# Plays the game in a window with real input from xdotool, recording it:
#   replay_window_drive.sh BINARY OUT_DIR
# Run on a display of its own (the replay test starts one with xvfb-run), so
# no other window takes the keys. Writes OUT_DIR/{trace.jsonl,rec.txt,out.txt}.
set -u
binary=$1
out=$2
mkdir -p "$out/data"
# The baby faces a vase from the start; everything else is the player's.
printf '2 do teleport Player 5 0.05 3.4\n3 do aim Vase_02\n' > "$out/script.txt"
timeout 120 "$binary" --scene Game --console --frames 100000 --script "$out/script.txt" \
  --trace "$out/trace.jsonl" --record "$out/rec.txt" --data-dir "$out/data" > "$out/out.txt" 2>&1 &
game=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name "Nappy Havoc" | head -1)
if [ -z "$window" ]; then
  echo "no game window appeared" >&2
  kill "$game" 2>/dev/null
  wait "$game"
  exit 1
fi
# The window opens before the scene loads: wait for the first frames (the
# recording is flushed after each), so that the input lands in a running game.
for _ in $(seq 600); do
  grep -q ' dt ' "$out/rec.txt" 2>/dev/null && break
  sleep 0.1
done
sleep 0.5
xdotool key e                       # pick the vase up
sleep 0.4
xdotool mousemove --window "$window" 640 360
sleep 0.2
xdotool click 1                     # and throw it (the left button is Pick)
sleep 0.4
xdotool keydown w                   # walk, turning the camera with the mouse
sleep 0.3
xdotool mousemove_relative 60 0
sleep 0.2
xdotool mousemove_relative 30 10
sleep 0.3
xdotool keyup w
# At 1280x720 the HUD's pause button is at (1220, 53); on the pause panel the
# sensitivity slider runs along y 300 and Resume is at (640, 387).
xdotool mousemove --window "$window" 1220 53
sleep 0.1
xdotool click 1
sleep 0.4
xdotool mousemove --window "$window" 600 300
xdotool mousedown 1
sleep 0.1
xdotool mousemove --window "$window" 700 300
sleep 0.1
xdotool mousemove --window "$window" 800 300
sleep 0.1
xdotool mouseup 1
sleep 0.2
xdotool mousemove --window "$window" 640 387
sleep 0.1
xdotool click 1
sleep 0.4
# The developer console: every object's place into the trace, then quit.
xdotool key grave
xdotool type dump
xdotool key Return
xdotool type quit
xdotool key Return
wait "$game"
