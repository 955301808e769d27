#!/usr/bin/env bash
# Builds everything and runs every test: the native tests through CTest
# (GoogleTest executables and the end-to-end window tests under Xvfb; the Play
# test in a second build against the local world) and the front end's tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-test}
jobs=$(nproc)

if [ -f frontend/package.json ]; then
  (cd frontend && npm ci --no-audit --no-fund)
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESKO_BUILD_TESTS=ON -DVESKO_WEBDRIVER=ON
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900
# One Play press end to end needs a launcher built against the local world.
local_build=${LOCAL_BUILD_DIR:-build-test-local}
cmake -C cmake/local-world.cmake -S . -B "$local_build" -DVESKO_WEBDRIVER=ON
cmake --build "$local_build" -j "$jobs" --target vesko-launcher vesko-local-world
ctest --test-dir "$local_build" --output-on-failure -R '^shell_play_e2e$' --timeout 900
if [ -f frontend/package.json ]; then
  (cd frontend && npm test)
fi
