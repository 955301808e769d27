"""A private X display, a window session driven through WebDriver and
process-tree helpers, shared by the window end-to-end tests and the start-up
benchmark."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time


def start_xvfb(width, height):
    """Starts Xvfb on a free display number; returns (process, ":N")."""
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
         "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    deadline = time.time() + 20
    with os.fdopen(read_fd, "rb") as pipe:
        while time.time() < deadline and not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        proc.kill()
        raise RuntimeError("Xvfb did not start")
    return proc, ":" + number.decode().strip()


def session_env(display, home):
    """The environment of a program run on `display` with `home` as its only
    home: every per-user folder under it, no accessibility bus, no session bus,
    X11 only."""
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_RUNTIME_DIR=home, NO_AT_BRIDGE="1", GDK_BACKEND="x11",
               DBUS_SESSION_BUS_ADDRESS="disabled:")
    env.pop("WAYLAND_DISPLAY", None)
    return env


def descendants(pid):
    """Every process below `pid`, read from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    out, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            out.append(child)
            todo.append(child)
    return out


def kill_pids(pids):
    """Kills each process of `pids` that still runs."""
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def thread_cpu_seconds(pid, tid):
    """User plus system time of one thread, in seconds (0 when it is gone)."""
    try:
        with open(f"/proc/{pid}/task/{tid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return 0.0


def web_process(pid):
    """The web process below `pid`, or None."""
    for child in descendants(pid):
        try:
            with open(f"/proc/{child}/comm") as f:
                if f.read().startswith("WebKitWebProces"):
                    return child
        except OSError:
            pass
    return None


def kill_tree(proc):
    """Kills `proc` and every process below it, and reaps `proc`."""
    kill_pids(reversed(descendants(proc.pid)))
    proc.kill()
    proc.wait()


failures = []


def check(name, condition, detail=""):
    """Prints one check's outcome; a failed one is counted in `failures`."""
    print(("ok   " if condition else "FAIL ") + name + (f" ({detail})" if detail and not condition else ""),
          flush=True)
    if not condition:
        failures.append(name)


def placeholder_page():
    """True, after printing why, when the build embeds the placeholder page
    instead of the front end (CMake then sets VESKO_PLACEHOLDER_PAGE to its
    note): a test that looks at the front end's page fails at once."""
    note = os.environ.get("VESKO_PLACEHOLDER_PAGE")
    if note:
        print("FAIL this test looks at the front end's page. " + note, flush=True)
    return bool(note)


def missing_tools(tools, webdriver):
    """The tools (and python3-selenium, when `webdriver` is None) not installed;
    prints the skip line when any is missing."""
    missing = [t for t in tools if shutil.which(t) is None]
    if webdriver is None:
        missing.append("python3-selenium")
    if missing:
        print("SKIP missing: " + ", ".join(missing))
    return missing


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
    """(x, y, width, height, map state) of an X window."""
    out = run(["xwininfo", "-id", win], env)
    get = lambda key: int(re.search(key + r":\s+(-?\d+)", out).group(1))
    state = re.search(r"Map State:\s+(\w+)", out).group(1)
    return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height"), state


def start_window_manager(env):
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    return wm


def start_driver(webdriver, app, work, env, args=()):
    """WebKitWebDriver driving `app` (with `args`), started through a wrapper
    that writes its exit code to the returned file once it ends; waits for the
    page."""
    from selenium.webdriver.support.ui import WebDriverWait
    exit_file = os.path.join(work, "exit-code")
    wrapper = os.path.join(work, "launch.sh")
    with open(wrapper, "w") as f:
        f.write(f'#!/bin/sh\n"{app}" "$@"\necho $? > "{exit_file}"\n')
    os.chmod(wrapper, 0o755)
    os.environ.clear()
    os.environ.update(env)
    options = webdriver.WebKitGTKOptions()
    options.binary_location = wrapper
    for arg in args:
        options.add_argument(arg)
    options.set_capability("browserName", "vesko-launcher")
    driver = webdriver.WebKitGTK(options=options)
    driver.set_script_timeout(15)
    WebDriverWait(driver, 15).until(
        lambda d: d.execute_script("return document.readyState === 'complete' && !!window.__VESKO__"))
    return driver, exit_file


def stop_session(driver, exit_file, procs):
    """Ends the driver (and the app, if still running) and then `procs`, last first."""
    if driver is not None:
        leftovers = descendants(driver.service.process.pid)
        try:
            if not os.path.exists(exit_file):
                driver.quit()
            else:
                driver.service.stop()
        except Exception:
            pass
        kill_pids(leftovers)
    for proc in reversed(procs):
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()


def sample_window(command, box, measure, done, limit):
    """Runs `command` on a private 1920x1080 Xvfb with a window manager and
    grabs the screen's `box` from its start: (seconds since start,
    *measure(image, pid)) for each grab, `pid` the command's process, until
    done(samples) or `limit` seconds. Needs PIL."""
    from PIL import ImageGrab
    work = tempfile.mkdtemp(prefix="vesko-sample-")
    xvfb, display = start_xvfb(1920, 1080)
    env = session_env(display, work)
    wm = start_window_manager(env)
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    samples = []
    try:
        start = time.monotonic()
        while time.monotonic() - start < limit and not (samples and done(samples)):
            image = ImageGrab.grab(bbox=box, xdisplay=display)
            samples.append((time.monotonic() - start,) + tuple(measure(image, proc.pid)))
    finally:
        kill_tree(proc)
        for other in (wm, xvfb):
            other.terminate()
            other.wait()
        shutil.rmtree(work, ignore_errors=True)
    return samples


# Where the launcher's centred 1200x800 window lies on sample_window's screen.
SAMPLED_WINDOW_BOX = ((1920 - 1200) // 2, (1080 - 800) // 2, (1920 + 1200) // 2, (1080 + 800) // 2)


def missing_sampling_tools():
    """What sample_window needs and is not installed; prints the skip line when
    anything is missing."""
    missing = [t for t in ("Xvfb", "openbox") if shutil.which(t) is None]
    try:
        from PIL import ImageGrab  # noqa: F401
    except ImportError:
        missing.append("python3-pil")
    if missing:
        print("SKIP missing: " + ", ".join(missing))
    return missing
