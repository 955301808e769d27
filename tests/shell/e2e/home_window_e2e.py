#!/usr/bin/python3
"""The real window shows the home screen: the launcher against the loopback
fake site with a stored session (test build), under Xvfb with a window
manager, driven through WebKitWebDriver. Saves screenshots of the splash and
the home screen taken from the window itself, and checks what the page shows.

usage: home_window_e2e.py <vesko_fake_site_launcher> [results dir]
"""
import io
import os
import shutil
import subprocess
import sys
import tempfile
import time

from xsession import check, failures, descendants, kill_pids, placeholder_page, session_env, start_xvfb, wait_for

try:
    from PIL import Image
    from selenium import webdriver
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:  # reported as a skip in main()
    webdriver = None

def name_cut(driver):
    """Whether the pill's name draws in the window as it would with nothing
    clipped, and what was seen. The name's ink must reach below that of the
    same name without its underscore, or the check would see nothing."""
    box = driver.execute_script("""
        const e = document.querySelector('.profile-pill__name');
        const range = document.createRange();
        range.selectNodeContents(e);
        const boxes = [e.getBoundingClientRect(), ...range.getClientRects()];
        const top = Math.min(...boxes.map((b) => b.top)), left = Math.min(...boxes.map((b) => b.left));
        const right = Math.max(...boxes.map((b) => b.right)), bottom = Math.max(...boxes.map((b) => b.bottom));
        return [Math.floor(left) - 2, Math.floor(top) - 4, Math.ceil(right) + 2, Math.ceil(bottom) + 6];""")

    def drawn(text, overflow, color=""):
        driver.execute_script("""
            const e = document.querySelector('.profile-pill__name');
            e.firstChild.data = arguments[0];
            Object.assign(e.style, {overflow: arguments[1], color: arguments[2]});""", text, overflow, color)
        # Two frames later the window holds the change.
        driver.execute_async_script(
            "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));")
        png = driver.get_screenshot_as_png()
        return Image.open(io.BytesIO(png)).convert("RGB").crop(box)

    def ink_rows(picture, blank):
        width, height = picture.size
        a, b = picture.load(), blank.load()
        return [y for y in range(height)
                if any(sum(abs(p - q) for p, q in zip(a[x, y], b[x, y])) > 24 for x in range(width))]

    def cut_pixels(one, other):
        a, b = one.load(), other.load()
        width, height = one.size
        return sum(1 for y in range(height) for x in range(width)
                   if sum(abs(p - q) for p, q in zip(a[x, y], b[x, y])) > 24)

    name = "Steve_1"
    plain_rows = ink_rows(drawn("Steve 1", "visible"), drawn("Steve 1", "visible", "transparent"))
    whole = drawn(name, "visible")
    name_rows = ink_rows(whole, drawn(name, "visible", "transparent"))
    styled = drawn(name, "")  # the name as the page draws it, its style as it was
    seen = {"box": box, "plain ink to row": max(plain_rows, default=None),
            "name ink to row": max(name_rows, default=None), "cut pixels": cut_pixels(styled, whole)}
    below = bool(plain_rows) and bool(name_rows) and max(name_rows) > max(plain_rows)
    return below and seen["cut pixels"] == 0, seen


