#!/usr/bin/env bash
# Builds the Google Benchmark programs in Release and runs each of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"

build=${RODUVIDO_BUILD_DIR:-$root/build/bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DRODUVIDO_TESTS=OFF -DRODUVIDO_BENCH=ON
cmake --build "$build"
for b in "$build"/bench/*_bench; do "$b" "$@"; done
