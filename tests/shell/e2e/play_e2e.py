#!/usr/bin/python3
"""End-to-end test of one Play press, in the real window, against the local world.

Needs a launcher built against the world (cmake -C cmake/local-world.cmake,
with VESKO_WEBDRIVER=ON). Starts the world on its fixed ports, its own Xvfb
and window manager, and drives the launcher through WebKitWebDriver: sign in
as the test player; the rail shows both packs and the news; Play on the Fabric
pack shows the status texts and the download progress in order; the window
hides; the game (real Java 17) obtains a join token through the bridge and
exits; the window comes back with the exit text; the play time reaches the
world and the total is stored; a second Play downloads nothing. Then Play on
the Forge pack up to the game's start, and sign out. Screenshots of the home
screen before Play, during the install and after the game go to the artifacts
folder, with the world's request log.

usage: play_e2e.py <vesko-launcher> <vesko-local-world> <first port> <artifacts folder>
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from xsession import (check, failures, geometry, missing_tools, placeholder_page, run, session_env, start_driver,
                      start_window_manager, start_xvfb, stop_session, wait_for)

try:
    from selenium import webdriver
    from selenium.webdriver.common.by import By
except ImportError:  # reported as a skip in main()
    webdriver = None

PLAYER, PASSWORD = "Steve_1", "local-world"
FABRIC, FORGE = "Vesko Fabric", "Vesko Forge"
# Requests for files (the rest is metadata asked on every install).
DOWNLOADS = re.compile(r"(\.jar|\.zip|\.tar\.gz)$|^/objects/")


def in_order(seen, wanted):
    """Whether the items of `wanted` occur in `seen` in that order (others may
    come between); a plain kind such as "progress" matches any item of it."""
    it = iter(seen)
    return all(any(item == want or item[0] == want for item in it) for want in wanted)


class World:
    """The local world as a child process; its request lines are collected."""

    def __init__(self, program, first_port, work, log_path):
        self.lines = []
        self.lock = threading.Lock()
        self.log = open(log_path, "w")
        self.proc = subprocess.Popen(
            # Asset objects wait a second each, so the install lasts long enough to be seen.
            [program, "--first-port", str(first_port), "--work-dir", work, "--asset-delay-ms", "1000"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        if not wait_for(lambda: any(l.startswith("ready") for l in self.snapshot()) or
                        self.proc.poll() is not None, 20):
            raise RuntimeError("the world did not start")
        if self.proc.poll() is not None:
            raise RuntimeError("the world did not start: " + "".join(self.snapshot()))

    def _read(self):
        for line in self.proc.stdout:
            self.log.write(line)
            self.log.flush()
            with self.lock:
                self.lines.append(line)

    def snapshot(self):
        with self.lock:
            return list(self.lines)

    def requests(self, since=0):
        """(service, method, target, status) of each request line from index `since`."""
        out = []
        for line in self.snapshot()[since:]:
            m = re.match(r"\S+ (\S+)\s+(\S+) (\S+) -> (\d+)", line)
            if m:
                out.append((m.group(1), m.group(2), m.group(3), int(m.group(4))))
        return out

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        self.log.close()


def main():
    app, world_program, first_port, artifacts = (os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]),
                                                 int(sys.argv[3]), os.path.abspath(sys.argv[4]))
    if placeholder_page():
        return 1
    if missing_tools(("Xvfb", "openbox", "xdotool", "xwininfo", "WebKitWebDriver", "java"), webdriver):
        return 77
    shutil.rmtree(artifacts, ignore_errors=True)
    os.makedirs(artifacts)
    work = tempfile.mkdtemp(prefix="vesko-play-e2e-")
    procs, driver, world = [], None, None
    try:
        world = World(world_program, first_port, os.path.join(work, "world"),
                      os.path.join(artifacts, "world.log"))
        xvfb, display = start_xvfb(1920, 1080)
        procs.append(xvfb)
        env = session_env(display, work)
        procs.append(start_window_manager(env))
        driver, exit_file = start_driver(webdriver, app, work, env)
        driver.implicitly_wait(0)
        win = wait_for(lambda: run(["xdotool", "search", "--onlyvisible", "--name", "^vesko-launcher$"],
                                   env).split())[0]

        def shot(name):
            driver.save_screenshot(os.path.join(artifacts, name + ".png"))

        def page_text():
            return driver.execute_script("return document.body.innerText")

        def find(css):
            found = driver.find_elements(By.CSS_SELECTOR, css)
            return found[0] if found else None

        def button(text):
            for b in driver.find_elements(By.TAG_NAME, "button"):
                if b.text.strip() == text:
                    return b
            return None

        # --- sign in -------------------------------------------------------------------
        wait_for(lambda: find("input[type=password]"), 15)
        find("input[type=text]").send_keys(PLAYER)
        find("input[type=password]").send_keys(PASSWORD)
        find("button[type=submit]").click()
        rail = wait_for(lambda: find(f"nav[aria-label=Modpacks] button[aria-label='{FABRIC}']"), 15)
        check("signed in: the rail shows the Fabric pack", rail is not None)
        check("the rail shows the Forge pack",
              find(f"nav[aria-label=Modpacks] button[aria-label='{FORGE}']") is not None)
        check("the player's name is shown", wait_for(lambda: PLAYER in page_text(), 5))
        rail.click()
        check("the Fabric pack's news is shown",
              wait_for(lambda: "Fabric pack 1.0.0 is out" in page_text(), 10), page_text()[:300])
        time.sleep(1.5)  # the home screen's entrance animations
        shot("1-home-before-play")

        # The status line and the progress label, as they change.
        driver.execute_script("""
            window.__e2e = [];
            const seen = (kind, text) => { const l = window.__e2e;
              if (text && (!l.length || l[l.length - 1][1] !== text)) l.push([kind, text]); };
            new MutationObserver(() => {
              const s = document.querySelector('[data-testid=status]');
              const p = document.querySelector('[data-testid=progress-label]');
              if (s) seen('status', s.textContent);
              if (p) seen('progress', p.textContent);
            }).observe(document.body, {subtree: true, childList: true, characterData: true});""")

        def play():
            """Presses Play; gives the index of the world's next log line."""
            before = len(world.snapshot())
            driver.execute_script("window.__e2e = [];")
            wait_for(lambda: button("Play"), 10).click()
            return before

        def status_text():
            return driver.execute_script(
                "const s = document.querySelector('[data-testid=status]'); return s ? s.textContent : ''")

        def statuses():
            return driver.execute_script("return window.__e2e")

        # --- Play: the Fabric pack ----------------------------------------------------------
        start = play()
        wait_for(lambda: any(k == "progress" for k, _ in statuses()) or
                 any(t == "Starting Minecraft..." for _, t in statuses()), 120, 0.05)
        shot("2-during-install")
        check("install progress shown", any(k == "progress" for k, _ in statuses()), statuses())
        hidden = wait_for(lambda: geometry(win, env)[4] == "IsUnMapped", 300, 0.2)
        texts = [t for k, t in statuses() if k == "status"]
        check("status texts in order", in_order(texts, ["Checking Java...", f"Preparing {FABRIC}...",
                                                        "Starting Minecraft...", "Minecraft is running"]),
              texts)
        check("the download progress comes between preparing and starting",
              in_order(statuses(), [["status", f"Preparing {FABRIC}..."], "progress",
                                    ["status", "Starting Minecraft..."]]), statuses())
        check("the window hides while the game runs", hidden)
        came_back = wait_for(lambda: geometry(win, env)[4] == "IsViewable", 60, 0.2)
        check("the window comes back when the game exits", came_back)
        exit_text = wait_for(lambda: status_text() if status_text() != "Minecraft is running" else "", 10)
        check("the exit text is shown", exit_text.startswith("Minecraft closed"), exit_text)
        time.sleep(1)
        shot("3-after-game")
        reqs = world.requests(start)
        check("the game obtained a join token through the bridge",
              any(t == "/api/minecraft/session/create" and s == 200 for _, _, t, s in reqs), reqs[-10:])
        check("the play time reached the world",
              wait_for(lambda: any(t == "/api/launcher/playtime" and s == 204
                                   for _, _, t, s in world.requests(start)), 15))
        store = os.path.join(work, "data", "com.quorrel.vesko-launcher", ".playtime.dat")
        stored = wait_for(lambda: os.path.exists(store) and json.load(open(store)), 10)
        totals = [v for k, v in (stored or {}).items() if k.startswith("playtime.")]
        # The page counts from the launch's success, two seconds after the start.
        check("the total play time is stored", bool(totals) and totals[0] >= 1000, stored)
        downloads_first = [r for r in reqs if DOWNLOADS.search(r[2])]
        check("the first Play downloaded the pack", len(downloads_first) > 0)
        print(f"first Play: {len(reqs)} requests, {len(downloads_first)} downloads")

        # --- Play again: nothing is downloaded ------------------------------------------------
        start = play()
        wait_for(lambda: geometry(win, env)[4] == "IsUnMapped", 120, 0.2)
        wait_for(lambda: geometry(win, env)[4] == "IsViewable", 60, 0.2)
        downloads = [r for r in world.requests(start) if DOWNLOADS.search(r[2])]
        check("a second Play downloads nothing", downloads == [], downloads)

        # --- Play: the Forge pack, up to the game's start ------------------------------------
        find(f"nav[aria-label=Modpacks] button[aria-label='{FORGE}']").click()
        check("the Forge pack's news is shown",
              wait_for(lambda: "Forge pack 1.0.0 is out" in page_text(), 10))
        start = play()
        check("Forge: the game starts and the window hides",
              wait_for(lambda: geometry(win, env)[4] == "IsUnMapped", 300, 0.2), statuses())
        check("Forge: the game obtained a join token",
              wait_for(lambda: any(t == "/api/minecraft/session/create" and s == 200
                                   for _, _, t, s in world.requests(start)), 20))
        wait_for(lambda: geometry(win, env)[4] == "IsViewable", 60, 0.2)
        shot("4-after-forge-game")

        # --- sign out --------------------------------------------------------------------------
        find(".profile-pill__section").click()
        wait_for(lambda: button("Log out") and button("Log out").is_displayed(), 5)
        button("Log out").click()
        check("signed out: the sign-in form is back", wait_for(lambda: find("input[type=password]"), 10))
    except Exception as error:  # report, then clean up
        check("no unexpected error", False, repr(error))
    finally:
        stop_session(driver, os.path.join(work, "exit-code"), procs)
        if world is not None:
            world.stop()
        shutil.rmtree(work, ignore_errors=True)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
