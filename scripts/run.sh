#!/usr/bin/env bash
# Builds kestrel and starts it on the default console folder (run/console/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_TESTS=OFF >/dev/null
cmake --build build/release --target kestrel
mkdir -p run
cd run
exec ../build/release/kestrel "$@"
