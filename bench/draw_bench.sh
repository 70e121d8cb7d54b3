#!/usr/bin/env bash
# Drawing against the peer: the game scene windowed under Xvfb at 1280x720 on
# llvmpipe, 600 frames from the baby's camera in the TV lawn (the busiest
# room), interleaved with the Godot peer's windowed run of its reference
# scene. Prints frames per second, draw calls and triangles a frame for the
# game, the peer's frames per second, and the ratio game fps / peer fps.
#
#   bench/draw_bench.sh [runs=3] [build=build/release]
#
# LP_NUM_THREADS (llvmpipe's rasteriser threads, default 4) and CPUS (the
# CPU set both sides are pinned to, default 4-8) are the same for both.
# Quality keys come from a settings store made for the run: MSAA=0|2|4 and
# SHADOW=512..4096 override the game's defaults when given. FRAMES=N counts
# fewer frames; PEER=0 skips the peer (quick looks, no ratio).
set -eu
runs=${1:-3}
build=${2:-build/release}
here=$(cd "$(dirname "$0")/.." && pwd)
game="$here/$build/app/nappy-havoc"
[ -x "$game" ] || { echo "no $game: build it first" >&2; exit 2; }
export LP_NUM_THREADS=${LP_NUM_THREADS:-4}
cpus=${CPUS:-4-8}
export SDL_AUDIODRIVER=dummy
frames=${FRAMES:-600}
warm=30
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT

{
  echo "0 do teleport Player 5 0.05 4"
  echo "2 do aim Sofa"
  echo "$warm do renderstats start"
  echo "$((warm + frames)) do renderstats"
} >"$t/script.txt"
mkdir -p "$t/data"
entries=()
[ -n "${MSAA:-}" ] && entries+=("\"RenderMsaaSamples\": {\"int\": $MSAA}")
[ -n "${SHADOW:-}" ] && entries+=("\"RenderShadowMapSize\": {\"int\": $SHADOW}")
if [ ${#entries[@]} -gt 0 ]; then (IFS=,; echo "{${entries[*]}}") >"$t/data/prefs.json"; fi

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), LP_NUM_THREADS=$LP_NUM_THREADS, pinned to CPUs $cpus"
echo "game: MSAA=${MSAA:-default} SHADOW=${SHADOW:-default}"
game_fps=() peer_fps=()
for i in $(seq 1 "$runs"); do
  out=$(xvfb-run -a -s "-screen 0 1280x720x24" taskset -c "$cpus" "$game" --scene Game --data-dir "$t/data" \
          --frame-time 0.016667 --frames $((warm + frames + 1)) --script "$t/script.txt" 2>&1 || true)
  line=$(grep -m1 '^RENDER_STATS' <<<"$out" || true)
  [ -n "$line" ] || { echo "game run $i printed no RENDER_STATS:" >&2; tail -20 <<<"$out" >&2; exit 1; }
  echo "game run $i: $line"
  game_fps+=("$(grep -oE 'fps=[0-9.]+' <<<"$line" | cut -d= -f2)")

  [ "${PEER:-1}" = 0 ] && continue
  pout=$(PIN="taskset -c $cpus" xvfb-run -a -s "-screen 0 1280x720x24" /work/shared/peers/run.sh windowed $frames 2>&1 || true)
  pline=$(grep -m1 '^RESULT' <<<"$pout" || true)
  [ -n "$pline" ] || { echo "peer run $i printed no RESULT:" >&2; tail -20 <<<"$pout" >&2; exit 1; }
  pf=$(grep -oE ' fps=[0-9.]+' <<<"$pline" | cut -d= -f2)
  echo "peer run $i: fps=$pf"
  peer_fps+=("$pf")
done
[ "${PEER:-1}" = 0 ] && exit 0
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
g=$(median "${game_fps[@]}")
p=$(median "${peer_fps[@]}")
echo "median fps: game $g, peer $p"
awk -v g="$g" -v p="$p" 'BEGIN { printf "ratio game/peer fps: %.2f (aim >= 2.00)\n", g / p }'
