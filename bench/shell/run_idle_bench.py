#!/usr/bin/python3
"""Idle cost of the launcher: what a launcher left open beside the game costs.

Runs the launcher under a private Xvfb with a window manager (so its window is
mapped and focused, as on a desktop) and measures its whole process tree (UI,
web and network processes):

- CPU: the user and system time of every process of the tree over 20 s,
  starting 10 s after start, as a share of one core;
- memory: the sum of every process's proportional set size (Pss) at 10 s.

Four programs, each round running every one once, the first turning each
round:

- sign-in: the sign-in card (a new user: no stored session, the real launcher
  binary);
- home: the home screen (the launcher against the loopback fake site with a
  stored session, three packs);
- sign-in-gpu: the real launcher on the sign-in card with its page told
  that a graphics processor draws it, while WebKit still draws in software:
  the launcher runs in a mount namespace of its own where /dev/dri holds a
  render node it can open (an empty file), so its endless animations run as on
  a desktop with a render node. This row is the cost of that path; it needs
  the right to mount (root or CAP_SYS_ADMIN) and fails plainly without it;
- bare-window: the reference, a bare WebKitGTK window of the same size
  (vesko_bare_window --static) showing a small static page, painted as
  WebKitGTK paints by default (through Mesa's software renderer when there is
  no graphics processor);
- bare-window-cpu: the same bare window painting as the launcher does
  (vesko_bare_window --static --painting-as-launcher: WebKit's own processor
  painting, WEBKIT_SKIA_ENABLE_CPU_RENDERING=1, when no graphics processor
  can be opened), the like-for-like reference.

Each round also gives the launcher's per-round difference from each bare
window (Pss in MiB, CPU in points of one core).

Pss splits each shared page between the processes that map it, so a WebKit
web process outside the measured tree (another window test, a browser built
on WebKit, any process mapping WebKit's libraries) makes every tree here read
tens of MiB low. Each measurement notes the processes outside its tree that
map those libraries, and the output says so when there were any.

Targets: at most 5 % of one core on sign-in and home, and at most 400 MiB of
Pss on sign-in and 450 MiB on home.

usage: run_idle_bench.py <build dir> [rounds] [--wait S] [--span S] [--screens NAME,...]
"""
import argparse
import atexit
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


# Libraries whose pages a WebKit web view shares with every other process
# that maps them.
WEBKIT_LIBRARIES = ("libwebkit2gtk-", "libwebkitgtk-", "libjavascriptcoregtk-")