def main():
    app = os.path.abspath(sys.argv[1])
    results = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(app), "test-results"))
    if placeholder_page():
        return 1
    missing = [t for t in ("Xvfb", "openbox", "WebKitWebDriver") if shutil.which(t) is None]
    if webdriver is None:
        missing.append("python3-selenium and python3-pil")
    if missing:
        print("SKIP missing: " + ", ".join(missing))
        return 77
    os.makedirs(results, exist_ok=True)
    work = tempfile.mkdtemp(prefix="vesko-home-")
    xvfb, display = start_xvfb(1920, 1080)
    env = session_env(display, work)
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    saved_env = dict(os.environ)
    os.environ.clear()
    os.environ.update(env)
    driver = None
    try:
        options = webdriver.WebKitGTKOptions()
        options.binary_location = app
        options.add_argument("--signed-in")
        options.set_capability("browserName", "vesko-launcher")
        driver = webdriver.WebKitGTK(options=options)
        wait = WebDriverWait(driver, 60, poll_frequency=0.05)

        def shot(name):
            png = driver.get_screenshot_as_png()
            with open(os.path.join(results, name), "wb") as f:
                f.write(png)
            return Image.open(io.BytesIO(png)).convert("RGB")

        # The brand has risen in (its entrance finished), before it dissolves.
        wait.until(lambda d: d.execute_script(
            "const b = document.querySelector('.splash-brand');"
            "return !!b && b.getAnimations().every((a) => a.playState === 'finished');"))
        splash = shot("window-splash.png")
        check("the window is 1200x800", splash.size == (1200, 800), splash.size)
        check("the splash shows the brand",
              driver.execute_script("return document.querySelector('.splash-brand h1')?.textContent") == "VeskoNetwork")
        # The mark's glow follows the logo's shape: a drop shadow (drawn from
        # the image's alpha), no box shadow, and an image whose corners are
        # transparent, so nothing square can glow. (Pixel steps at the box's
        # corners could not tell a faint square glow from the logo's own glow
        # ramp on a loaded machine.)
        mark = driver.execute_script("""
            const m = document.querySelector('.splash-mark');
            const cs = getComputedStyle(m);
            const c = document.createElement('canvas');
            c.width = m.naturalWidth; c.height = m.naturalHeight;
            const g = c.getContext('2d');
            g.drawImage(m, 0, 0);
            const a = (x, y) => g.getImageData(x, y, 1, 1).data[3];
            const w = c.width - 1, h = c.height - 1;
            return {filter: cs.filter, boxShadow: cs.boxShadow, size: [c.width, c.height],
                    corners: [a(0, 0), a(w, 0), a(0, h), a(w, h)]};""")
        check("no square around the splash mark",
              mark["filter"].startswith("drop-shadow") and mark["boxShadow"] == "none"
              and mark["size"][0] > 0 and max(mark["corners"]) == 0, mark)

        wait.until(lambda d: d.execute_script(
            "return document.querySelector('h1')?.textContent === 'Vesko Fabric' && !document.querySelector('.splash-layer')"))
        # The entrance has played: the name, the news card and the status fully opaque.
        wait.until(lambda d: d.execute_script("""
            return [...document.querySelectorAll('h1, .news-card, [data-testid="status"]')].every((e) => {
              for (let n = e; n; n = n.parentElement) if (getComputedStyle(n).opacity !== '1') return false;
              return true;
            });"""))
        time.sleep(0.3)
        home = shot("window-home.png")
        page = driver.execute_script("""
            return {
              packs: document.querySelectorAll('.pack-rail__pack').length,
              selected: document.querySelector('.pack-rail__pack[aria-current="true"]')?.getAttribute('aria-label'),
              news: document.querySelector('.news-card')?.textContent,
              pill: document.querySelector('.profile-pill__name')?.textContent,
              status: document.querySelector('[data-testid="status"]')?.textContent,
              motion: document.documentElement.dataset.motion,
              rendering: window.__VESKO_RENDERING__,
              scroll: document.documentElement.scrollHeight - document.documentElement.clientHeight,
            };""")
        check("three packs on the rail, the first selected", (page["packs"], page["selected"]) == (3, "Vesko Fabric"), page)
        check("the pack's news", "Season 4 is live" in (page["news"] or ""), page)
        check("the signed-in account in the pill", page["pill"] == "Steve_1", page)
        check("status Ready", page["status"] == "Ready", page)
        check("animations at rest without a graphics processor, else running",
              page["motion"] == ("still" if page["rendering"] == "software" else "running"), page)
        check("nothing scrolls", page["scroll"] == 0, page)
        # The heading is drawn: bright pixels where the pack's name stands. On a
        # loaded machine a snapshot can come before the page's layers are
        # painted again, so a later one may be needed.
        def name_drawn(image):
            return max(image.crop((90, 440, 500, 520)).convert("L").getdata()) > 200

        check("the pack's name is drawn",
              name_drawn(home) or wait_for(lambda: name_drawn(shot("window-home.png")), 5, 0.5))
        check("the pill's name is drawn whole: its underscore is not cut off", *name_cut(driver))
        print(f"screenshots in {results}")
    except Exception as error:  # report, then clean up
        check("no unexpected error", False, repr(error))
    finally:
        if driver is not None:
            leftovers = descendants(driver.service.process.pid)
            try:
                driver.quit()
            except Exception:
                pass
            kill_pids(leftovers)
        os.environ.clear()
        os.environ.update(saved_env)
        for proc in (wm, xvfb):
            proc.terminate()
            proc.wait()
        shutil.rmtree(work, ignore_errors=True)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
