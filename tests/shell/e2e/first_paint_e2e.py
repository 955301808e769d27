#!/usr/bin/python3
"""The launcher's window is dark from its first frame: under Xvfb (no
compositor, so the window is opaque) with a window manager, the window's area
is sampled from start until the page has drawn, and no sample may show the
theme's light background.

usage: first_paint_e2e.py <vesko-launcher>
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from xsession import kill_tree, session_env, start_xvfb

try:
    from PIL import ImageGrab
except ImportError:  # reported as a skip in main()
    ImageGrab = None

SCREEN_W, SCREEN_H = 1920, 1080
WIN_W, WIN_H = 1200, 800
LIGHT = 150  # a grey level no pixel of the dark window reaches in quantity


def main():
    app = os.path.abspath(sys.argv[1])
    missing = [t for t in ("Xvfb", "openbox") if shutil.which(t) is None]
    if ImageGrab is None:
        missing.append("python3-pil")
    if missing:
        print("SKIP missing: " + ", ".join(missing))
        return 77
    work = tempfile.mkdtemp(prefix="vesko-paint-")
    xvfb, display = start_xvfb(SCREEN_W, SCREEN_H)
    env = session_env(display, work)
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    # The centred window's area; the root window around it is black.
    left, top = (SCREEN_W - WIN_W) // 2, (SCREEN_H - WIN_H) // 2
    box = (left, top, left + WIN_W, top + WIN_H)
    app_proc = subprocess.Popen([app], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    samples = []
    try:
        start = time.monotonic()
        while time.monotonic() - start < 25:
            pixels = list(ImageGrab.grab(bbox=box, xdisplay=display).convert("L").resize((120, 80)).getdata())
            samples.append((time.monotonic() - start, sum(pixels) / len(pixels),
                            sum(p > LIGHT for p in pixels) / len(pixels)))
            # The page has drawn its backdrop: lighter than the bare window, never light.
            if samples[-1][1] > 18 and samples[-1][2] < 0.05 and len(samples) > 3:
                break
    finally:
        kill_tree(app_proc)
        wm.terminate()
        wm.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    shown = [s for s in samples if s[1] > 0]
    light = [s for s in shown if s[2] > 0.05]
    ok = True
    if not shown:
        print("FAIL the window never showed")
        ok = False
    if light:
        print(f"FAIL the window showed a light frame at {light[0][0]:.2f} s (mean grey {light[0][1]:.0f})")
        ok = False
    if ok:
        print(f"ok   dark from the first of {len(shown)} frames sampled (first at {shown[0][0]:.2f} s, "
              f"page drawn at {shown[-1][0]:.2f} s)")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
