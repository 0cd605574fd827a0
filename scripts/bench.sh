#!/usr/bin/env bash
# Builds the benchmarks in an optimised build and runs each; they print their figures.
# Not part of the test command: figures are measurements, never pass or fail.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTREL_TESTS=OFF -DKESTREL_BENCH=ON >/dev/null
cmake --build build/bench
for bench in build/bench/*_bench; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" "$@"
done
for script in bench/*_bench.sh; do
  echo "== $(basename "$script")"
  "$script" build/bench/kestrel
done
