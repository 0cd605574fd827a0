#!/usr/bin/env bash
# Whole-process figures for `kestrel mount`: copying 2,000 small files into a mounted
# card and into a mounted partition with `cp -r` (mount, copy, unmount and the mount's
# last write-back) against `kestrel card put -r` / `kestrel hdd put -r` of the same tree,
# and reading a 100 MiB file from a mounted partition against `cat` of a host file.
# Needs FUSE (/dev/fuse, fusermount3). Images are sparse and removed at the end. Run
# after scripts/bench.sh has built build/bench (or give the kestrel binary as $1).
set -euo pipefail
cd "$(dirname "$0")/.."
kestrel=$(realpath "${1:-build/bench/kestrel}")
rounds=${ROUNDS:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-mount-bench.XXXXXX")
mounted=""
cleanup() {
  if [ -n "$mounted" ]; then fusermount3 -u "$mounted" 2>/dev/null || fusermount3 -uz "$mounted" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/mnt"

# 2,000 files of 2 KiB in 10 folders.
for d in $(seq 0 9); do
  mkdir -p "$work/tree/SAVE$d"
  for f in $(seq 1 200); do head -c 2048 /dev/urandom > "$work/tree/SAVE$d/f$f.bin"; done
done
folders=("$work"/tree/SAVE*)

now() { date +%s.%N; }
seconds() { echo "$2 - $1" | bc; }

# Mounts in the foreground as a job of this shell, so that its end (after its last
# write-back) can be waited for.
mount_job() {
  "$kestrel" mount -f "$@" "$work/mnt" &
  mount_pid=$!
  mounted="$work/mnt"
  for _ in $(seq 1 500); do grep -q " $work/mnt " /proc/mounts && return 0; sleep 0.01; done
  echo "the mount did not appear" >&2
  exit 1
}
unmount_job() {
  fusermount3 -u "$work/mnt"
  wait "$mount_pid"
  mounted=""
}

"$kestrel" card "$work/blank.ps2" format >/dev/null
"$kestrel" hdd "$work/blank.img" create 40G
"$kestrel" hdd "$work/blank.img" format
"$kestrel" hdd "$work/blank.img" mkpart +BENCH 1G

for round in $(seq 1 "$rounds"); do
  cp "$work/blank.ps2" "$work/card.ps2"
  start=$(now); "$kestrel" card "$work/card.ps2" put -r "${folders[@]}" / ; put=$(seconds "$start" "$(now)")
  cp "$work/blank.ps2" "$work/card.ps2"
  start=$(now); mount_job "$work/card.ps2"; cp -r "${folders[@]}" "$work/mnt/"; unmount_job
  copy=$(seconds "$start" "$(now)")
  "$kestrel" card "$work/card.ps2" check >/dev/null
  echo "round $round card: put -r $put s, mount + cp -r + unmount $copy s, ratio $(echo "scale=2; $copy / $put" | bc)"

  cp --sparse=always "$work/blank.img" "$work/disk.img"
  start=$(now); "$kestrel" hdd "$work/disk.img" put -r "${folders[@]}" +BENCH:/ ; put=$(seconds "$start" "$(now)")
  cp --sparse=always "$work/blank.img" "$work/disk.img"
  start=$(now); mount_job "$work/disk.img" +BENCH; cp -r "${folders[@]}" "$work/mnt/"; unmount_job
  copy=$(seconds "$start" "$(now)")
  "$kestrel" hdd "$work/disk.img" check +BENCH >/dev/null
  echo "round $round partition: put -r $put s, mount + cp -r + unmount $copy s, ratio $(echo "scale=2; $copy / $put" | bc)"
done

# 100 MiB read: the host file and the disk image are both in the host's page cache; the
# mount is made afresh for each read, so every byte goes through the partition driver.
head -c $((100 << 20)) /dev/urandom > "$work/big.bin"
cp --sparse=always "$work/blank.img" "$work/disk.img"
"$kestrel" hdd "$work/disk.img" put "$work/big.bin" +BENCH:/big.bin
cat "$work/big.bin" > /dev/null
for round in $(seq 1 "$rounds"); do
  start=$(now); cat "$work/big.bin" > /dev/null; host=$(seconds "$start" "$(now)")
  mount_job -o ro "$work/disk.img" +BENCH
  start=$(now); cat "$work/mnt/big.bin" > /dev/null; read=$(seconds "$start" "$(now)")
  cmp -s "$work/mnt/big.bin" "$work/big.bin" || { echo "the file read back differs" >&2; exit 1; }
  unmount_job
  echo "round $round read 100 MiB: cat of the host file $host s, cat from the mount $read s," \
       "speed ratio $(echo "scale=2; $host / $read" | bc)"
done
