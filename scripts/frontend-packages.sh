#!/usr/bin/env bash
# Installs the front end's packages with `npm ci` unless frontend/node_modules
# already holds what package.json and package-lock.json name: after each
# install it keeps their digest in node_modules/.vesko-lock.sha256, so a start
# with nothing changed needs neither the time nor the package registry.
#
# usage: scripts/frontend-packages.sh [front end folder]
set -euo pipefail
dir=${1:-"$(dirname "$0")/../frontend"}
cd "$dir"
[ -f package.json ] || exit 0
stamp=node_modules/.vesko-lock.sha256
digest=$(cat package.json package-lock.json | sha256sum | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$digest" ]; then
  exit 0
fi
npm ci --no-audit --no-fund
echo "$digest" >"$stamp"
