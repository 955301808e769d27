#!/bin/sh
# scripts/frontend-packages.sh runs `npm ci` only when node_modules does not
# hold what package.json and package-lock.json name (npm is a fake here that
# counts its calls).
# usage: frontend_packages.sh <scripts/frontend-packages.sh>
helper=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
mkdir -p "$work/bin" "$work/frontend"
cat >"$work/bin/npm" <<'FAKE'
#!/bin/sh
echo "$*" >>"$NPM_CALLS"
rm -rf node_modules && mkdir node_modules
FAKE
chmod +x "$work/bin/npm"
export PATH="$work/bin:$PATH" NPM_CALLS="$work/calls"
: >"$NPM_CALLS"
echo '{"name": "f"}' >"$work/frontend/package.json"
echo '{"lockfileVersion": 3}' >"$work/frontend/package-lock.json"

step() {  # step <name> <npm calls expected in all so far>
  if ! "$helper" "$work/frontend" >"$work/out" 2>&1; then
    echo "FAIL $1: the helper failed"; cat "$work/out"; failed=1; return
  fi
  calls=$(grep -c "^ci " "$NPM_CALLS")
  if [ "$calls" = "$2" ]; then echo "ok   $1"; else echo "FAIL $1: $calls calls of npm ci, not $2"; failed=1; fi
}

step "no node_modules: installed" 1
step "nothing changed: not installed again" 1
echo '{"lockfileVersion": 3, "packages": {}}' >"$work/frontend/package-lock.json"
step "the lock file changed: installed" 2
step "then nothing changed" 2
echo '{"name": "g"}' >"$work/frontend/package.json"
step "package.json changed: installed" 3
rm -rf "$work/frontend/node_modules"
step "node_modules removed: installed" 4
rm "$work/frontend/node_modules/.vesko-lock.sha256"
step "node_modules without its digest (an older install): installed" 5
printf '#!/bin/sh\nexit 1\n' >"$work/bin/npm"
rm -rf "$work/frontend/node_modules"
if "$helper" "$work/frontend" >"$work/out" 2>&1 || [ -f "$work/frontend/node_modules/.vesko-lock.sha256" ]; then
  echo "FAIL a failed npm ci: the helper went on or kept a digest"; failed=1
else
  echo "ok   a failed npm ci fails the helper and keeps no digest"
fi
exit $failed
