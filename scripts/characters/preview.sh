#!/bin/sh
# Builds the character preview against a build of the engine and runs it
# under a virtual display:
#   [VIEWS=0142] scripts/characters/preview.sh OUT.png PREFAB [CLIP@SECONDS ...]
# (views: 0 front three-quarter, 1 right side, 2 front, 3 back three-quarter, 4 the head)
# BUILD (default build-chars) is a build dir with engine_anim and engine_render built:
#   cmake --build build-chars --target engine_anim engine_render
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${BUILD:-$repo/build-chars}
bin=$build/character_preview
out=$1; prefab=$2; shift 2
if [ ! -x "$bin" ] || [ "$here/preview.cpp" -nt "$bin" ]; then
  g++ -std=c++20 -O1 -Wall -Wextra -I"$repo" "$here/preview.cpp" -o "$bin" \
    "$build/engine/anim/libengine_anim.a" "$build/engine/data/libengine_data.a" \
    "$build/engine/render/libengine_render.a" "$build/engine/render/libengine_render_cpu.a" \
    "$build/engine/geometry/libengine_geometry.a" "$build/engine/platform/libengine_platform.a" \
    "$build/engine/core/libengine_core.a" "$build/engine/core/libengine_base.a" \
    $(pkg-config --cflags --libs sdl2 glesv2 imgui stb)
fi
cd "$repo"
exec xvfb-run -a -s "-screen 0 1280x720x24" "$bin" "$prefab" "$out" "$@"
