#!/usr/bin/env bash
# Builds the launcher and starts it. Without a display it starts under
# xvfb-run, out of sight (README: how to see it). JOBS=N limits the build.
#
#   scripts/run.sh            the launcher against the network's real services
#   scripts/run.sh --local    the launcher built against the local world
#                             (tools/local_world), which this script starts
#                             first and stops when the window closes
set -euo pipefail
cd "$(dirname "$0")/.."
local_world=false
case "${1:-}" in
  "") ;;
  --local) local_world=true ;;
  *) echo "usage: $0 [--local]" >&2; exit 2 ;;
esac
bash scripts/frontend-packages.sh

if ! $local_world; then
  build=${BUILD_DIR:-build}
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESKO_BUILD_TESTS=OFF
  cmake --build "$build" -j "${JOBS:-$(nproc)}"
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a "$build/vesko-launcher"
  fi
  exec "$build/vesko-launcher"
fi

build=${BUILD_DIR:-build-local}
cmake -C cmake/local-world.cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESKO_WEBDRIVER=OFF
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target vesko-launcher vesko-local-world
first_port=$(sed -n 's/^VESKO_LOCAL_WORLD_FIRST_PORT:STRING=//p' "$build/CMakeCache.txt")

# The world's lines go to the terminal and to a log; it says "ready" once every
# service listens.
log="$build/local-world.log"
: >"$log"
"$build/vesko-local-world" --first-port "$first_port" --work-dir "$build/local-world" \
  > >(tee "$log") 2>&1 &
world=$!
trap 'kill "$world" 2>/dev/null || true; wait "$world" 2>/dev/null || true' EXIT
for _ in $(seq 1200); do
  grep -q '^ready' "$log" && break
  kill -0 "$world" 2>/dev/null || { echo "the local world did not start (see $log)" >&2; exit 1; }
  sleep 0.05
done
grep -q '^ready' "$log" || { echo "the local world was not ready within a minute (see $log)" >&2; exit 1; }

# The launcher's own data for this world (instances, session, settings) stays
# beside the build, apart from a real installation's.
export XDG_DATA_HOME="$PWD/$build/local-data"
mkdir -p "$XDG_DATA_HOME"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a "$build/vesko-launcher"
else
  "$build/vesko-launcher"
fi
