#!/usr/bin/env bash
# Builds and runs every test: the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the optimised build, then each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTREL_SANITIZE=ON -DKESTREL_BENCH=OFF -DKESTREL_WERROR=ON
cmake --build build/test -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$jobs"
# The optimised build the run command makes (and the benchmarks) must compile too: some
# warnings appear only with optimisation.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_TESTS=OFF -DKESTREL_BENCH=ON -DKESTREL_WERROR=ON
cmake --build build/release -j "$jobs"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKESTREL_FUZZ=ON -DKESTREL_TESTS=OFF -DKESTREL_BENCH=OFF -DKESTREL_WERROR=ON
cmake --build build/fuzz -j "$jobs"
for target in build/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  echo "== fuzzing $(basename "$target") for ${FUZZ_SECONDS:-20} s"
  mkdir -p "build/fuzz/corpus/$(basename "$target")"
  "$target" -max_total_time="${FUZZ_SECONDS:-20}" -rss_limit_mb=2048 \
    "build/fuzz/corpus/$(basename "$target")" 2>&1 | tail -n 3
done
