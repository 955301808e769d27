#!/usr/bin/python3
"""The launcher's window is dark from its first frame: under Xvfb (no
compositor, so the window is opaque) with a window manager, the window's area
is sampled from start until the page has drawn, and no sample may show the
theme's light background.

usage: first_paint_e2e.py <vesko-launcher>
"""
import os
import sys

from xsession import SAMPLED_WINDOW_BOX, missing_sampling_tools, sample_window

LIGHT = 150  # a grey level no pixel of the dark window reaches in quantity


def main():
    app = os.path.abspath(sys.argv[1])
    if missing_sampling_tools():
        return 77

    def measure(image, _pid):
        pixels = list(image.convert("L").resize((120, 80)).getdata())
        return sum(pixels) / len(pixels), sum(p > LIGHT for p in pixels) / len(pixels)

    # The page has drawn its backdrop: lighter than the bare window, never light.
    samples = sample_window([app], SAMPLED_WINDOW_BOX, measure,
                            lambda s: s[-1][1] > 18 and s[-1][2] < 0.05 and len(s) > 3, 25)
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
