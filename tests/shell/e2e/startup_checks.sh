#!/bin/sh
# Start-up checks of the real launcher binary, without a window:
#  - no display: exit 101 with the application's stop report;
#  - in a network namespace where the loopback listener cannot be bound:
#    exit 101 with the auth bridge's stop report (skipped when unshare is not
#    permitted here).
# usage: startup_checks.sh <vesko-launcher>
app=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"

env -u DISPLAY -u WAYLAND_DISPLAY "$app" extra arguments >"$work/out" 2>"$work/err"
rc=$?
if [ "$rc" = 101 ] && grep -q "error while running the application" "$work/err"; then
  echo "ok   no display: exit 101"
else
  echo "FAIL no display: exit $rc"; cat "$work/err"; failed=1
fi

if ! unshare -n true 2>/dev/null; then
  echo "SKIP unshare -n is not permitted here"
  [ "$failed" = 0 ] && exit 77
  exit 1
fi
expected='could not start launcher auth bridge: "Could not start launcher auth bridge: '
env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 unshare -n "$app" >"$work/out" 2>"$work/err"
rc=$?
if ! grep -qF "$expected" "$work/err"; then
  # Some kernels let a namespace bind 127.0.0.1 even with its loopback
  # down; there, take every port of the namespace's range first.
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 unshare -n sh -c '
    sysctl -qw net.ipv4.ip_local_port_range="40000 40001" || exit 3
    exec /usr/bin/python3 -c "
import os, socket, sys
held = []
for port in (40000, 40001):
    s = socket.socket()
    s.bind((\"127.0.0.1\", port))
    s.set_inheritable(True)
    held.append(s)
os.execv(sys.argv[1], [sys.argv[1]])
" "$0"' "$app" >"$work/out" 2>"$work/err"
  rc=$?
  if [ "$rc" = 3 ]; then
    echo "SKIP the namespace's port range cannot be narrowed here"
    [ "$failed" = 0 ] && exit 77
    exit 1
  fi
fi
if [ "$rc" = 101 ] && grep -qF "$expected" "$work/err" && [ "$(grep -c . "$work/err")" -le 2 ]; then
  echo "ok   unshare -n: exit 101 with the bridge text"
else
  echo "FAIL unshare -n: exit $rc"; cat "$work/err"; failed=1
fi
exit $failed
