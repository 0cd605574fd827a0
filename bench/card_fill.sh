#!/usr/bin/env bash
# Whole-process figure: filling an 8 MiB card with 2,300 files of 3 KiB in 5 folders in
# one `kestrel card IMG put -r` against copying the same folders with `cp -r`. Run after
# scripts/bench.sh has built build/bench (or give the kestrel binary as $1).
set -euo pipefail
cd "$(dirname "$0")/.."
kestrel=${1:-build/bench/kestrel}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for d in 1 2 3 4 5; do
  mkdir -p "$work/src/SAVE$d"
  for f in $(seq 1 460); do head -c 3072 /dev/urandom > "$work/src/SAVE$d/f$f.bin"; done
done
"$kestrel" card "$work/blank.ps2" format >/dev/null
folders=("$work"/src/SAVE*)
TIMEFORMAT='%R s'
for round in 1 2 3 4 5; do
  cp "$work/blank.ps2" "$work/card.ps2"
  echo -n "round $round: kestrel card put -r: "
  { time "$kestrel" card "$work/card.ps2" put -r "${folders[@]}" / ; } 2>&1
  mkdir "$work/copy$round"
  echo -n "round $round: cp -r:               "
  { time cp -r "${folders[@]}" "$work/copy$round" ; } 2>&1
done
