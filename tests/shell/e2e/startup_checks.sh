#!/bin/sh
# Start-up checks of the real launcher binary, without a window:
#  - no display: exit 101 with the application's stop report;
#  - every bind() refused (refuse_bind, as on a machine whose loopback ports
#    are all taken): exit 101 with the auth bridge's stop report, before
#    anything else.
# usage: startup_checks.sh <vesko-launcher> <refuse_bind>
app=$1
refuse_bind=$2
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

expected='could not start launcher auth bridge: "Could not start launcher auth bridge: '
env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$refuse_bind" "$app" >"$work/out" 2>"$work/err"
rc=$?
if [ "$rc" = 101 ] && grep -qF "$expected" "$work/err" && [ "$(grep -c . "$work/err")" -le 2 ]; then
  echo "ok   no port can be bound: exit 101 with the bridge text"
else
  echo "FAIL no port can be bound: exit $rc"; cat "$work/err"; failed=1
fi
exit $failed
