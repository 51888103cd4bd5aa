#!/usr/bin/env bash
# Installs the Debian packages the project builds against, for what is about to
# be built. Safe to run again: it asks apt only for what is missing and says
# nothing when all is present.
#
#   scripts/setup.sh run     building and running the game
#   scripts/setup.sh test    the game, the test suite and the benchmarks (the suite builds them)
#   scripts/setup.sh bench   the game and the benchmarks with their comparison libraries
#   scripts/setup.sh fuzz    the game and the fuzz targets (clang)
#   scripts/setup.sh web     the browser build (emscripten), its test browser (chromium) and the
#                            pinned npm packages of web/package-lock.json (puppeteer-core, the cipher)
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
# The browser build: Debian's emscripten (offline: none of its downloading ports are used) and
# chromium headless for the browser test. Node comes with emscripten; npm only where the Node
# installed has none of its own.
web_packages=(emscripten binaryen node-acorn chromium fonts-dejavu-core)

packages=("${run_packages[@]}")
case "${1:-all}" in
  run) ;;
  test) packages+=("${test_packages[@]}" "${bench_packages[@]}") ;;
  bench) packages+=("${bench_packages[@]}") ;;
  fuzz) packages+=("${fuzz_packages[@]}") ;;
  web) packages+=("${web_packages[@]}") ;;
  all) packages+=("${test_packages[@]}" "${bench_packages[@]}" "${fuzz_packages[@]}" "${web_packages[@]}") ;;
  *) echo "setup: unknown target '$1' (run, test, bench, fuzz, web or nothing for all)" >&2; exit 2 ;;
esac
web=0
case "${1:-all}" in web|all) web=1 ;; esac
if [ $web -eq 1 ] && ! command -v npm >/dev/null; then packages+=(npm); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# The browser test's npm packages, exactly as pinned in the lock file (npm ci installs nothing
# else and refuses a lock file that no longer matches package.json).
install_web_node_modules() {
  [ $web -eq 1 ] || return 0
  local dir
  dir="$(cd "$(dirname "$0")/.." && pwd)/web"
  if [ ! -f "$dir/node_modules/.package-lock.json" ] ||
     ! cmp -s "$dir/package-lock.json" "$dir/node_modules/.gearsiege-lock"; then
    echo "setup: installing the browser test's npm packages (web/package-lock.json)"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    cp "$dir/package-lock.json" "$dir/node_modules/.gearsiege-lock"
  fi
}

if [ ${#missing[@]} -eq 0 ]; then install_web_node_modules; exit 0; fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi

echo "setup: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
install_web_node_modules
