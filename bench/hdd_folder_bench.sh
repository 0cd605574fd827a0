#!/usr/bin/env bash
# Whole-command figures of the disk tool on one large folder, beside cp -r of the same
# files in the same run: `kestrel hdd IMG put -r`, `get -r` and `rm -r` of 1,000, 5,000,
# 20,000 and 40,000 small files (override with COUNTS="..."). Medians of ROUNDS runs (3).
# Usage: bench/hdd_folder_bench.sh [KESTREL]   (default: build/release/kestrel)
set -euo pipefail
kestrel=$(realpath "${1:-build/release/kestrel}")
counts=${COUNTS:-"1000 5000 20000 40000"}
rounds=${ROUNDS:-3}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-hdd-folder-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM HUP
cd "$scratch"

now() { date +%s.%N; }
# Median of the seconds that `run ROUND` takes over the rounds; `prepare ROUND` is not timed.
median() {
  local prepare=$1 run=$2 times=() r start
  for ((r = 0; r < rounds; r++)); do
    $prepare "$r"
    start=$(now)
    $run "$r" >/dev/null
    times+=("$(echo "$(now) - $start" | bc)")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p"
}

"$kestrel" hdd base.img create 40G
"$kestrel" hdd base.img format
"$kestrel" hdd base.img mkpart +APPS 1G

printf '%8s %10s %10s %7s %10s %10s %10s\n' files "put -r" "cp -r" ratio "get -r" "rm -r" "ls"
for n in $counts; do
  rm -rf src && mkdir -p src/d
  (cd src/d && for ((i = 1; i <= n; i++)); do echo "file $i" >"file$i.txt"; done)
  fresh() { cp --sparse=always base.img t.img; }
  filled() { fresh; "$kestrel" hdd t.img put -r src/d +APPS:/; rm -rf out; }
  put() { "$kestrel" hdd t.img put -r src/d +APPS:/; }
  copy() { rm -rf cpout; cp -r src/d cpout; }
  get() { "$kestrel" hdd t.img get -r +APPS:/d out; }
  remove() { "$kestrel" hdd t.img rm -r +APPS:/d; }
  list() { "$kestrel" hdd t.img ls +APPS:/d; }
  nothing() { :; }
  tput=$(median fresh put)
  tcp=$(median nothing copy)
  tget=$(median filled get)
  trm=$(median filled remove)
  fresh && put 0 && tls=$(median nothing list)
  printf '%8d %9.2fs %9.2fs %6.2fx %9.2fs %9.2fs %9.2fs\n' "$n" "$tput" "$tcp" "$(echo "$tput / $tcp" | bc -l)" \
    "$tget" "$trm" "$tls"
done
