#!/usr/bin/python3
"""Idle cost of the launcher: what a launcher left open beside the game costs.

Runs the launcher under a private Xvfb with a window manager (so its window is
mapped and focused, as on a desktop) and measures its whole process tree (UI,
web and network processes):

- CPU: the user and system time of every process of the tree over 20 s,
  starting 10 s after start, as a share of one core;
- memory: the sum of every process's proportional set size (Pss) at 10 s.

Two screens: the sign-in card (a new user: no stored session, the real
launcher binary) and the home screen (the launcher against the loopback fake
site with a stored session, three packs). Rounds alternate the screens.

usage: run_idle_bench.py <build dir> [rounds] [--wait S] [--span S]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "shell", "e2e"))
from xsession import descendants, kill_tree, session_env, start_xvfb  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User plus system time of one process, in seconds (0 when it is gone)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS
    except (OSError, IndexError, ValueError):
        return 0.0


def pss_mib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0


def measure(command, env, wait, span):
    home = tempfile.mkdtemp(prefix="vesko-idle-")
    run_env = session_env(env["DISPLAY"], home)
    proc = subprocess.Popen(command, env=run_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(wait)
        if proc.poll() is not None:
            raise RuntimeError(f"{command[0]} ended early with {proc.returncode}")
        tree = [proc.pid] + descendants(proc.pid)
        pss = sum(pss_mib(p) for p in tree)
        before = {p: cpu_seconds(p) for p in tree}
        start = time.monotonic()
        time.sleep(span)
        wall = time.monotonic() - start
        tree = [proc.pid] + descendants(proc.pid)
        used = sum(max(0.0, cpu_seconds(p) - before.get(p, 0.0)) for p in tree)
        return 100.0 * used / wall, used, wall, pss, len(tree)
    finally:
        kill_tree(proc)
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("rounds", nargs="?", type=int, default=3)
    parser.add_argument("--wait", type=float, default=10.0)
    parser.add_argument("--span", type=float, default=20.0)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    screens = {
        "sign-in": [os.path.join(build, "vesko-launcher")],
        "home": [os.path.join(build, "vesko_fake_site_launcher"), "--signed-in"],
    }
    for command in screens.values():
        if not os.access(command[0], os.X_OK):
            sys.exit(f"missing {command[0]} (build with VESKO_BUILD_TESTS=ON)")
    xvfb, display = start_xvfb(1920, 1080)
    env = session_env(display, tempfile.gettempdir())
    wm = None
    if shutil.which("openbox"):
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        time.sleep(0.5)
    try:
        results = {name: [] for name in screens}
        for _ in range(args.rounds):
            for name, command in screens.items():
                results[name].append(measure(command, env, args.wait, args.span))
    finally:
        if wm is not None:
            wm.terminate()
            wm.wait()
        xvfb.terminate()
        xvfb.wait()
    print(f"{args.rounds} rounds, Xvfb{' + openbox' if wm else ''}, CPU over {args.span:.0f} s from "
          f"{args.wait:.0f} s after start, Pss at {args.wait:.0f} s; "
          f"WEBKIT_DISABLE_DMABUF_RENDERER={os.environ.get('WEBKIT_DISABLE_DMABUF_RENDERER', 'unset')}")
    print(f"{'screen':8} {'CPU % of one core (min / median / max)':>40} {'CPU s':>7} {'Pss MiB (min / median / max)':>30} {'procs':>6}")
    for name, rows in results.items():
        cpu = [r[0] for r in rows]
        pss = [r[3] for r in rows]
        print(f"{name:8} {min(cpu):12.1f} / {statistics.median(cpu):6.1f} / {max(cpu):6.1f}      "
              f"{statistics.median(r[1] for r in rows):7.2f} "
              f"{min(pss):12.0f} / {statistics.median(pss):5.0f} / {max(pss):5.0f} "
              f"{statistics.median(r[4] for r in rows):6.0f}")


if __name__ == "__main__":
    main()
