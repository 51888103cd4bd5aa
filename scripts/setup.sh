#!/usr/bin/env bash
# Installs the Debian packages the project builds against. Safe to run again:
# it asks apt only for what is missing and says nothing when all is present.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang make pkg-config
  libglm-dev nlohmann-json3-dev libssl-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libpng-dev fonts-dejavu-core
  # drawing: OpenGL ES 3 through libepoxy, offscreen through EGL on Mesa (llvmpipe, no display)
  libepoxy-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  # glyphs rasterised one by one at the pixel size they are drawn at
  libfreetype-dev
  # benchmark-only peers
  libtweeny-dev libbullet-dev libbox2d-dev
  # a display with no screen, for timing the window path (make bench-window)
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi

echo "setup: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
