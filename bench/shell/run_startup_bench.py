#!/usr/bin/python3
"""Start-up benchmark of the launcher against a bare WebKitGTK window.

The programs run one after another in rounds, the order turning each round,
under a private Xvfb with no window manager. For each run: the time from just
before the program is started to its window being mapped (the moment it
appears, seen by vesko_map_watch on the root window) and to its page's
load-finished; the CPU time of its whole process tree (UI, web and network
processes) at load-finished; and the memory of that tree one second later:
the sum of each process's peak resident set (VmHWM) and of its proportional
set size (Pss), read from /proc.

The bare window loads the launcher's own embedded front end through the same
app:// scheme handler ("bare, same front end"), and once a small static page
("bare, static page").

usage: run_startup_bench.py <build dir with VESKO_BUILD_BENCH=ON> [rounds] [other probe]
With another build's vesko_startup_probe given, that launcher runs in the
same rounds too ("other launcher"), for a before/after comparison.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "shell", "e2e"))
from xsession import descendants, kill_tree, start_xvfb  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")
COLUMNS = ("mapped ms", "load ms", "CPU ms", "VmHWM MiB", "Pss MiB", "procs")


def kib(path, key):
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def cpu_ms(pid):
    """User and system time of one process so far, in milliseconds."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) * 1000 / TICK
    except (OSError, IndexError, ValueError):
        return 0


def stamp(stream, word, program):
    line = stream.readline()
    if not line.startswith(word + " "):
        raise RuntimeError(f"{program}: expected {word!r}, got {line!r}")
    return int(line.split()[1])


def measure(build, command, env):
    home = tempfile.mkdtemp(prefix="vesko-bench-")
    run_env = dict(env, HOME=home, XDG_DATA_HOME=home + "/data", XDG_CACHE_HOME=home + "/cache",
                   XDG_CONFIG_HOME=home + "/config")
    watch = subprocess.Popen([os.path.join(build, "vesko_map_watch")], env=env,
                             stdout=subprocess.PIPE, text=True)
    proc = None
    try:
        if watch.stdout.readline().strip() != "ready":
            raise RuntimeError("vesko_map_watch did not start")
        start = time.monotonic_ns()
        proc = subprocess.Popen(command, env=run_env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
        loaded = stamp(proc.stdout, "load-finished", command[0])
        pids = [proc.pid] + descendants(proc.pid)
        cpu = sum(cpu_ms(p) for p in pids)
        mapped = stamp(watch.stdout, "mapped", "vesko_map_watch")
        time.sleep(1.0)
        pids = [proc.pid] + descendants(proc.pid)
        hwm = sum(kib(f"/proc/{p}/status", "VmHWM") for p in pids) / 1024
        pss = sum(kib(f"/proc/{p}/smaps_rollup", "Pss") for p in pids) / 1024
        return (mapped - start) / 1e6, (loaded - start) / 1e6, cpu, hwm, pss, len(pids)
    finally:
        if proc is not None:
            kill_tree(proc)
        watch.kill()
        watch.wait()
        shutil.rmtree(home, ignore_errors=True)


def main():
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    bare = os.path.join(build, "vesko_bare_window")
    programs = {"vesko-launcher": [os.path.join(build, "vesko_startup_probe")],
                "bare, same front end": [bare],
                "bare, static page": [bare, "--static"]}
    if len(sys.argv) > 3:
        programs["other launcher"] = [os.path.abspath(sys.argv[3])]
    xvfb, display = start_xvfb(1920, 1080)
    env = dict(os.environ, DISPLAY=display, NO_AT_BRIDGE="1", GDK_BACKEND="x11",
               DBUS_SESSION_BUS_ADDRESS="disabled:")
    env.pop("WAYLAND_DISPLAY", None)
    names = list(programs)
    try:
        results = {name: [] for name in names}
        for name in names:  # warm-up
            measure(build, programs[name], env)
        for r in range(rounds):
            order = names[r % len(names):] + names[:r % len(names)]
            for name in order:
                results[name].append(measure(build, programs[name], env))
    finally:
        xvfb.terminate()
        xvfb.wait()
    print(f"{rounds} rounds (after a warm-up), order turning each round, Xvfb, "
          f"WEBKIT_DISABLE_DMABUF_RENDERER={os.environ.get('WEBKIT_DISABLE_DMABUF_RENDERER', 'unset')}")
    print("min / median / max of each column")
    print(f"{'program':22}" + "".join(f"{c:>22}" for c in COLUMNS))
    medians = {}
    for name, rows in results.items():
        cells = []
        for i in range(len(COLUMNS)):
            column = [r[i] for r in rows]
            cells.append(f"{min(column):.0f}/{statistics.median(column):.0f}/{max(column):.0f}")
        medians[name] = [statistics.median(r[i] for r in rows) for i in range(len(COLUMNS))]
        print(f"{name:22}" + "".join(f"{c:>22}" for c in cells))
    ours = medians["vesko-launcher"]
    for name, m in medians.items():
        if name != "vesko-launcher":
            print(f"ratio of medians, launcher / {name}: mapped {ours[0] / m[0]:.2f}, "
                  f"load-finished {ours[1] / m[1]:.2f}, CPU {ours[2] / m[2]:.2f}, "
                  f"VmHWM {ours[3] / m[3]:.2f}, Pss {ours[4] / m[4]:.2f}")
    # On a busy machine the fastest run is the one least disturbed.
    fastest = {name: [min(r[i] for r in rows) for i in range(2)] for name, rows in results.items()}
    for name, m in fastest.items():
        if name != "vesko-launcher":
            print(f"ratio of minimums, launcher / {name}: mapped "
                  f"{fastest['vesko-launcher'][0] / m[0]:.2f}, load-finished "
                  f"{fastest['vesko-launcher'][1] / m[1]:.2f}")
    print("target: mapped ratio against the same front end <= 1.05")


if __name__ == "__main__":
    main()
