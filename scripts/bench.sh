#!/usr/bin/env bash
# Builds and runs the benchmarks (not tests: CI never runs or times them).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESKO_BUILD_TESTS=ON -DVESKO_BUILD_BENCH=ON
cmake --build "$build" -j "$(nproc)"
for b in "$build"/*_bench; do
  echo "== $(basename "$b")"
  "$b" "$@"
done
