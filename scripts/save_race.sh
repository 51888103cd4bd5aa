#!/usr/bin/env bash
# Two save-tool processes set keys of their own into one data folder at once
# while a third lists it, as when a player edits saves beside another tool.
# Prints how many sets are missing at the end and how often the lister saw a
# writer's keys go back (a key it had seen missing again).
#
#   scripts/save_race.sh [GAME_EXECUTABLE] [SETS_PER_WRITER]
set -euo pipefail

game=${1:-build/bin/gearsiege}
sets=${2:-200}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

writer() {
  local name=$1 i
  for ((i = 1; i <= sets; i++)); do
    "$game" save --data-dir "$folder" set "$name.$i" "$i" >/dev/null 2>>"$folder/$name.err" ||
      echo "$name.$i" >>"$folder/$name.failed"
  done
}

writer a &
first=$!
writer b &
second=$!

# The lister: the number of each writer's keys may only grow.
seen_a=0 seen_b=0 backwards=0 lists=0
while kill -0 "$first" 2>/dev/null || kill -0 "$second" 2>/dev/null; do
  listing=$("$game" save --data-dir "$folder" list 2>/dev/null || true)
  now_a=$(grep -c '^a\.' <<<"$listing" || true)
  now_b=$(grep -c '^b\.' <<<"$listing" || true)
  ((now_a < seen_a || now_b < seen_b)) && backwards=$((backwards + 1))
  ((now_a > seen_a)) && seen_a=$now_a
  ((now_b > seen_b)) && seen_b=$now_b
  lists=$((lists + 1))
done
wait "$first" "$second"

failed=$(cat "$folder"/*.failed 2>/dev/null | wc -l || true)
listing=$("$game" save --data-dir "$folder" list)
lost=0
for name in a b; do
  for ((i = 1; i <= sets; i++)); do
    grep -qx "$name.$i: $i" <<<"$listing" || lost=$((lost + 1))
  done
done
echo "sets: $((2 * sets)), reported failed: $failed, lost: $lost, lists: $lists, went back: $backwards"
