#!/usr/bin/env bash
# Builds the .deb with CPack into a temporary folder and checks what it holds
# and what it depends on.
#   tests/install/package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$tmp"/*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "cpack made no .deb"

dpkg-deb -c "$deb" >"$tmp/contents"
for f in ./usr/bin/nappy-havoc ./usr/share/applications/nappy-havoc.desktop \
         ./usr/share/icons/hicolor/256x256/apps/nappy-havoc.png ./usr/share/nappy-havoc/assets/build.json \
         ./usr/share/nappy-havoc/assets/scenes/game.json ./usr/share/nappy-havoc/assets/audio/music/song_0.ogg; do
  grep -q " $f\$" "$tmp/contents" || { cat "$tmp/contents" >&2; fail "the package has no $f"; }
done

if grep -q '\.navcache$' "$tmp/contents"; then fail "the package ships a navigation cache"; fi

depends=$(dpkg-deb -f "$deb" Depends)
for p in libsdl2-2.0-0 libbullet libsdl2-mixer-2.0-0 libgl1-mesa-dri; do
  [[ $depends == *"$p"* ]] || fail "Depends lacks $p: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = nappy-havoc ] || fail "the package is not named nappy-havoc"
echo "package test: $(basename "$deb"), $(wc -l <"$tmp/contents") entries"
echo "Depends: $depends"
