#!/bin/sh
# Which page a build embeds, configured from a copy of the source tree:
#  - without the front end's packages (no frontend/node_modules) configure
#    warns that it embeds the placeholder page and says how to get the front
#    end; the window tests that look at the page, and only those, fail at once
#    with that note;
#  - with them configure says it embeds the front end, and no test gets the note.
# usage: frontend_page.sh <cmake> <ctest> <source folder>
cmake=$1
ctest=$2
source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
note='To embed the front end, run `bash scripts/frontend-packages.sh`, then configure again.'
page_tests="shell_home_window_e2e shell_play_e2e shell_session_outage_e2e shell_splash_e2e"

mkdir "$work/src"
tar -C "$source" --exclude=./.git --exclude='./build*' --exclude=./frontend/node_modules \
  --exclude=./frontend/dist -cf - . | tar -C "$work/src" -xf -

configure() {  # configure: the output with its blanks and line breaks folded to one blank
  "$cmake" -C "$work/src/cmake/local-world.cmake" -S "$work/src" -B "$work/build" \
    -DVESKO_WEBDRIVER=ON >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
  tr -s ' \n' '  ' <"$work/log"
}

with_note() {  # with_note: the tests whose environment carries the note, sorted
  "$ctest" --test-dir "$work/build" --show-only=json-v1 | /usr/bin/python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
env = lambda t: next((p["value"] for p in t.get("properties", []) if p["name"] == "ENVIRONMENT"), [])
print(" ".join(sorted(t["name"] for t in tests if any(v.startswith("VESKO_PLACEHOLDER_PAGE=") for v in env(t)))))'
}

out=$(configure)
case $out in
  *"This build embeds the placeholder page"*"$note"*) echo "ok   placeholder: configure warns with the note" ;;
  *) echo "FAIL placeholder: configure says nothing of the placeholder page"; cat "$work/log"; failed=1 ;;
esac
got=$(with_note)
if [ "$got" = "$page_tests" ]; then
  echo "ok   placeholder: the note goes to the window tests that look at the page"
else
  echo "FAIL placeholder: the note goes to \"$got\", not \"$page_tests\""; failed=1
fi
start=$(date +%s)
timeout 60 "$ctest" --test-dir "$work/build" -R "^($(echo "$page_tests" | tr ' ' '|'))\$" \
  --output-on-failure >"$work/ctest" 2>&1
rc=$?
took=$(($(date +%s) - start))
noted=$(tr -s ' \n' '  ' <"$work/ctest" | grep -oF "FAIL this test looks at the front end's page. This build embeds the placeholder page" | wc -l)
if [ "$rc" != 0 ] && [ "$noted" = 4 ] && grep -q "0% tests passed, 4 tests failed out of 4" "$work/ctest" &&
   [ "$took" -le 30 ]; then
  echo "ok   placeholder: the window tests that look at the page fail at once with the note (${took} s)"
else
  echo "FAIL placeholder: the window tests (exit $rc, $noted with the note, ${took} s)"; cat "$work/ctest"
  failed=1
fi

mkdir "$work/src/frontend/node_modules"
out=$(configure)
case $out in
  *"This build embeds the placeholder page"*)
    echo "FAIL front end: configure warns of the placeholder page"; cat "$work/log"; failed=1 ;;
  *"Embedding the front end, built from $work/src/frontend with npm"*)
    echo "ok   front end: configure says it embeds the front end" ;;
  *) echo "FAIL front end: configure does not say which page it embeds"; cat "$work/log"; failed=1 ;;
esac
got=$(with_note)
if [ -z "$got" ]; then
  echo "ok   front end: no test gets the note"
else
  echo "FAIL front end: \"$got\" get the note"; failed=1
fi
exit $failed
