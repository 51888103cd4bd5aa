#!/usr/bin/env bash
# The game's memory in a window: the autoplayer plays in a window (autoplay
# --watch) on a virtual X display at one size for a while, and the resident set
# is sampled every SAMPLE seconds. Prints the samples, the figure after the
# first minute, the last one and the change between them, and the headless
# autoplayer's peak for comparison.
#
#   scripts/window_memory.sh [SIZE] [SECONDS] [GAME]
#   scripts/window_memory.sh 540x960 600              # the figure the game is held to
#   scripts/window_memory.sh 1080x1920 120
#
# Needs xvfb-run (scripts/setup.sh test). Not part of `make test`: it takes
# minutes and its figures depend on the machine's load.
set -euo pipefail

size=${1:-540x960}
seconds=${2:-600}
game=${3:-build/bin/gearsiege}
sample=${SAMPLE:-10}
width=${size%x*}
height=${size#*x}
command -v xvfb-run >/dev/null || { echo "window_memory: xvfb-run is missing (scripts/setup.sh test)" >&2; exit 2; }
[ -x "$game" ] || { echo "window_memory: no game at $game (build it first)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
mb() { awk -v kb="$1" 'BEGIN {printf "%.1f", kb / 1024}'; }

# The game in its window; the sampler in the same virtual display's lifetime.
xvfb-run -a -s "-screen 0 $((width + 64))x$((height + 64))x24" \
  "$game" autoplay --watch --size "$size" >"$work/game.log" 2>&1 &
runner=$!
pid=""
for _ in $(seq 1 100); do
  pid=$(pgrep -n -f -- "^$game autoplay --watch --size $size" || true)
  [ -n "$pid" ] && break
  sleep 0.1
done
[ -n "$pid" ] || { echo "window_memory: the game did not start" >&2; cat "$work/game.log" >&2; exit 1; }

echo "window at $size for $seconds s, resident set every $sample s (MB):"
first_minute=0
last=0
start=$(date +%s)
while kill -0 "$pid" 2>/dev/null; do
  now=$(($(date +%s) - start))
  [ "$now" -ge "$seconds" ] && break
  kb=$(rss_kb "$pid")
  [ "$kb" -gt 0 ] && last=$kb
  [ "$now" -le 60 ] && first_minute=$last
  printf '  %4d s  %6.1f\n' "$now" "$(mb "$last")"
  sleep "$sample"
done
kill "$pid" 2>/dev/null || true
wait "$runner" 2>/dev/null || true

echo "after the first minute: $(mb "$first_minute") MB"
echo "at the end:             $(mb "$last") MB"
if [ "$first_minute" -gt 0 ]; then
  echo "change after the first minute: $(awk -v a="$first_minute" -v b="$last" 'BEGIN {printf "%+.1f", (b - a) * 100 / a}') %"
fi

# Headless, for comparison: the autoplayer's peak over one level.
"$game" autoplay --levels 1 >/dev/null 2>&1 &
headless=$!
peak=0
while kill -0 "$headless" 2>/dev/null; do
  kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$headless/status" 2>/dev/null || echo 0)
  [ -n "$kb" ] && [ "$kb" -gt "$peak" ] && peak=$kb
  sleep 0.05
done
echo "headless autoplayer, one level, peak: $(mb "$peak") MB"
