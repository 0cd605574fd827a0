#!/usr/bin/env bash
# Whole-process figures of the card tool against the plain I/O each command needs, in
# the same run (medians of 9 rounds, in ms): format (a new image), put of a 4 MiB file,
# get of it, ls of a folder of 200 entries and check, with the image lock and the
# journalled write-back included. Yardsticks: `cat IMAGE` for the commands that read;
# `cp` of an 8 MiB file followed by `sync -d` of the copy for those that write. Put
# starts from a copy of an empty card, and its yardstick makes the same copy first.
# Run after scripts/bench.sh has built build/bench (or give the kestrel binary as $1).
set -euo pipefail
cd "$(dirname "$0")/.."
kestrel=$(realpath "${1:-build/bench/kestrel}")
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-card-io-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 4194304 /dev/urandom > f4.bin
head -c 8388608 /dev/urandom > f8.bin
mkdir many
for i in $(seq 1 200); do echo "$i" > "many/f$i"; done
"$kestrel" card empty.ps2 format >/dev/null
cp empty.ps2 full.ps2
"$kestrel" card full.ps2 put f4.bin / >/dev/null
"$kestrel" card list.ps2 format >/dev/null
"$kestrel" card list.ps2 mkdir /MANY >/dev/null
"$kestrel" card list.ps2 put many/* /MANY/ >/dev/null

# The median wall time of 9 runs of a shell command, in ms.
median() {
  local times=()
  for _ in 1 2 3 4 5 6 7 8 9; do
    local start end
    start=$(date +%s%N)
    bash -c "$1" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 5p | awk '{printf "%.1f", $1 / 1000}'
}

row() {
  local what=$1 command=$2 yardstick=$3
  local a b
  a=$(median "$command")
  b=$(median "$yardstick")
  awk -v w="$what" -v a="$a" -v b="$b" 'BEGIN { printf "%-22s %8s ms   yardstick %8s ms   ratio %.2f\n", w, a, b, a / b }'
}

write_yardstick='cp f8.bin copy.bin && sync -d copy.bin'
row "format (new image)" "rm -f n.ps2; '$kestrel' card n.ps2 format" "$write_yardstick"
row "put 4 MiB" "cp empty.ps2 w.ps2 && '$kestrel' card w.ps2 put f4.bin /" "cp empty.ps2 w.ps2 && $write_yardstick"
row "get 4 MiB" "'$kestrel' card full.ps2 get --force /f4.bin out.bin" "cat full.ps2"
row "ls of 200 entries" "'$kestrel' card list.ps2 ls /MANY" "cat list.ps2"
row "check" "'$kestrel' card full.ps2 check" "cat full.ps2"
