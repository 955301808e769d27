#!/usr/bin/python3
"""Start-up benchmark of the launcher against a bare WebKitGTK window.

The programs run one after another in rounds, the order turning each round,
under a private Xvfb with no window manager. For each run: the time from just
before the program is started to its window being mapped (the moment it
appears, seen by vesko_map_watch on the root window, which needs nothing from
the program) and, where the program reports it, to its page's load-finished;
then, for a program that reports load-finished, one second after it, the CPU
time of its whole process tree (UI, web and network processes) and its
memory: the sum of each process's peak resident set (VmHWM) and of its
proportional set size (Pss), read from /proc.

The launcher measured is the shipped vesko-launcher as built. It does not
report load-finished, so its CPU and memory would be read at a different
moment and are not shown; vesko_startup_probe (the same launcher printing the
moment its page has loaded) runs in the same rounds for those columns. The bare
window loads the launcher's own embedded front end through the same app://
scheme handler and paints it the way the launcher does (--painting-as-launcher:
with the CPU when there is no graphics processor; "bare, same front end"), and
once a small static page ("bare, static page", WebKit's default painting).

Target: the shipped launcher's mapped time at most 1.05 of the bare window
with the same front end, in the same round (min / median / max of the
per-round ratio).

usage: run_startup_bench.py <build dir with VESKO_BUILD_BENCH=ON> [rounds] [other launcher]
With another build's vesko-launcher given, that launcher runs in the same
rounds too ("other launcher"), for a before/after comparison.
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


def measure(build, command, env, reports_load):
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
        proc = subprocess.Popen(command, env=run_env,
                                stdout=subprocess.PIPE if reports_load else subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, text=True)
        mapped = stamp(watch.stdout, "mapped", "vesko_map_watch")
        loaded = stamp(proc.stdout, "load-finished", command[0]) if reports_load else None
        if not reports_load:
            return (mapped - start) / 1e6, None, None, None, None, None
        time.sleep(max(0.0, 1.0 - (time.monotonic_ns() - loaded) / 1e9))
        pids = [proc.pid] + descendants(proc.pid)
        cpu = sum(cpu_ms(p) for p in pids)
        hwm = sum(kib(f"/proc/{p}/status", "VmHWM") for p in pids) / 1024
        pss = sum(kib(f"/proc/{p}/smaps_rollup", "Pss") for p in pids) / 1024
        return (mapped - start) / 1e6, (loaded - start) / 1e6, cpu, hwm, pss, len(pids)
    finally:
        if proc is not None:
            kill_tree(proc)
        watch.kill()
        watch.wait()
        shutil.rmtree(home, ignore_errors=True)


def spread(values):
    return min(values), statistics.median(values), max(values)


def main():
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    bare = os.path.join(build, "vesko_bare_window")
    # name: (command, whether it prints load-finished)
    programs = {"vesko-launcher": ([os.path.join(build, "vesko-launcher")], False),
                "launcher probe": ([os.path.join(build, "vesko_startup_probe")], True),
                "bare, same front end": ([bare, "--painting-as-launcher"], True),
                "bare, static page": ([bare, "--static"], True)}
    if len(sys.argv) > 3:
        programs["other launcher"] = ([os.path.abspath(sys.argv[3])], False)
    for command, _ in programs.values():
        if not os.access(command[0], os.X_OK):
            sys.exit(f"missing {command[0]} (build with VESKO_BUILD_BENCH=ON)")
    xvfb, display = start_xvfb(1920, 1080)
    env = dict(os.environ, DISPLAY=display, NO_AT_BRIDGE="1", GDK_BACKEND="x11",
               DBUS_SESSION_BUS_ADDRESS="disabled:")
    env.pop("WAYLAND_DISPLAY", None)
    names = list(programs)
    try:
        results = {name: [] for name in names}
        for name in names:  # warm-up
            measure(build, programs[name][0], env, programs[name][1])
        for r in range(rounds):
            order = names[r % len(names):] + names[:r % len(names)]
            for name in order:
                results[name].append(measure(build, programs[name][0], env, programs[name][1]))
    finally:
        xvfb.terminate()
        xvfb.wait()
    print(f"{rounds} rounds (after a warm-up), order turning each round, Xvfb, "
          f"WEBKIT_DISABLE_DMABUF_RENDERER={os.environ.get('WEBKIT_DISABLE_DMABUF_RENDERER', 'unset')}")
    print("min / median / max of each column; CPU and memory one second after load-finished")
    print(f"{'program':22}" + "".join(f"{c:>22}" for c in COLUMNS))
    for name, rows in results.items():
        cells = []
        for i in range(len(COLUMNS)):
            column = [r[i] for r in rows if r[i] is not None]
            cells.append("%.0f/%.0f/%.0f" % spread(column) if column else "-")
        print(f"{name:22}" + "".join(f"{c:>22}" for c in cells))

    def ratios(ours, reference, column):
        return [a[column] / b[column] for a, b in zip(results[ours], results[reference])]

    for ours, reference, column, what in (
            ("vesko-launcher", "bare, same front end", 0, "mapped"),
            ("vesko-launcher", "bare, static page", 0, "mapped"),
            ("launcher probe", "bare, same front end", 1, "load-finished"),
            ("launcher probe", "bare, same front end", 2, "CPU"),
            ("launcher probe", "bare, same front end", 4, "Pss"),
            ("vesko-launcher", "launcher probe", 0, "mapped"),
            ("vesko-launcher", "other launcher", 0, "mapped")):
        if ours in results and reference in results:
            print(f"{ours} / {reference}: per-round {what} ratio min / median / max "
                  "%.2f / %.2f / %.2f" % spread(ratios(ours, reference, column)))
    met = statistics.median(ratios("vesko-launcher", "bare, same front end", 0)) <= 1.05
    print("target: vesko-launcher's mapped time at most 1.05 of the bare window with the same front "
          f"end (median of the per-round ratio): {'met' if met else 'NOT met'}; the machine is "
          "shared: compare programs of the same round")


if __name__ == "__main__":
    main()
