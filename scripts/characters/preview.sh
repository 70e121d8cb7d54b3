#!/bin/sh
# Builds the character preview against a build of the engine and runs it
# under a virtual display:
#   [VIEWS=0142] scripts/characters/preview.sh OUT.png PREFAB [CLIP@SECONDS ...]
# (views: 0 front three-quarter, 1 right side, 2 front, 3 back three-quarter, 4 the head)
# BUILD (default build/release) is a build dir with the engine's libraries built:
#   cmake --build build/release --target engine_anim engine_render_system
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${BUILD:-$repo/build/release}
bin=$build/character_preview
out=$1; prefab=$2; shift 2
if [ ! -x "$bin" ] || [ "$here/preview.cpp" -nt "$bin" ]; then
  g++ -std=c++20 -O1 -Wall -Wextra -I"$repo" "$here/preview.cpp" -o "$bin" \
    -Wl,--start-group $(find "$build/engine" -name 'libengine_*.a') -Wl,--end-group \
    $(pkg-config --cflags --libs sdl2 glesv2 imgui stb)
fi
cd "$repo"
exec xvfb-run -a -s "-screen 0 1280x720x24" "$bin" "$prefab" "$out" "$@"
