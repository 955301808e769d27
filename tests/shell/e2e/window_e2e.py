#!/usr/bin/python3
"""End-to-end test of the real launcher binary (test build) in a window.

Starts its own Xvfb (display chosen free by the server), a window manager,
and drives the binary through WebKitWebDriver with Selenium. Checks the
window's geometry and style with xwininfo/xprop, shell-command calls
(refused and admitted), the store file, dragging with xdotool, and that
closing the window ends the process with exit code 0, and that a window shown
again after being hidden never shows the frame it was hidden with.

usage: window_e2e.py <vesko-launcher> <the launcher's version>
"""
import os
import re
import shutil
import stat
import sys
import tempfile
import time

from xsession import (check, descendants, failures, geometry, missing_tools, run, session_env, start_driver,
                      start_window_manager, start_xvfb, stop_session, wait_for)

try:
    from PIL import ImageGrab
    from selenium import webdriver
except ImportError:  # reported as a skip in main()
    webdriver = None

SCREEN_W, SCREEN_H = 1920, 1080
WIN_W, WIN_H = 1200, 800
def main():
    app, version = os.path.abspath(sys.argv[1]), sys.argv[2]
    if missing_tools(("Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "WebKitWebDriver"), webdriver):
        return 77
    work = tempfile.mkdtemp(prefix="vesko-e2e-")
    procs = []
    driver = None
    try:
        xvfb, display = start_xvfb(SCREEN_W, SCREEN_H)
        procs.append(xvfb)
        env = session_env(display, work)
        procs.append(start_window_manager(env))
        driver, exit_file = start_driver(webdriver, app, work, env)

        # --- the window --------------------------------------------------------
        win = wait_for(lambda: run(["xdotool", "search", "--onlyvisible", "--name", "^vesko-launcher$"],
                                   env).split())
        check("window found", bool(win))
        win = win[0]
        x, y, w, h, _ = geometry(win, env)
        check("window is 1200x800", (w, h) == (WIN_W, WIN_H), f"{w}x{h}")
        check("window is centred", (x, y) == ((SCREEN_W - WIN_W) // 2, (SCREEN_H - WIN_H) // 2), f"{x},{y}")
        props = run(["xprop", "-id", win], env)
        motif = re.search(r"_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = (.*)", props)
        fields = [int(v, 16) for v in motif.group(1).split(",")] if motif else []
        check("window is undecorated", len(fields) >= 3 and fields[0] & 2 and fields[2] == 0, props[:200])
        check("window has a fixed size", "minimum size: 1200 by 800" in props and "maximum size: 1200 by 800" in props)
        check("window title", '_NET_WM_NAME(UTF8_STRING) = "vesko-launcher"' in props)
        check("window icon 32x32", "Icon (32 x 32)" in props or "_NET_WM_ICON(CARDINAL) = 32, 32" in props)

        # --- shell commands from the page ----------------------------------------
        def invoke(cmd, args=None):
            return driver.execute_async_script(
                "const done = arguments[arguments.length - 1];"
                "window.__VESKO__.invoke(arguments[0], arguments[1])"
                ".then(v => done({ok: true, value: v}), e => done({ok: false, error: String(e)}));",
                cmd, args or {})

        r = invoke("plugin:window|maximize")
        check("maximize refused by the access list", not r["ok"] and "not allowed" in r["error"], r)
        r = invoke("plugin:app|version")
        check("app version admitted", r == {"ok": True, "value": version}, r)
        r = invoke("plugin:tray|new")
        check("tray admitted but unsupported", not r["ok"] and "not supported" in r["error"], r)
        r = invoke("plugin:opener|open_url", {"url": "file:///x"})
        check("opener scope", r == {"ok": False, "error": "Not allowed to open url file:///x"}, r)
        r = invoke("Open_folder", {"path": "/tmp"})
        check("unknown command not found", not r["ok"] and "not found" in r["error"], r)
        r = invoke("launch_game", {"username": "a", "token": "t", "instanceDir": "/x", "javaPath": "j",
                                   "memoryMb": 4096.5})
        check("invalid arguments refused", not r["ok"] and "memoryMb" in r["error"], r)
        r = invoke("get_default_instances_dir")
        check("get_default_instances_dir", r.get("value") == os.path.join(work, "data", "vekso-launcher",
                                                                           "instances"), r)
        r = invoke("shell:protect", {"text": "token-1"})
        protected = r.get("value", "")
        r2 = invoke("shell:unprotect", {"text": protected})
        check("protect round trip", r["ok"] and protected != "token-1" and r2.get("value") == "token-1", (r, r2))

        store = os.path.join(work, "data", "com.quorrel.vesko-launcher", ".launcher-settings.dat")
        results = [invoke("plugin:store|load", {"path": ".launcher-settings.dat"}),
                   invoke("plugin:store|set", {"path": ".launcher-settings.dat", "key": "settings",
                                               "value": {"memoryMb": 6144, "installPath": ""}}),
                   invoke("plugin:store|save", {"path": ".launcher-settings.dat"})]
        check("store set and save", all(r["ok"] for r in results), results)
        check("store file written", os.path.exists(store) and '"memoryMb": 6144' in open(store).read())
        check("store file is private", os.path.exists(store) and stat.S_IMODE(os.stat(store).st_mode) == 0o600)
        r = invoke("plugin:store|get", {"path": ".launcher-settings.dat", "key": "settings"})
        check("store get", r.get("value", {}).get("exists") is True, r)

        events = driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; const seen = [];"
            "const stop = window.__VESKO__.listen('e2e-event', p => seen.push(p));"
            "window.__VESKO__.invoke('plugin:event|emit', {event: 'e2e-event', payload: {n: 1}})"
            ".then(() => setTimeout(() => { stop(); done(seen); }, 300));")
        check("events reach listeners", events == [{"n": 1}], events)

        # --- navigation stays on the app's own pages ---------------------------------
        for target in ("https://example.org/", "file:///etc/hostname"):
            driver.execute_script("window.location.href = arguments[0];", target)
            time.sleep(0.5)
            here = driver.execute_script("return window.location.href")
            check("navigation to " + target + " is refused", here.startswith("app://localhost/"), here)

        # --- dragging: a drag strip like the front end's ---------------------------
        driver.execute_script(
            "const s = document.createElement('div'); s.id = 'e2e-drag';"
            "s.style.cssText = 'position:fixed;left:0;top:0;width:400px;height:40px;z-index:2147483647';"
            "s.addEventListener('mousedown', e => { if (e.button !== 0) return;"
            " window.__VESKO__.invoke(e.detail === 2 ? 'plugin:window|internal_toggle_maximize'"
            " : 'plugin:window|start_dragging'); });"
            "document.body.appendChild(s);")
        x0, y0, _, _, _ = geometry(win, env)
        run(["xdotool", "mousemove", str(x0 + 100), str(y0 + 20), "mousedown", "1"], env)
        time.sleep(0.3)
        for step in range(1, 11):
            run(["xdotool", "mousemove", str(x0 + 100 + step * 8), str(y0 + 20 + step * 5)], env)
            time.sleep(0.03)
        run(["xdotool", "mouseup", "1"], env)
        moved = wait_for(lambda: geometry(win, env)[:2] == (x0 + 80, y0 + 50), timeout=5)
        x1, y1, w1, h1, _ = geometry(win, env)
        check("drag strip moves the window", moved, f"{(x0, y0)} -> {(x1, y1)}")
        run(["xdotool", "mousemove", str(x1 + 100), str(y1 + 20), "click", "--repeat", "2", "--delay", "80", "1"], env)
        time.sleep(0.7)
        x2, y2, w2, h2, _ = geometry(win, env)
        check("double click does not resize", (w2, h2) == (WIN_W, WIN_H), f"{w2}x{h2}")

        # --- without a graphics processor the web process paints with the CPU --------------
        software = driver.execute_script("return window.__VESKO_RENDERING__") == "software"
        web = [p for p in descendants(driver.service.process.pid)
               if open(f"/proc/{p}/comm").read().startswith("WebKitWebProces")]
        cpu_painting = [b"WEBKIT_SKIA_ENABLE_CPU_RENDERING=1" in open(f"/proc/{p}/environ", "rb").read().split(b"\0")
                        for p in web]
        check("the web process paints with the CPU exactly when there is no graphics processor",
              cpu_painting == [software], (software, cpu_painting))

        # --- minimise and show ---------------------------------------------------------
        invoke("plugin:window|minimize")
        check("minimize unmaps the window", wait_for(lambda: geometry(win, env)[4] == "IsUnMapped", 5))
        driver.execute_script("window.__VESKO__.invoke('plugin:window|show')")
        check("show maps it again", wait_for(lambda: geometry(win, env)[4] == "IsViewable", 5))

        # --- hidden, changed, shown: never the stale frame --------------------------------
        # The page is red when the window hides and green when it is shown
        # again, and it cannot draw for 1 s after the show (a script holds
        # its thread; well inside the shell's 5 s cover limit): the window may
        # show nothing meanwhile, never red, and it must not take the page's
        # word that it has drawn for the green frame having reached the window.
        def window_colours():
            x, y, w, h, _ = geometry(win, env)
            pixels = ImageGrab.grab(bbox=(x, y, x + w, y + h), xdisplay=display).resize((60, 40)).getdata()
            share = lambda test: sum(1 for p in pixels if test(*p[:3])) / len(pixels)
            return share(lambda r, g, b: r > 200 and g < 80), share(lambda r, g, b: g > 200 and r < 80)

        driver.execute_script(
            "const m = document.createElement('div'); m.id = 'e2e-marker';"
            "m.style.cssText = 'position:fixed;inset:0;z-index:2147483647;background:#ff0000';"
            "document.body.appendChild(m);")
        check("the page drawn red", wait_for(lambda: window_colours()[0] > 0.9, 10), window_colours())
        invoke("plugin:window|hide")
        check("hide unmaps the window", wait_for(lambda: geometry(win, env)[4] == "IsUnMapped", 5))
        driver.execute_script(
            "document.getElementById('e2e-marker').style.background = '#00ff00';"
            "window.__VESKO__.invoke('plugin:window|show');"
            "setTimeout(() => { const end = Date.now() + 1000; while (Date.now() < end); }, 0);")
        seen = []
        start = time.monotonic()
        while time.monotonic() - start < 8 and not (seen and seen[-1][2] > 0.9):
            if geometry(win, env)[4] == "IsViewable":
                seen.append((round(time.monotonic() - start, 2),) + window_colours())
        check("shown again", bool(seen))
        check("the stale frame never shows", all(red < 0.05 for _, red, _ in seen), [s for s in seen if s[1] >= 0.05][:3] + seen[:3])
        check("the current state shows once the page has drawn", bool(seen) and seen[-1][2] > 0.9, seen[-3:])

        # --- close ends the process with 0 -------------------------------------------------
        driver.execute_script("setTimeout(() => window.__VESKO__.invoke('plugin:window|close'), 50)")
        code = wait_for(lambda: os.path.exists(exit_file) and open(exit_file).read().strip(), 15)
        check("close ends the process with exit code 0", code == "0", code)
    except Exception as error:  # report, then clean up
        check("no unexpected error", False, repr(error))
    finally:
        stop_session(driver, os.path.join(work, "exit-code"), procs)
        shutil.rmtree(work, ignore_errors=True)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
