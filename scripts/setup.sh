#!/usr/bin/env bash
# Installs the Debian packages the project builds against, for what is about to
# be built. Safe to run again: it asks apt only for what is missing and says
# nothing when all is present.
#
#   scripts/setup.sh run     building and running the game
#   scripts/setup.sh test    the game, the test suite and the benchmarks (the suite builds them)
#   scripts/setup.sh bench   the game and the benchmarks with their comparison libraries
#   scripts/setup.sh fuzz    the game and the fuzz targets (clang)
#   scripts/setup.sh         everything
set -euo pipefail

run_packages=(
  cmake ninja-build g++ make pkg-config
  libglm-dev nlohmann-json3-dev libssl-dev libcli11-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libpng-dev fonts-dejavu-core
  # the renderer of the interface's SVG pictures, at build time
  librsvg2-bin
  # drawing: OpenGL ES 3 through libepoxy, offscreen through EGL on Mesa (llvmpipe, no display)
  libepoxy-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  # glyphs rasterised one by one at the pixel size they are drawn at
  libfreetype-dev
)
# xvfb and xauth: a display with no screen, for the real-window test (and for
# timing the window path, make bench-window); libx11 and libxtst to read the
# window's pixels from the X server and to click in it.
test_packages=(libgtest-dev libgmock-dev xvfb xauth libx11-dev libxtst-dev)
# Benchmark-only: Google Benchmark and the peers the benchmarks compare against.
# sox: measuring the synthesised sounds by hand (levels, spectra) beside the loudness test.
bench_packages=(libbenchmark-dev libtweeny-dev libbullet-dev libbox2d-dev sox)
fuzz_packages=(clang)

packages=("${run_packages[@]}")
case "${1:-all}" in
  run) ;;
  test) packages+=("${test_packages[@]}" "${bench_packages[@]}") ;;
  bench) packages+=("${bench_packages[@]}") ;;
  fuzz) packages+=("${fuzz_packages[@]}") ;;
  all) packages+=("${test_packages[@]}" "${bench_packages[@]}" "${fuzz_packages[@]}") ;;
  *) echo "setup: unknown target '$1' (run, test, bench, fuzz or nothing for all)" >&2; exit 2 ;;
esac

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
