#!/usr/bin/env bash
# Makes the game's sound files under assets/audio, to be committed:
#   music/song_N.ogg   the songs, rendered by make_music
#   effects/NAME.ogg   the main effects, synthesized by the sound bank (make_effects)
# Both are written as WAV first and encoded with oggenc (vorbis-tools) with a
# fixed stream serial, so a run on the same Debian release gives the same
# bytes. assets/audio/sounds.json lists every file with its channels and
# length for the tests.
#
#   bash scripts/audio/make_audio_files.sh [BUILD_DIR]     # default build/release
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}

# The main effects; the rest of the sound bank stays synthesized in the game.
effects=(pick whoosh thud crash squeak boing pop grunt angry giggle chest keys chase)
songs=(0 1 2)

command -v oggenc >/dev/null || bash "$root/scripts/setup.sh" vorbis-tools
if [ ! -f "$build/CMakeCache.txt" ]; then
  (cd "$root" && cmake --preset release >/dev/null)
fi
cmake --build "$build" --target make_music make_effects >/dev/null

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
out=$root/assets/audio
mkdir -p "$out/music" "$out/effects"

"$build/scripts/audio/make_effects" --out "$tmp" "${effects[@]}" >/dev/null
serial=100
for name in "${effects[@]}"; do
  oggenc -Q -q 5 --serial $((serial++)) -o "$out/effects/$name.ogg" "$tmp/$name.wav"
done
for n in "${songs[@]}"; do
  "$build/scripts/audio/make_music" --song "$n" --wav "$tmp/song_$n.wav" >/dev/null
  oggenc -Q -q 3 --serial $((serial++)) -t "song $n" -l "Nappy Havoc" -o "$out/music/song_$n.ogg" "$tmp/song_$n.wav"
done

# What was made, from the WAVs (exact) rather than the encoded files.
python3 - "$tmp" "$out/sounds.json" "${effects[@]}" -- "${songs[@]}" <<'PY'
import json, sys, wave
tmp, manifest = sys.argv[1], sys.argv[2]
rest = sys.argv[3:]
split = rest.index("--")
effects, songs = rest[:split], rest[split + 1:]
def info(path):
    with wave.open(path) as w:
        return {"channels": w.getnchannels(), "seconds": round(w.getnframes() / w.getframerate(), 3)}
files = {f"effects/{n}.ogg": info(f"{tmp}/{n}.wav") for n in effects}
files.update({f"music/song_{n}.ogg": info(f"{tmp}/song_{n}.wav") for n in songs})
with open(manifest, "w") as f:
    json.dump({"files": files}, f, indent=2, sort_keys=True)
    f.write("\n")
PY
echo "make_audio_files: wrote $(ls "$out/effects" | wc -l) effects and $(ls "$out/music" | wc -l) songs under $out"
