#!/usr/bin/env bash
# Start-up time and memory of the game beside the Godot peer (/work/shared/peers), in the same run,
# the two sides interleaved and pinned to the same CPU so that the machine's noise falls on both.
#
#   headless: `nappy-havoc --headless --scene 2 --frames 1` from exec to exit, and its peak RSS,
#             against the peer's headless start (exec to its first physics frame) and its peak RSS;
#   windowed: under one Xvfb server at 1280x720, exec to the first presented frame (the game's
#             --report-start line) and peak RSS, against the peer's windowed run (exec to its first
#             drawn frame, peak RSS). A first start: Mesa's shader cache is empty, as the peer's is.
#   warm:     the same, but the game finds the shaders its previous run left in Mesa's cache (a
#             second start); the peer's side is still its first start, since run.sh always gives
#             Godot a fresh cache. The aims are judged on `windowed`, first start against first start.
#
# Prints every run, then the medians and the ratios game / peer with the aims (headless start and RSS
# <= 0.5, first drawn frame and windowed RSS <= 0.25).
#
# Usage: bench/startup_bench.sh [runs=7]
#   BIN=path/to/nappy-havoc   (default build/release/app/nappy-havoc)
#   CPU=N                     the CPU both sides are pinned to (default 2); CPU= runs unpinned
#   PEER_FRAMES=N             frames the peer runs after its first (default 60; its start figure and
#                             its peak RSS do not depend on it past a few frames)
#   MODES="headless windowed warm" which parts to run
#   LP_NUM_THREADS            llvmpipe's threads for both sides (default 0: the windowed runs rasterize
#                             on the pinned CPU itself, as a single-threaded side-by-side needs)
# Not run by CI: it needs the peer (installed from Debian by its run.sh) and an idle-ish machine.
set -eu
runs=${1:-7}
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${BIN:-$here/build/release/app/nappy-havoc}
peer=${PEER:-/work/shared/peers/run.sh}
cpu=${CPU-2}
peer_frames=${PEER_FRAMES:-60}
modes=${MODES:-headless windowed warm}
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
pin=""
[ -n "$cpu" ] && pin="taskset -c $cpu"
[ -x "$bin" ] || { echo "no game binary at $bin (build the release preset first)" >&2; exit 2; }
[ -x "$peer" ] || { echo "no peer at $peer" >&2; exit 2; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }

t=$(mktemp -d)
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$t"; }
trap cleanup EXIT

# One game run: prints "<ms> <rss_kb>". The clock starts just before exec, as the peer's run.sh does.
game_run() {  # mode
  local extra=() t0 t1 us cache=$t/cache
  [ "$1" = headless ] && extra=(--headless)
  rm -rf "$t/data" "$t/cache"
  mkdir -p "$t/data" "$t/cache" "$t/warm-cache"
  # A fresh cache folder, as the peer's run.sh gives Godot: Mesa keeps the shaders it compiled there,
  # and a first start finds none. The warm runs share one folder, filled by their untimed first run.
  [ "$1" = warm ] && cache=$t/warm-cache
  t0=$(date +%s%N)
  XDG_CACHE_HOME=$cache /usr/bin/time -f '%M' -o "$t/rss" $pin "$bin" "${extra[@]}" --scene 2 --frames 1 \
    --data-dir "$t/data" --report-start >"$t/out" 2>&1 || { echo "game run failed:" >&2; cat "$t/out" >&2; exit 1; }
  t1=$(date +%s%N)
  if [ "$1" = headless ]; then
    us=$(((t1 - t0) / 1000))
  else
    us=$(grep -oE 'FIRST_FRAME unix_us=[0-9]+' "$t/out" | grep -oE '[0-9]+$') ||
      { echo "the game printed no FIRST_FRAME line:" >&2; cat "$t/out" >&2; exit 1; }
    us=$((us - t0 / 1000))
  fi
  # The game's own phases (ms since main, and resident MiB then) go with the run's line.
  awk '/^START_PHASES/ {for (i = 2; i <= NF; ++i) {split($i, kv, "="); ms[i] = kv[2] / 1000; name[i] = kv[1]}}
                /^START_RSS_KB/ {for (i = 2; i <= NF; ++i) {split($i, kv, "="); mib[i] = kv[2] / 1024}}
                END {for (i = 2; i in name; ++i) printf "%s %.0f/%.0f ", name[i], ms[i], mib[i]}' "$t/out" >"$t/phases"
  printf '%d.%d %s\n' $((us / 1000)) $(((us % 1000) / 100)) "$(tail -1 "$t/rss")"
}

