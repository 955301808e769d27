#!/bin/sh
# scripts/tests-not-run.py names every test of a CTest JUnit report that did
# not run, with the reason in its output, and fails only when there is one.
# usage: tests_not_run.sh <scripts/tests-not-run.py>
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
# A report as CTest writes it: a script test that exited 77, a GoogleTest
# test that called GTEST_SKIP, a disabled test, a passed and a failed one.
cat >"$work/report.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="t" tests="5" failures="1" disabled="1" skipped="2" hostname="" time="0" timestamp="">
	<testcase name="shell_window_e2e" classname="shell_window_e2e" time="0.1" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out>SKIP missing: WebKitWebDriver
</system-out>
	</testcase>
	<testcase name="RealGameTest.Runs" classname="RealGameTest.Runs" time="0.1" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>[ RUN      ] RealGameTest.Runs
launch_game_test.cpp:352: Skipped
no Java 17 on this machine
[  SKIPPED ] RealGameTest.Runs (0 ms)
</system-out>
	</testcase>
	<testcase name="Old.Test" classname="Old.Test" time="0" status="disabled">
		<system-out>Disabled</system-out>
	</testcase>
	<testcase name="Good.Test" classname="Good.Test" time="0.1" status="run">
		<system-out></system-out>
	</testcase>
	<testcase name="Bad.Test" classname="Bad.Test" time="0.1" status="fail">
		<failure message="Failed"/>
		<system-out>boom</system-out>
	</testcase>
</testsuite>
XML
/usr/bin/python3 "$script" "$work/report.xml" >"$work/out" 2>&1
rc=$?
for want in "FAIL shell_window_e2e did not run (SKIP_RETURN_CODE=77):" "SKIP missing: WebKitWebDriver" \
            "FAIL RealGameTest.Runs did not run (SKIP_REGULAR_EXPRESSION_MATCHED):" \
            "no Java 17 on this machine" "FAIL Old.Test did not run (disabled):" \
            "3 test(s) did not run"; do
  grep -qF "$want" "$work/out" || { echo "FAIL the list lacks: $want"; failed=1; }
done
if grep -q "Good.Test\|Bad.Test" "$work/out"; then echo "FAIL a test that ran is listed"; failed=1; fi
if [ "$rc" = 1 ]; then echo "ok   tests that did not run: listed with their reasons, exit 1"; else
  echo "FAIL tests that did not run: exit $rc"; failed=1; fi
[ "$failed" = 0 ] || cat "$work/out"

/usr/bin/python3 - "$work/report.xml" "$work/all-run.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
tree = ET.parse(sys.argv[1])
suite = tree.getroot()
for case in list(suite):
    if case.get("status") in ("notrun", "disabled"):
        suite.remove(case)
tree.write(sys.argv[2])
PY
if out=$(/usr/bin/python3 "$script" "$work/all-run.xml") && [ -z "$out" ]; then
  echo "ok   every test ran: nothing listed, exit 0"
else
  echo "FAIL every test ran: $out"; failed=1
fi
exit $failed
