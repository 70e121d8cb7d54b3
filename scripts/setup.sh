#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: it only
# calls apt when something is missing.
#
#   scripts/setup.sh          what building, testing and playing the game need
#   scripts/setup.sh --fuzz   that and the fuzz build's compiler (scripts/fuzz.sh)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang-format
  libsdl2-dev libsdl2-mixer-dev libvorbis-dev libogg-dev libflac-dev libgles-dev libegl-dev
  libbullet-dev librecast-dev libimgui-dev libstb-dev libtinygltf-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth mesa-utils libgl1-mesa-dri
  fonts-quicksand fonts-dejavu-core
  python3
  strace  # the test that no page button ever starts a shell or a stray process
  xdotool  # the replay test drives a real window with input events
)
# clang with libFuzzer and the sanitizer runtimes.
fuzz_packages=(clang libclang-rt-14-dev)

# --fuzz adds those; any other name is an extra package a tool of the
# project needs now and then (scripts/setup.sh vorbis-tools).
for arg in "$@"; do
  case "$arg" in
    --fuzz) packages+=("${fuzz_packages[@]}") ;;
    -*) echo "setup: unknown option $arg (try --fuzz, or name a package)" >&2; exit 2 ;;
    *) packages+=("$arg") ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup: these packages are missing: ${missing[*]}" >&2
    echo "setup: install them as root (apt-get install ...), or install sudo and run this again." >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
