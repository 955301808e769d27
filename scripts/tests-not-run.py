#!/usr/bin/python3
"""Lists every test of CTest's JUnit reports that did not run (skipped, or
disabled), each with the end of its output, where the test says why; exits 1
when there is any. Under CI every test must run.

usage: tests-not-run.py REPORT.xml...
"""
import sys
import xml.etree.ElementTree as ET

TAIL_LINES = 30


def main():
    not_run = []
    for path in sys.argv[1:]:
        for case in ET.parse(path).getroot().iter("testcase"):
            if case.get("status") in ("notrun", "disabled"):
                out = (case.findtext("system-out") or "").rstrip().splitlines()[-TAIL_LINES:]
                skipped = case.find("skipped")
                how = skipped.get("message") if skipped is not None else case.get("status")
                not_run.append((case.get("name"), how, out))
    for name, how, out in not_run:
        print(f"FAIL {name} did not run ({how}):")
        for line in out:
            print("    " + line)
    if not_run:
        print(f"{len(not_run)} test(s) did not run; under CI every test must run.")
    return 1 if not_run else 0


if __name__ == "__main__":
    sys.exit(main())
