#!/usr/bin/python3
"""Start-up benchmark of the launcher against a bare WebKitGTK window.

Both programs run side by side in one session, alternating, under a private
Xvfb: the time from just before the program is started to its page's
load-finished, and the memory of its whole process tree (UI, web and network
processes) one second after that: the sum of each process's peak resident
set (VmHWM) and of its proportional set size (Pss), read from /proc.

When frontend/dist exists, the bare window also loads that same front end
from a loopback HTTP server, for a comparison of the shell alone.

usage: run_startup_bench.py <build dir with VESKO_BUILD_BENCH=ON> [runs]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from functools import partial
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "shell", "e2e"))
from xsession import descendants, kill_tree, start_xvfb  # noqa: E402


def kib(path, key):
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def measure(command, env):
    home = tempfile.mkdtemp(prefix="vesko-bench-")
    run_env = dict(env, HOME=home, XDG_DATA_HOME=home + "/data", XDG_CACHE_HOME=home + "/cache",
                   XDG_CONFIG_HOME=home + "/config")
    start = time.monotonic_ns()
    program = command[0]
    proc = subprocess.Popen(command, env=run_env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True)
    try:
        line = proc.stdout.readline()
        if not line.startswith("load-finished "):
            raise RuntimeError(f"{program} did not load its page")
        startup_ms = (int(line.split()[1]) - start) / 1e6
        time.sleep(1.0)
        pids = [proc.pid] + descendants(proc.pid)
        hwm = sum(kib(f"/proc/{p}/status", "VmHWM") for p in pids) / 1024
        pss = sum(kib(f"/proc/{p}/smaps_rollup", "Pss") for p in pids) / 1024
        return startup_ms, hwm, pss, len(pids)
    finally:
        kill_tree(proc)
        shutil.rmtree(home, ignore_errors=True)


def main():
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    bare = os.path.join(build, "vesko_bare_window")
    programs = {"bare WebKitGTK window": [bare],
                "vesko-launcher": [os.path.join(build, "vesko_startup_probe")]}
    # The same front end from disk, when it has been built.
    dist = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "frontend", "dist",
                        "index.html")
    server = None
    if os.path.exists(dist):
        handler = partial(SimpleHTTPRequestHandler, directory=os.path.dirname(os.path.abspath(dist)))
        handler.log_message = lambda *args: None
        server = ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        programs["bare, same front end"] = [bare, f"http://127.0.0.1:{server.server_port}/index.html"]
    xvfb, display = start_xvfb(1920, 1080)
    env = dict(os.environ, DISPLAY=display, NO_AT_BRIDGE="1", GDK_BACKEND="x11",
               DBUS_SESSION_BUS_ADDRESS="disabled:")
    env.pop("WAYLAND_DISPLAY", None)
    try:
        results = {name: [] for name in programs}
        for name, program in programs.items():  # warm-up
            measure(program, env)
        for _ in range(runs):
            for name, program in programs.items():
                results[name].append(measure(program, env))
    finally:
        xvfb.terminate()
        xvfb.wait()
        if server is not None:
            server.shutdown()
    print(f"median of {runs} runs (after a warm-up), Xvfb, "
          f"WEBKIT_DISABLE_DMABUF_RENDERER={os.environ.get('WEBKIT_DISABLE_DMABUF_RENDERER', 'unset')}")
    print(f"{'program':24} {'load-finished':>14} {'sum VmHWM':>11} {'sum Pss':>9} {'procs':>6}")
    medians = {}
    for name, rows in results.items():
        m = [statistics.median(r[i] for r in rows) for i in range(4)]
        medians[name] = m
        print(f"{name:24} {m[0]:11.0f} ms {m[1]:7.0f} MiB {m[2]:5.0f} MiB {m[3]:6.0f}")
    ours = medians["vesko-launcher"]
    for name, m in medians.items():
        if name != "vesko-launcher":
            print(f"ratio launcher / {name}: start-up {ours[0] / m[0]:.2f}, "
                  f"VmHWM {ours[1] / m[1]:.2f}, Pss {ours[2] / m[2]:.2f}")


if __name__ == "__main__":
    main()
