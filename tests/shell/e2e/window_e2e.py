#!/usr/bin/python3
"""End-to-end test of the real launcher binary (test build) in a window.

Starts its own Xvfb (display chosen free by the server), a window manager,
and drives the binary through WebKitWebDriver with Selenium. Checks the
window's geometry and style with xwininfo/xprop, shell-command calls
(refused and admitted), the store file, dragging with xdotool, and that
closing the window ends the process with exit code 0.

usage: window_e2e.py <vesko-launcher>
"""
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

from xsession import descendants, start_xvfb

try:
    from selenium import webdriver
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:  # reported as a skip in main()
    webdriver = None

SCREEN_W, SCREEN_H = 1920, 1080
WIN_W, WIN_H = 1200, 800
failures = []


def check(name, condition, detail=""):
    print(("ok   " if condition else "FAIL ") + name + (f" ({detail})" if detail and not condition else ""))
    if not condition:
        failures.append(name)


def run(cmd, env):
    return subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=20).stdout


def wait_for(fn, timeout=10.0, interval=0.1):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = fn()
        if value:
            return value
        time.sleep(interval)
    return fn()


def geometry(win, env):
    out = run(["xwininfo", "-id", win], env)
    get = lambda key: int(re.search(key + r":\s+(-?\d+)", out).group(1))
    state = re.search(r"Map State:\s+(\w+)", out).group(1)
    return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height"), state


def main():
    app = os.path.abspath(sys.argv[1])
    missing = [t for t in ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "WebKitWebDriver")
               if shutil.which(t) is None]
    if webdriver is None:
        missing.append("python3-selenium")
    if missing:
        print("SKIP missing: " + ", ".join(missing))
        return 77
    work = tempfile.mkdtemp(prefix="vesko-e2e-")
    procs = []
    driver = None
    try:
        xvfb, display = start_xvfb(SCREEN_W, SCREEN_H)
        procs.append(xvfb)
        env = dict(os.environ)
        env.update({
            "DISPLAY": display, "HOME": work, "XDG_DATA_HOME": os.path.join(work, "data"),
            "XDG_CACHE_HOME": os.path.join(work, "cache"), "XDG_CONFIG_HOME": os.path.join(work, "config"),
            "XDG_RUNTIME_DIR": work, "WEBKIT_DISABLE_DMABUF_RENDERER": "1",
            "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11", "DBUS_SESSION_BUS_ADDRESS": "disabled:",
        })
        env.pop("WAYLAND_DISPLAY", None)
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        procs.append(wm)
        time.sleep(0.5)

        # The driver starts the app through a wrapper that records its exit code.
        exit_file = os.path.join(work, "exit-code")
        wrapper = os.path.join(work, "launch.sh")
        with open(wrapper, "w") as f:
            f.write(f'#!/bin/sh\n"{app}" "$@"\necho $? > "{exit_file}"\n')
        os.chmod(wrapper, 0o755)
        os.environ.clear()
        os.environ.update(env)
        options = webdriver.WebKitGTKOptions()
        options.binary_location = wrapper
        options.set_capability("browserName", "vesko-launcher")
        driver = webdriver.WebKitGTK(options=options)
        driver.set_script_timeout(15)
        WebDriverWait(driver, 15).until(
            lambda d: d.execute_script("return document.readyState === 'complete' && !!window.__VESKO__"))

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
        check("app version admitted", r == {"ok": True, "value": "0.1.18"}, r)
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

        # --- minimise and show ---------------------------------------------------------
        invoke("plugin:window|minimize")
        check("minimize unmaps the window", wait_for(lambda: geometry(win, env)[4] == "IsUnMapped", 5))
        driver.execute_script("window.__VESKO__.invoke('plugin:window|show')")
        check("show maps it again", wait_for(lambda: geometry(win, env)[4] == "IsViewable", 5))

        # --- close ends the process with 0 -------------------------------------------------
        driver.execute_script("setTimeout(() => window.__VESKO__.invoke('plugin:window|close'), 50)")
        code = wait_for(lambda: os.path.exists(exit_file) and open(exit_file).read().strip(), 15)
        check("close ends the process with exit code 0", code == "0", code)
    except Exception as error:  # report, then clean up
        check("no unexpected error", False, repr(error))
    finally:
        if driver is not None:
            leftovers = descendants(driver.service.process.pid)
            try:
                if not os.path.exists(os.path.join(work, "exit-code")):
                    driver.quit()
                else:
                    driver.service.stop()
            except Exception:
                pass
            for pid in leftovers:
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
        for proc in reversed(procs):
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
        shutil.rmtree(work, ignore_errors=True)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
