#!/usr/bin/env bash
# Builds the launcher and starts it. Without a display it starts under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
if [ -f frontend/package.json ]; then
  (cd frontend && npm ci --no-audit --no-fund)
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESKO_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$build/vesko-launcher"
fi
exec "$build/vesko-launcher"
