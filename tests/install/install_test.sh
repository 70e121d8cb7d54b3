#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix (an install
# must not depend on where it was made), and runs the installed binary
# headless from an unrelated folder with no hint of the source tree.
#   tests/install/install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/first" >"$tmp/install.log" || { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }
mv "$tmp/first" "$tmp/moved"
prefix=$tmp/moved

for f in bin/nappy-havoc share/applications/nappy-havoc.desktop share/icons/hicolor/256x256/apps/nappy-havoc.png \
         share/nappy-havoc/assets/build.json share/nappy-havoc/assets/scenes/game.json \
         share/nappy-havoc/assets/audio/music/song_0.ogg; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
[ -x "$prefix/bin/nappy-havoc" ] || fail "bin/nappy-havoc is not executable"
grep -qx 'Exec=nappy-havoc' "$prefix/share/applications/nappy-havoc.desktop" || fail "desktop entry has no Exec line"

mkdir -p "$tmp/elsewhere" "$tmp/home"
cd "$tmp/elsewhere"
run() {
  env -u NH_SOURCE_DIR -u XDG_DATA_HOME HOME="$tmp/home" SDL_AUDIODRIVER=dummy \
    "$prefix/bin/nappy-havoc" "$@"
}

version=$(run --version) || fail "--version failed"
[[ $version =~ ^nappy-havoc\ [0-9]+\.[0-9]+\.[0-9]+ ]] || fail "--version printed '$version'"

run --headless --scene 2 --frames 30 >"$tmp/out" 2>"$tmp/err" || { cat "$tmp/err" >&2; fail "the installed game did not run"; }
grep -qF "assets: using $prefix/share/nappy-havoc/assets" "$tmp/err" || { cat "$tmp/err" >&2; fail "the installed game did not use its own assets"; }
grep -qF "Scene loaded: Game" "$tmp/err" || { cat "$tmp/err" >&2; fail "the game scene did not load"; }
if grep -q '\[warn' "$tmp/err"; then cat "$tmp/err" >&2; fail "the installed run warned"; fi
# Settings live under the XDG data folder of the user.
[ -f "$tmp/home/.local/share/nappy-havoc/prefs.json" ] || fail "no settings store under ~/.local/share/nappy-havoc"

run --validate >"$tmp/out" 2>"$tmp/err" || { cat "$tmp/out" "$tmp/err" >&2; fail "--validate of the installed assets failed"; }

# A system-wide install: the player cannot write the install's folders, so
# the navigation cache goes to the player's cache folder, without a warning.
chmod -R a+rX,a-w "$prefix"
player=$tmp/player
mkdir -p "$player"
chmod 777 "$tmp" "$player"
as_player=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "install test: no setpriv, read-only run skipped"; exit 0; }
  as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
(cd "$player" && "${as_player[@]}" env -u NH_SOURCE_DIR -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$player" \
  SDL_AUDIODRIVER=dummy "$prefix/bin/nappy-havoc" --headless --scene 2 --frames 5) >"$tmp/out" 2>"$tmp/err" ||
  { cat "$tmp/err" >&2; chmod -R u+w "$prefix"; fail "the read-only install did not run"; }
chmod -R u+w "$prefix"
if grep -q '\[warn' "$tmp/err"; then cat "$tmp/err" >&2; fail "the read-only install warned"; fi
find "$player/.cache/nappy-havoc" -name game.navcache | grep -q . ||
  fail "no navigation cache under the player's ~/.cache/nappy-havoc"
echo "install test: passed ($prefix)"
