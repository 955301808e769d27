#!/usr/bin/env bash
# Builds everything and runs every test: the native tests through CTest
# (GoogleTest executables and the end-to-end window tests under Xvfb; the Play
# test in a second build against the local world) and the front end's tests.
# Under CI (CI=true) a test that did not run is a failure: CI has every tool
# the tests need.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-test}
jobs=${JOBS:-$(nproc)}

# CTest with a JUnit report; under CI, any test of it that did not run fails.
run_ctest() {  # run_ctest <build folder> <ctest arguments...>
  local report="$PWD/$1/ctest-report.xml"
  ctest --test-dir "$1" --output-junit "$report" "${@:2}"
  if [ "${CI:-}" = true ]; then
    /usr/bin/python3 scripts/tests-not-run.py "$report"
  fi
}

bash scripts/frontend-packages.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESKO_BUILD_TESTS=ON -DVESKO_WEBDRIVER=ON
cmake --build "$build" -j "$jobs"
run_ctest "$build" --output-on-failure -j "$jobs" --timeout 900
# One Play press end to end needs a launcher built against the local world.
local_build=${LOCAL_BUILD_DIR:-build-test-local}
cmake -C cmake/local-world.cmake -S . -B "$local_build" -DVESKO_WEBDRIVER=ON
cmake --build "$local_build" -j "$jobs" --target vesko-launcher vesko-local-world
run_ctest "$local_build" --output-on-failure -R '^shell_play_e2e$' --no-tests=error --timeout 900
if [ -f frontend/package.json ]; then
  (cd frontend && npm test)
fi