def webkit_sharers(tree):
    """Processes outside `tree` (and this script) that map WebKit's libraries,
    as "name pid": a WebKit process by its name when its map cannot be read."""
    outside = []
    skip = set(tree) | {os.getpid()}
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in skip:
            continue
        try:
            with open(f"/proc/{entry}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                program = f.read().split(b"\0")[0].decode(errors="replace")
            name = os.path.basename(program) or name  # comm is cut at 15 characters
        except OSError:
            continue
        try:
            with open(f"/proc/{entry}/maps") as f:
                maps = any(lib in line for line in f for lib in WEBKIT_LIBRARIES)
        except OSError:
            maps = name.startswith("WebKit")
        if maps:
            outside.append(f"{name} {entry}")
    return outside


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
        sharers = webkit_sharers(tree)
        before = {p: cpu_seconds(p) for p in tree}
        start = time.monotonic()
        time.sleep(span)
        wall = time.monotonic() - start
        tree = [proc.pid] + descendants(proc.pid)
        used = sum(max(0.0, cpu_seconds(p) - before.get(p, 0.0)) for p in tree)
        return 100.0 * used / wall, used, wall, pss, len(tree), sharers
    finally:
        kill_tree(proc)
        shutil.rmtree(home, ignore_errors=True)


# Runs the rest of its arguments with a render node in /dev/dri that only this
# mount namespace sees: /dev overlaid by a folder holding dri/renderD128 (an
# empty file), the real /dev/shm bound back on top. Nothing outside changes.
TOLD_GPU = """set -e
mount --bind /dev/shm "$1/shm"
mount -t overlay overlay -o lowerdir=/dev,upperdir="$1/up",workdir="$1/work" /dev
mount --bind "$1/shm" /dev/shm
shift
exec "$@"
"""


def told_gpu(command, scratch):
    for sub in ("shm", "up/dri", "work"):
        os.makedirs(os.path.join(scratch, sub), exist_ok=True)
    open(os.path.join(scratch, "up", "dri", "renderD128"), "w").close()
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c", TOLD_GPU, "sh", scratch] + command


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("rounds", nargs="?", type=int, default=7)
    parser.add_argument("--wait", type=float, default=10.0)
    parser.add_argument("--span", type=float, default=20.0)
    parser.add_argument("--screens", default="sign-in,home,sign-in-gpu,bare-window,bare-window-cpu",
                        help="comma-separated: sign-in, home, sign-in-gpu, bare-window, bare-window-cpu")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    scratch = tempfile.mkdtemp(prefix="vesko-idle-gpu-")
    atexit.register(shutil.rmtree, scratch, ignore_errors=True)
    known = {
        "sign-in": [os.path.join(build, "vesko-launcher")],
        "home": [os.path.join(build, "vesko_fake_site_launcher"), "--signed-in"],
        "sign-in-gpu": told_gpu([os.path.join(build, "vesko-launcher")], scratch),
        "bare-window": [os.path.join(build, "vesko_bare_window"), "--static"],
        "bare-window-cpu": [os.path.join(build, "vesko_bare_window"), "--static", "--painting-as-launcher"],
    }
    wanted = [name for name in args.screens.split(",") if name]
    unknown = [name for name in wanted if name not in known]
    if unknown or not wanted:
        sys.exit(f"unknown screens {unknown}; choose from {', '.join(known)}")
    screens = {name: known[name] for name in wanted}
    for name, command in screens.items():
        program = command[-1] if name == "sign-in-gpu" else command[0]
        if not os.access(program, os.X_OK):
            sys.exit(f"missing {program} (build with VESKO_BUILD_TESTS=ON and VESKO_BUILD_BENCH=ON)")
    if "sign-in-gpu" in screens:
        check = subprocess.run(told_gpu(["test", "-r", "/dev/dri/renderD128"], scratch),
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if check.returncode != 0:
            sys.exit("sign-in-gpu: cannot give the launcher a render node of its own (needs the "
                     "right to mount; leave it out with --screens sign-in,home,bare-window): "
                     + check.stderr.strip())
    xvfb, display = start_xvfb(1920, 1080)
    env = session_env(display, tempfile.gettempdir())
    wm = None
    if shutil.which("openbox"):
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        time.sleep(0.5)
    try:
        names = list(screens)
        results = {name: [] for name in names}
        for r in range(args.rounds):
            for name in names[r % len(names):] + names[:r % len(names)]:
                results[name].append(measure(screens[name], env, args.wait, args.span))
    finally:
        if wm is not None:
            wm.terminate()
            wm.wait()
        xvfb.terminate()
        xvfb.wait()
    print(f"{args.rounds} rounds (order turning), Xvfb{' + openbox' if wm else ''}, CPU over {args.span:.0f} s from "
          f"{args.wait:.0f} s after start, Pss at {args.wait:.0f} s; "
          f"WEBKIT_DISABLE_DMABUF_RENDERER={os.environ.get('WEBKIT_DISABLE_DMABUF_RENDERER', 'unset')}")
    print(f"{'screen':18} {'CPU % of one core (min / median / max)':>40} {'CPU s':>7} {'Pss MiB (min / median / max)':>30} {'procs':>6} {'others':>7}")
    for name, rows in results.items():
        cpu = [r[0] for r in rows]
        pss = [r[3] for r in rows]
        print(f"{name:18} {min(cpu):12.1f} / {statistics.median(cpu):6.1f} / {max(cpu):6.1f}      "
              f"{statistics.median(r[1] for r in rows):7.2f} "
              f"{min(pss):12.0f} / {statistics.median(pss):5.0f} / {max(pss):5.0f} "
              f"{statistics.median(r[4] for r in rows):6.0f} {max(len(r[5]) for r in rows):7d}")
    for ours in ("sign-in", "home"):
        for reference in ("bare-window", "bare-window-cpu"):
            if ours not in results or reference not in results:
                continue
            pss = [a[3] - b[3] for a, b in zip(results[ours], results[reference])]
            cpu = [a[0] - b[0] for a, b in zip(results[ours], results[reference])]
            print(f"{ours} - {reference}: per-round Pss {min(pss):+.0f} / {statistics.median(pss):+.0f} / "
                  f"{max(pss):+.0f} MiB, CPU {min(cpu):+.1f} / {statistics.median(cpu):+.1f} / "
                  f"{max(cpu):+.1f} points (min / median / max)")
    seen = sorted({p for rows in results.values() for r in rows for p in r[5]})
    if seen:
        shared = sum(1 for rows in results.values() for r in rows if r[5])
        total = sum(len(rows) for rows in results.values())
        print(f"WARNING: in {shared} of {total} measurements other processes outside the measured tree "
              f"mapped WebKit's libraries ({', '.join(seen[:8])}{', ...' if len(seen) > 8 else ''}; "
              "'others': the most at once): Pss splits the pages they share with them, so these Pss "
              "figures read low, by tens of MiB (70 to 110 MiB with one other web process); measure "
              "again with no other web view running on the machine")
    else:
        print("no other process mapped WebKit's libraries during the measurements")

    print("target: sign-in and home at most 5 % of one core, Pss at most 400 MiB on sign-in and "
          "450 MiB on home; sign-in-gpu has "
          "no target (the cost of running animations drawn in software); the machine is shared: "
          "compare rows of the same run")


if __name__ == "__main__":
    main()