# One peer run: prints "<ms> <rss_kb>".
peer_run() {  # mode
  local key ms rss
  [ "$1" = headless ] && key=PEER_START_MS || key=PEER_FIRST_DRAW_MS
  local side=$1
  [ "$side" = warm ] && side=windowed  # the peer has one kind of start
  PIN="$pin" "$peer" "$side" "$peer_frames" >"$t/peer" 2>&1 || true
  ms=$(grep -oE "^$key -?[0-9]+" "$t/peer" | grep -oE -- '-?[0-9]+$') || ms=""
  rss=$(grep -oE '^PEER_PEAK_RSS_KB [0-9]+' "$t/peer" | grep -oE '[0-9]+$') || rss=""
  if [ -z "$ms" ] || [ -z "$rss" ]; then
    echo "the peer printed no $key / PEER_PEAK_RSS_KB:" >&2
    cat "$t/peer" >&2
    exit 1
  fi
  echo "$ms $rss"
}

median() { sort -g | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }

report() {  # mode, game file, peer file, time label, time aim, rss aim
  local gm gr pm pr
  gm=$(cut -d' ' -f1 "$2" | median)
  gr=$(cut -d' ' -f2 "$2" | median)
  pm=$(cut -d' ' -f1 "$3" | median)
  pr=$(cut -d' ' -f2 "$3" | median)
  awk -v mode="$1" -v label="$4" -v gm="$gm" -v gr="$gr" -v pm="$pm" -v pr="$pr" -v ta="$5" -v ra="$6" \
    'function verdict(r, a) { return a == "-" ? "(a second start: no aim)" : sprintf("(aim <= %.2f: %s)", a, r <= a ? "met" : "NOT met") }
     BEGIN {
       printf "%s %-26s game %8.1f ms   peer %8.1f ms   ratio %.3f  %s\n",
              mode, label, gm, pm, gm / pm, verdict(gm / pm, ta)
       printf "%s %-26s game %8.1f MiB  peer %8.1f MiB  ratio %.3f  %s\n",
              mode, "peak RSS", gr / 1024, pr / 1024, gr / pr, verdict(gr / pr, ra)
     }'
}

echo "startup_bench: $runs runs a side, interleaved; pinned: ${pin:-no}; LP_NUM_THREADS=$LP_NUM_THREADS"
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "game: $bin"

for mode in $modes; do
  if [ "$mode" != headless ] && [ -z "$xvfb_pid" ]; then
    # One server for both sides, so neither pays for starting it.
    for n in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
    Xvfb ":$n" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    export DISPLAY=":$n"
  fi
  : >"$t/game_$mode"
  : >"$t/peer_$mode"
  # One untimed run of each side first: the page cache and the installed peer are then warm for both.
  game_run "$mode" >/dev/null
  peer_run "$mode" >/dev/null
  for i in $(seq "$runs"); do
    # Alternate which side goes first, so that a drift in the machine's load does not favour one.
    if [ $((i % 2)) = 1 ]; then
      g=$(game_run "$mode"); p=$(peer_run "$mode")
    else
      p=$(peer_run "$mode"); g=$(game_run "$mode")
    fi
    echo "$g" >>"$t/game_$mode"
    echo "$p" >>"$t/peer_$mode"
    echo "$mode run $i: game ${g% *} ms ${g#* } KiB   peer ${p% *} ms ${p#* } KiB   game phases (ms/MiB): $(cat "$t/phases")"
  done
done

echo "medians of $runs runs (load now $(cut -d' ' -f1-3 /proc/loadavg)):"
for mode in $modes; do
  case $mode in
    headless) report headless "$t/game_$mode" "$t/peer_$mode" "start (exec to exit/1st)" 0.5 0.5 ;;
    windowed) report windowed "$t/game_$mode" "$t/peer_$mode" "exec to first drawn frame" 0.25 0.25 ;;
    # Not an aim: the game's second start beside the peer's first, for what a cache is worth.
    warm) report "warm    " "$t/game_$mode" "$t/peer_$mode" "exec to first drawn frame" - - ;;
  esac
done
