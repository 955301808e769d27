#!/usr/bin/python3
"""A stored session through a start-up whose refresh fails, in the real window
(test build, under Xvfb, driven through WebKitWebDriver): when the site cannot
be reached, or something other than the site's reply answers (a maintenance
page, a proxy's page), the stored session is kept and the next start with the
site working signs the player in again; when the site refuses the session it
is cleared. Each shows the sign-in card.

usage: session_outage_e2e.py <vesko_fake_site_launcher>
"""
import json
import os
import shutil
import sys
import tempfile
import time

from xsession import (check, failures, missing_tools, placeholder_page, session_env, start_driver, start_window_manager,
                      start_xvfb, stop_session)

try:
    from selenium import webdriver
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:  # reported as a skip in main()
    webdriver = None

STORE = os.path.join("data", "com.quorrel.vesko-launcher", ".auth.dat")
# What vesko_fake_site_launcher --signed-in stores: the fake account's plain token.
STORED = {"user": {"id": "u-1", "username": "Steve_1"}, "token": "fake-session-token"}

# (name, the launcher's arguments besides --signed-in, whether the session stays)
CASES = [
    ("the site cannot be reached", ["--site-unreachable"], True),
    ("a 503 maintenance page answers", ["--session-page", "503"], True),
    ("a proxy's 502 page answers", ["--session-page", "502"], True),
    ("an HTML page answers with 200", ["--session-page", "200"], True),
    ("the site refuses the session", ["--session-refused"], False),
]


def start(app, display, home, run, args):
    """The launcher with `home` as its home, started through WebDriver (its
    wrapper and exit file in the folder `run` below `home`); waits until the
    home layer shows the sign-in card or the home screen."""
    folder = os.path.join(home, run)
    os.makedirs(folder)
    driver, exit_file = start_driver(webdriver, app, folder, session_env(display, home), args)
    WebDriverWait(driver, 60, poll_frequency=0.05).until(
        lambda d: d.execute_script("return !!document.querySelector('.auth-container, .profile-pill')"))
    return driver, exit_file


def signed_in(driver):
    return driver.execute_script(
        "return !!document.querySelector('.profile-pill') && !document.querySelector('.auth-container')")


def run_case(app, display, name, args, kept):
    work = tempfile.mkdtemp(prefix="vesko-outage-")
    driver = exit_file = None
    try:
        driver, exit_file = start(app, display, work, "first", ["--signed-in"] + args)
        check(f"{name}: the sign-in card, no account", not signed_in(driver))
        time.sleep(0.5)  # nothing is written after the card is shown
        # The file the launcher stored before start: the session as it was,
        # or emptied by the launcher.
        with open(os.path.join(work, STORE)) as f:
            after = json.load(f).get("session")
        check(f"{name}: the stored session is {'kept' if kept else 'cleared'}",
              after == STORED if kept else after is None, after)
        if kept:
            stop_session(driver, exit_file, [])
            driver = None
            # The same home, the site working again: the kept session signs in.
            driver, exit_file = start(app, display, work, "next", [])
            check(f"{name}: the next start with the site working is signed in", signed_in(driver))
    except Exception as error:  # report, then clean up
        check(f"{name}: no unexpected error", False, repr(error))
    finally:
        stop_session(driver, exit_file, [])
        shutil.rmtree(work, ignore_errors=True)


def main():
    app = os.path.abspath(sys.argv[1])
    if placeholder_page():
        return 1
    if missing_tools(("Xvfb", "openbox", "WebKitWebDriver"), webdriver):
        return 77
    home = tempfile.mkdtemp(prefix="vesko-outage-")
    xvfb, display = start_xvfb(1920, 1080)
    procs = [xvfb, start_window_manager(session_env(display, home))]
    try:
        for name, args, kept in CASES:
            run_case(app, display, name, args, kept)
    finally:
        stop_session(None, None, procs)
        shutil.rmtree(home, ignore_errors=True)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
