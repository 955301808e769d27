#!/usr/bin/python3
"""The splash in the real window keeps its timeline: the launcher against the
loopback fake site with a stored session, under Xvfb with a window manager.
The window's pixels are sampled from start (what the user sees, not what the
page believes) and three moments are read from them: the brand's name first
drawn, the name gone again (it dissolves 1.0 s after the splash mounts, over
0.6 s) and the home screen's pack name drawn (the splash leaves 2.2 s after
loading ends and the home layer follows 180 ms later, its name rising in from
0.3 s). A page whose thread is held at start-up draws late, and its brand
stays on screen until the held timers fire; since a loaded machine stretches
every time on screen, the CPU time the page's thread spends until the brand
has gone is checked too.

usage: splash_e2e.py <vesko_fake_site_launcher>
"""
import os
import sys

from xsession import (SAMPLED_WINDOW_BOX, check, failures, missing_sampling_tools, placeholder_page, sample_window,
                      thread_cpu_seconds, web_process)

BRIGHT = 180  # the white type of the brand and the pack's name; the backdrop stays far below
# Where the window shows the brand's name (left padding 128 px, the 84 px mark
# and a 30 px gap, 96 px type centred at mid-height), and the home screen's
# pack name (bottom left, beside the rail).
BRAND_BOX = (260, 365, 840, 435)
HOME_NAME_BOX = (92, 450, 480, 515)

# Tolerances for a loaded machine (measured here under a load of 20 on 8
# cores: drawn 7-10 s after the window, shown 1.9-2.2 s, home 8-10 s later;
# on an idle machine about 0.5 s, 1.1 s and 2.7 s). The brand's time on screen
# is what a held page thread stretches most (1.8 s of per-pixel work at start
# kept it there for 2.8 s on an idle machine, 5 s and more on a loaded one);
# the home screen's arrival also waits for the site's replies, so only the
# Part's minimum (the splash stays 2.2 s after loading ends) is tight.
FIRST_DRAW_LIMIT = 15.0           # window mapped -> brand drawn
BRAND_SHOWN = (0.6, 2.5)          # brand drawn -> brand gone
HOME_AFTER_BRAND = (2.0, 15.0)    # brand drawn -> home screen's name drawn
# The page thread's CPU time from its start until the brand has gone: about
# 1.1-1.3 s here; 3.3-3.4 s with the wallpaper's per-pixel copy made at start.
PAGE_WORK_LIMIT = 2.2

def bright_share(image, box):
    pixels = image.crop(box).convert("L").resize(((box[2] - box[0]) // 4, (box[3] - box[1]) // 4)).getdata()
    return sum(1 for p in pixels if p > BRIGHT) / len(pixels)


def main():
    app = os.path.abspath(sys.argv[1])
    if placeholder_page():
        return 1
    if missing_sampling_tools():
        return 77

    web = []

    def measure(image, pid):
        """Mean grey of the window, bright share of the brand and of the home
        name, and the CPU time of the web process's main thread so far."""
        if not web:
            web.extend(filter(None, [web_process(pid)]))
        grey = image.convert("L").resize((120, 80))
        return (sum(grey.getdata()) / 9600, bright_share(image, BRAND_BOX), bright_share(image, HOME_NAME_BOX),
                thread_cpu_seconds(web[0], web[0]) if web else 0.0)

    samples = sample_window([app, "--signed-in"], SAMPLED_WINDOW_BOX, measure,
                            lambda s: s[-1][3] > 0.02 and any(x[2] > 0.04 for x in s), 40)

    def first(condition, after=0.0):
        return next((s[0] for s in samples if s[0] >= after and condition(s)), None)

    mapped = first(lambda s: s[1] > 0)
    brand_on = first(lambda s: s[2] > 0.04)
    brand_off = brand_on is not None and first(lambda s: s[2] < 0.005, brand_on)
    home_on = brand_off and first(lambda s: s[3] > 0.02, brand_off)
    gaps = [round(b - a, 2) for a, b in zip([s[0] for s in samples], [s[0] for s in samples][1:])]
    # The page thread's work until the brand has gone (start-up, the splash's
    # frames): CPU time, which a loaded machine does not stretch.
    work = next((s[4] for s in samples if s[0] == brand_off), None)
    timeline = (f"mapped {mapped}, brand drawn {brand_on}, brand gone {brand_off}, home drawn {home_on}; "
                f"page thread {work} s CPU until the brand had gone; "
                f"{len(samples)} samples, widest gap {max(gaps, default=0)} s")
    print(timeline)
    if os.environ.get("SPLASH_SAMPLES"):
        print([tuple(round(v, 3) for v in s) for s in samples])
    check("the window showed", mapped is not None, timeline)
    check(f"the brand is drawn within {FIRST_DRAW_LIMIT} s of the window",
          mapped is not None and brand_on is not None and brand_on - mapped <= FIRST_DRAW_LIMIT, timeline)
    check(f"the brand dissolves {BRAND_SHOWN[0]}-{BRAND_SHOWN[1]} s after it is drawn",
          bool(brand_off) and BRAND_SHOWN[0] <= brand_off - brand_on <= BRAND_SHOWN[1], timeline)
    check(f"the home screen arrives {HOME_AFTER_BRAND[0]}-{HOME_AFTER_BRAND[1]} s after the brand",
          bool(home_on) and HOME_AFTER_BRAND[0] <= home_on - brand_on <= HOME_AFTER_BRAND[1], timeline)
    check(f"the page thread works at most {PAGE_WORK_LIMIT} s of CPU until the brand has gone",
          work is not None and 0 < work <= PAGE_WORK_LIMIT, timeline)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0

if __name__ == "__main__":
    sys.exit(main())
