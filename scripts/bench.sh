#!/usr/bin/env bash
# Builds and runs the benchmarks (not tests: CI never runs or times them).
#   bash scripts/bench.sh            every benchmark
#   bash scripts/bench.sh NAME       one of: json_reader_bench zip_extract_bench
#                                    download_bench assets_bench reinstall_bench
#                                    local_install_bench launch_bench startup_bench idle_bench
# A benchmark whose figure misses the project's goal says "NOT met" and ends
# with status 2; the others still run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
bash scripts/frontend-packages.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESKO_BUILD_TESTS=ON -DVESKO_BUILD_BENCH=ON
cmake --build "$build" -j "${JOBS:-4}"

run() {
  echo "== $1"
  case "$1" in
    startup_bench) /usr/bin/python3 bench/shell/run_startup_bench.py "$build" 9 ;;
    idle_bench) /usr/bin/python3 bench/shell/run_idle_bench.py "$build" 7 ;;
    *) "$build/$1" ;;
  esac
}

if [ $# -gt 0 ]; then
  run "$1"
else
  missed=0
  for name in json_reader_bench zip_extract_bench download_bench assets_bench reinstall_bench \
    local_install_bench launch_bench startup_bench idle_bench; do run "$name" || missed=1; done
  exit $missed
fi
