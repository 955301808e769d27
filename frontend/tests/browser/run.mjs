// Real-browser test of the built page: checks the size of the production
// build in dist/, builds the same page with the shell module replaced by a
// scripted fake, serves it on a loopback port, and drives Debian's chromium
// through sign-in and Play. Screenshots go to test-results/.

import { createServer } from "node:http";
import { mkdir, mkdtemp, readdir, readFile, rm, stat } from "node:fs/promises";
import { tmpdir } from "node:os";
import { dirname, extname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { chromium } from "playwright-core";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const results = join(root, "test-results");
const SCRIPT_LIMIT = 258862;
const STYLE_LIMIT = 15217;
const CHROMIUM = process.env.CHROMIUM_PATH || "/usr/bin/chromium";

let passed = 0;
let failed = 0;
async function check(name, body) {
  try {
    await body();
    passed += 1;
    console.log(`  ok   ${name}`);
  } catch (error) {
    failed += 1;
    console.log(`  FAIL ${name}\n       ${String(error?.stack ?? error).split("\n").join("\n       ")}`);
  }
}
function expectTrue(condition, what) {
  if (!condition) throw new Error(what);
}
// The classes of the element at a point and of its ancestors, joined.
const hitAt = (page, x, y) =>
  page.evaluate(([px, py]) => {
    const names = [];
    for (let e = document.elementFromPoint(px, py); e; e = e.parentElement) names.push(e.getAttribute("class") ?? e.tagName.toLowerCase());
    return names.join(" < ");
  }, [x, y]);
function expectEqual(actual, expected, what) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) throw new Error(`${what}: expected ${e}, got ${a}`);
}

// Walks the page with Tab from its start until the first control comes round
// again: each focused control's name, its outline and whether it matches
// :focus-visible.
async function tabWalk(page, limit = 40) {
  await page.evaluate(() => document.activeElement?.blur());
  const seen = [];
  for (let i = 0; i < limit; i++) {
    await page.keyboard.press("Tab");
    const entry = await page.evaluate(() => {
      const e = document.activeElement;
      if (!e || e === document.body) return null;
      const s = getComputedStyle(e);
      const name = e.getAttribute("aria-label") || e.getAttribute("placeholder") || e.textContent.trim().slice(0, 20) || e.type;
      // The ring as it stands once the control's own transitions have run.
      e.getAnimations().forEach((a) => a.finish());
      return { name, ring: `${s.outlineStyle} ${s.outlineWidth} ${s.outlineColor}`, visible: e.matches(":focus-visible") };
    });
    if (entry === null) continue;
    if (seen.length > 0 && entry.name === seen[0].name) break;
    seen.push(entry);
  }
  return seen;
}
const FOCUS_RING = "solid 2px rgb(155, 135, 255)";
function expectFocusRings(walk, names) {
  expectEqual(walk.map((e) => e.name), names, "controls in Tab order");
  const bare = walk.filter((e) => e.ring !== FOCUS_RING || !e.visible);
  expectEqual(bare, [], "controls without a visible focus ring");
}
// The focused control's name, after "panel: " when it lies in the settings panel.
const focusedPlace = (page) =>
  page.evaluate(() => {
    const e = document.activeElement;
    return `${e.closest(".settings-panel") ? "panel: " : ""}${e.getAttribute("aria-label") || e.textContent.trim().slice(0, 20)}`;
  });
const focusedName = (page) =>
  page.evaluate(() => document.activeElement?.getAttribute("aria-label") || document.activeElement?.textContent.trim());
// The buttons that the page's accessibility tree offers assistive technology, by name.
async function accessibleButtons(page) {
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send("Accessibility.getFullAXTree");
  await cdp.detach();
  return nodes.filter((n) => !n.ignored && n.role?.value === "button").map((n) => n.name?.value);
}
const MENU_ITEMS = ["Upload Skin", "Log out", "Privileges Shop"];
const menuItemsAnnounced = async (page) => (await accessibleButtons(page)).filter((name) => MENU_ITEMS.includes(name));
// The computed look of an element while its animations (or transitions) stand still at `at` ms.
const lookAt = (page, selector, at) =>
  page.evaluate(
    ([sel, ms]) => {
      const e = document.querySelector(sel);
      const running = e.getAnimations();
      for (const a of running) {
        a.pause();
        a.currentTime = ms;
      }
      const s = getComputedStyle(e);
      return { count: running.length, opacity: Number(s.opacity), transform: s.transform };
    },
    [selector, at],
  );
// Whether the text of an element is cut with an ellipsis, and its box.
const cutText = (page, selector) =>
  page.evaluate((sel) => {
    const e = document.querySelector(sel);
    const r = e.getBoundingClientRect();
    return { ellipsis: getComputedStyle(e).textOverflow === "ellipsis" && e.scrollWidth > e.clientWidth, left: r.left, right: r.right, width: r.width };
  }, selector);

// Every element whose text is cut with an ellipsis or clamped to lines gets a
// number in data-cut-line; the list gives their texts in page order.
const markCutLines = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll("body *")]
      .filter((e) => {
        const s = getComputedStyle(e);
        return s.textOverflow === "ellipsis" || s.webkitLineClamp !== "none";
      })
      .map((e, i) => {
        e.dataset.cutLine = String(i);
        return e.textContent;
      }),
  );
// How much of a text the element's clip hides. With `text` in its place,
// the element is drawn as styled and again with nothing clipped; the two
// pictures must be the same. A text without descenders ("Steve 1") sets the
// baseline: `text` must have ink below it. Ink is what differs from the
// same text drawn in a transparent colour (the same layout, no glyphs).
async function clippedInk(page, index, text) {
  const sel = `[data-cut-line="${index}"]`;
  const set = (look) =>
    page.evaluate(
      ([s, { data, overflow, color }]) => {
        const e = document.querySelector(s);
        e.firstChild.data = data;
        Object.assign(e.style, { overflow, color });
        // The element's box and its text's boxes.
        const range = document.createRange();
        range.selectNodeContents(e);
        const boxes = [e.getBoundingClientRect(), ...range.getClientRects()];
        const top = Math.min(...boxes.map((b) => b.top));
        const left = Math.min(...boxes.map((b) => b.left));
        const width = Math.max(...boxes.map((b) => b.right)) - left;
        const height = Math.max(...boxes.map((b) => b.bottom)) - top;
        return { x: Math.floor(left) - 2, y: Math.floor(top) - 4, width: Math.ceil(width) + 4, height: Math.ceil(height) + 8 };
      },
      [sel, look],
    );
  const original = await page.evaluate((s) => {
    const e = document.querySelector(s);
    return { data: e.firstChild.data, overflow: e.style.overflow, color: e.style.color };
  }, sel);
  const styled = original.overflow;
  const clip = await set({ ...original, data: text, overflow: "visible" });
  const shot = async (data, overflow, color = original.color) => {
    await set({ data, overflow, color });
    return (await page.screenshot({ clip })).toString("base64");
  };
  const pictures = [
    await shot("Steve 1", styled, "transparent"),
    await shot("Steve 1", styled),
    await shot(text, "visible", "transparent"),
    await shot(text, "visible"),
    await shot(text, styled),
  ];
  await set(original);
  return page.evaluate(async (pngs) => {
    const [plainBlank, plain, blank, whole, drawn] = await Promise.all(
      pngs.map(async (png) => {
        const image = new Image();
        image.src = `data:image/png;base64,${png}`;
        await image.decode();
        const c = document.createElement("canvas");
        c.width = image.naturalWidth;
        c.height = image.naturalHeight;
        const g = c.getContext("2d");
        g.drawImage(image, 0, 0);
        return g.getImageData(0, 0, c.width, c.height);
      }),
    );
    const { width, height } = blank;
    const differs = (a, b, i) => Math.abs(a.data[i] - b.data[i]) + Math.abs(a.data[i + 1] - b.data[i + 1]) + Math.abs(a.data[i + 2] - b.data[i + 2]) > 24;
    const inkRows = (picture, background) => {
      const rows = [];
      for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
          if (differs(picture, background, (y * width + x) * 4)) {
            rows.push(y);
            break;
          }
        }
      }
      return rows;
    };
    const baseline = Math.max(...inkRows(plain, plainBlank));
    let cut = 0;
    for (let i = 0; i < width * height * 4; i += 4) if (differs(drawn, whole, i)) cut += 1;
    return { baseline, rowsBelowBaseline: inkRows(whole, blank).filter((y) => y > baseline).length, cutPixels: cut };
  }, pictures);
}

async function assetSizes(dir) {
  const files = await readdir(join(dir, "assets"));
  const sizes = { js: 0, css: 0 };
  for (const file of files) {
    const kind = extname(file).slice(1);
    if (kind in sizes) sizes[kind] += (await stat(join(dir, "assets", file))).size;
  }
  return sizes;
}

async function buildWithFakeShell(outDir) {
  const realShell = join(root, "src/shell/index.ts");
  const fakeShell = join(root, "tests/browser/fakeShell.ts");
  await build({
    root,
    configFile: join(root, "vite.config.ts"),
    logLevel: "warn",
    build: { outDir, emptyOutDir: true },
    plugins: [
      {
        name: "fake-shell",
        enforce: "pre",
        async resolveId(source, importer, options) {
          const found = await this.resolve(source, importer, { ...options, skipSelf: true });
          return found && found.id === realShell ? fakeShell : null;
        },
      },
    ],
  });
}

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".png": "image/png", ".jpg": "image/jpeg", ".svg": "image/svg+xml" };

function serve(dir) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const file = resolve(dir, "." + (path === "/" ? "/index.html" : path));
    if (!file.startsWith(dir)) return response.writeHead(403).end();
    try {
      const body = await readFile(file);
      response.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" }).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok(server)));
}

async function main() {
  await mkdir(results, { recursive: true });

  await check("the built script and style sheet stay within their sizes", async () => {
    const sizes = await assetSizes(join(root, "dist"));
    console.log(`       script ${sizes.js} bytes (limit ${SCRIPT_LIMIT}), style sheet ${sizes.css} bytes (limit ${STYLE_LIMIT})`);
    if (!(sizes.js > 0 && sizes.js < SCRIPT_LIMIT)) throw new Error(`script is ${sizes.js} bytes`);
    if (!(sizes.css > 0 && sizes.css < STYLE_LIMIT)) throw new Error(`style sheet is ${sizes.css} bytes`);
  });

  const work = await mkdtemp(join(tmpdir(), "vesko-browser-"));
  const site = join(work, "site");
  await buildWithFakeShell(site);
  const server = await serve(site);
  const address = `http://127.0.0.1:${server.address().port}/`;
  const context = await chromium.launchPersistentContext(join(work, "profile"), {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1200, height: 800 },
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  try {
    const page = context.pages()[0] ?? (await context.newPage());
    page.setDefaultTimeout(10000);
    const pageErrors = [];
    page.on("pageerror", (error) => pageErrors.push(String(error)));
    await page.addInitScript(() => {
      window.__statuses = [];
      new MutationObserver(() => {
        const text = document.querySelector('[data-testid="status"]')?.textContent;
        if (text != null && window.__statuses[window.__statuses.length - 1] !== text) window.__statuses.push(text);
      }).observe(document, { subtree: true, childList: true, characterData: true });
    });
    await page.goto(`${address}?holdStart`);

    await check("the splash: drawn over everything but the window buttons, strips in place, motion at rest", async () => {
      await page.locator(".splash-brand h1").waitFor();
      const overStrip = await hitAt(page, 200, 19);
      expectTrue(overStrip.includes("splash-layer"), `the splash lies over the left strip: ${overStrip}`);
      expectTrue((await hitAt(page, 600, 400)).includes("splash-layer"), "the splash takes the pointer");
      expectTrue((await hitAt(page, 1165, 22)).includes("screen-buttons"), "the window buttons lie over the splash");
      const strips = await page.$$eval(".drag-region", (els) => els.map((e) => {
        const r = e.getBoundingClientRect();
        return [r.x, r.y, r.width, r.height];
      }));
      expectEqual(strips, [[70, 0, 400, 38], [730, 0, 374, 38]], "drag strips");
      const levels = await page.evaluate(() =>
        [".app-mica", ".drag-region", ".splash-layer", ".screen-buttons"].map((c) => getComputedStyle(document.querySelector(c)).zIndex),
      );
      expectEqual(levels, ["0", "15", "60", "9999"], "stack levels");
      expectEqual(await page.evaluate(() => document.documentElement.dataset.motion), "still", "motion without a graphics processor");
      const mica = await page.evaluate(() => getComputedStyle(document.querySelector(".app-mica__blob")).animationName);
      expectEqual(mica, "none", "blobs at rest");
      await page.waitForTimeout(600); // the brand has risen in
      await page.screenshot({ path: join(results, "splash.png") });
      expectEqual(await page.evaluate(() => window.__fakeShell.release("start")), true, "start was waiting");
      await page.locator(".splash-exit").waitFor({ state: "attached" });
      expectTrue((await hitAt(page, 200, 19)).startsWith("drag-region"), "once leaving, the splash lets presses through");
    });

    await check("the sign-in card: every control shows the keyboard focus", async () => {
      await page.locator(".auth-container").waitFor();
      expectFocusRings(await tabWalk(page), ["Minimize", "Close", "Ник или почта", "Password", "Войти в лаунчер", "Нет аккаунта? Зареги"]);
    });

    await check("signs in", async () => {
      await page.locator(".auth-container").waitFor();
      await page.waitForTimeout(200);
      await page.screenshot({ path: join(results, "sign-in.png") });
      await page.getByPlaceholder("Ник или почта").fill("Steve");
      await page.getByPlaceholder("Password").fill("wrong");
      await page.getByRole("button", { name: "Войти в лаунчер" }).click();
      await page.getByText("Invalid login or password.").waitFor();
      await page.getByPlaceholder("Password").fill("correct horse");
      await page.getByPlaceholder("Password").press("Enter");
      await page.getByRole("heading", { level: 1, name: "Vesko Fabric" }).waitFor();
      await page.getByText("Season 4 is live").waitFor();
      await page.waitForTimeout(1700); // the entrance has played
      await page.screenshot({ path: join(results, "home.png") });
    });

    await check("home: the strips lie over the home layer, the pill between them, the bar at the selected pack", async () => {
      expectTrue((await hitAt(page, 200, 19)).startsWith("drag-region"), "left strip above the home layer");
      expectTrue((await hitAt(page, 900, 19)).startsWith("drag-region"), "right strip above the home layer");
      expectTrue((await hitAt(page, 600, 22)).includes("profile-pill"), "the pill between the strips");
      expectTrue((await hitAt(page, 34, 400)).includes("pack-rail"), "the rail at the left edge");
      const [bar, button] = await page.evaluate(() => {
        const rail = document.querySelector(".pack-rail").getBoundingClientRect();
        const b = document.querySelector(".pack-rail__bar").getBoundingClientRect();
        const s = document.querySelector('.pack-rail__pack[aria-current="true"]').getBoundingClientRect();
        return [[b.left - rail.left, b.top - rail.top, b.width, b.height], [s.top - rail.top, s.height]];
      });
      expectEqual(bar, [0, button[0], 3, button[1]], "selection bar beside the selected button");
      const rest = await page.evaluate(() => {
        const style = (sel) => getComputedStyle(document.querySelector(sel));
        return [style(".home-wallpaper").transitionDuration, style(".home-wallpaper").filter, style(".ambient-light").animationName];
      });
      expectEqual(rest, ["0s", "none", "none"], "home wallpaper and ambient light at rest, without filter layers");
    });

    await check("the home wallpaper looks like the sign-in wallpaper through the home screen's filter", async () => {
      // The shipped home copy against the browser's own filter drawn over the
      // plain copy: the same pixels (up to JPEG noise), as bright, as grey and
      // as soft, and clearly unlike the plain copy with any one step left out.
      const m = await page.evaluate(async () => {
        const url = (name) => getComputedStyle(document.documentElement).getPropertyValue(name).trim().slice(5, -2);
        const image = async (src) => {
          const i = new Image();
          i.src = src;
          await i.decode();
          return i;
        };
        const [plain, home] = await Promise.all([image(url("--wallpaper")), image(url("--home-wallpaper"))]);
        const { naturalWidth: w, naturalHeight: h } = plain;
        const pixels = (img, filter) => {
          const c = document.createElement("canvas");
          c.width = w;
          c.height = h;
          const g = c.getContext("2d", { willReadFrequently: true });
          g.filter = filter;
          g.drawImage(img, 0, 0);
          return g.getImageData(0, 0, w, h).data;
        };
        const FILTER = ["brightness(1.35)", "saturate(0.85)", "blur(1px)"];
        const variants = {
          filtered: pixels(plain, FILTER.join(" ")),
          noBrightness: pixels(plain, FILTER.filter((f) => !f.startsWith("brightness")).join(" ")),
          noSaturation: pixels(plain, FILTER.filter((f) => !f.startsWith("saturate")).join(" ")),
          noBlur: pixels(plain, FILTER.filter((f) => !f.startsWith("blur")).join(" ")),
        };
        const shipped = pixels(home, "none");
        // Mean absolute difference away from the edges (where a blur meets
        // the image's border), and the mean step between neighbours (how soft).
        const diff = (a, b) => {
          let sum = 0, n = 0;
          for (let y = 8; y < h - 8; y += 2) for (let x = 8; x < w - 8; x += 2) for (let c = 0; c < 3; c++, n++) sum += Math.abs(a[(y * w + x) * 4 + c] - b[(y * w + x) * 4 + c]);
          return sum / n;
        };
        const roughness = (a) => {
          let sum = 0, n = 0;
          for (let y = 8; y < h - 8; y += 2) for (let x = 8; x < w - 8; x += 2, n++) sum += Math.abs(a[(y * w + x) * 4 + 1] - a[(y * w + x + 1) * 4 + 1]);
          return sum / n;
        };
        return {
          size: [w, h, home.naturalWidth, home.naturalHeight],
          diff: Object.fromEntries(Object.entries(variants).map(([k, v]) => [k, diff(shipped, v)])),
          roughness: { shipped: roughness(shipped), filtered: roughness(variants.filtered), noBlur: roughness(variants.noBlur) },
        };
      });
      console.log(`       ${JSON.stringify(m)}`);
      expectEqual(m.size, [1422, 800, 1422, 800], "copies at the window's cover size");
      const { filtered, noBrightness, noSaturation } = m.diff;
      expectTrue(filtered < 1.5, `the home copy is the filtered plain copy: ${filtered}`);
      for (const [step, other] of [["brightness", noBrightness], ["saturation", noSaturation]]) {
        expectTrue(other > 2 * filtered, `without the ${step} step it would differ: ${other} vs ${filtered}`);
      }
      // The 1 px blur hardly moves the mean, but halves the steps between neighbours.
      const { shipped, filtered: soft, noBlur: sharp } = m.roughness;
      expectTrue(Math.abs(shipped - soft) < 0.25 * soft && sharp > 1.5 * soft, `as soft as the filter makes it: ${shipped} vs ${soft} (unblurred ${sharp})`);
    });

    await check("Play shows every status and the download progress", async () => {
      await page.getByRole("button", { name: "Play" }).click();
      const label = page.getByTestId("progress-label");
      await label.waitFor();
      expectEqual(await label.textContent(), "5.0 / 10.0 MB", "progress label");
      await page.screenshot({ path: join(results, "home-downloading.png") });
      expectEqual(await page.evaluate(() => window.__fakeShell.release("download_modpack")), true, "download was waiting");
      await page.getByText("Minecraft is running").waitFor();
      await page.getByRole("button", { name: "Running" }).waitFor();
      await page.screenshot({ path: join(results, "home-running.png") });
      expectEqual(
        await page.evaluate(() => window.__statuses),
        ["Ready", "Checking Java...", "Found system Java 17+: /usr/bin/java", "Preparing Vesko Fabric...", "Starting Minecraft...", "Minecraft is running"],
        "status sequence",
      );
      expectEqual(await label.count(), 0, "progress label after the download");
      const calls = await page.evaluate(() => window.__fakeShell.calls);
      expectEqual(
        calls.filter((c) => c.command === "launch_game").map((c) => c.args),
        [
          {
            username: "Steve",
            token: "session-token-2",
            instanceDir: "/home/steve/.local/share/vekso-launcher/instances/vesko-fabric",
            javaPath: "/usr/bin/java",
            memoryMb: 4096,
            skinUrl: null,
            skinModel: "STEVE",
          },
        ],
        "launch_game arguments",
      );
      if (!calls.some((c) => c.command === "plugin:window|hide")) throw new Error("the window was not hidden");
    });

    await check("the game's exit shows the window and the exit text", async () => {
      await page.evaluate(() => window.__fakeShell.emit("minecraft-exit", "Minecraft closed. Log: /tmp/vekso-launcher-minecraft.log"));
      await page.getByText("Minecraft closed. Log: /tmp/vekso-launcher-minecraft.log").waitFor();
      await page.getByRole("button", { name: "Play" }).waitFor();
      const commands = (await page.evaluate(() => window.__fakeShell.calls)).map((c) => c.command);
      for (const command of ["plugin:window|show", "plugin:window|set_focus"]) {
        if (!commands.includes(command)) throw new Error(`${command} was not called`);
      }
      const stored = await page.evaluate(() => window.__fakeShell.stores[".playtime.dat"]);
      if (typeof stored?.["playtime.u-42"] !== "number") throw new Error(`play time not stored: ${JSON.stringify(stored)}`);
    });

    await check("home: every control shows the keyboard focus, and the closed menus are out of reach", async () => {
      expectFocusRings(await tabWalk(page), ["Minimize", "Close", "Steve", "Игрок", "Vesko Fabric", "Settings", "Release\u00b72026-12-14Se", "Update", "Play"]);
      expectEqual(await menuItemsAnnounced(page), [], "menu items in the accessibility tree with the menus closed");
    });

    await check("the pill's menus open from the keyboard, ease in, and give the focus back on Escape", async () => {
      const account = page.getByRole("button", { name: "Steve" });
      await account.focus();
      await page.keyboard.press("Enter");
      expectEqual(await focusedName(page), "Upload Skin", "focus after Enter");
      expectEqual(await menuItemsAnnounced(page), ["Upload Skin", "Log out"], "menu items in the accessibility tree, the account menu open");
      // Half way through its opening the menu is neither hidden nor fully shown.
      const half = await lookAt(page, ".pill-menu--account", 150);
      expectTrue(half.count > 0 && half.opacity > 0.2 && half.opacity < 1 && half.transform !== "none", `menu half open: ${JSON.stringify(half)}`);
      await page.evaluate(() => document.querySelector(".pill-menu--account").getAnimations().forEach((a) => a.finish()));
      await page.keyboard.press("Tab");
      expectEqual(await focusedName(page), "Log out", "focus after Tab");
      await page.keyboard.press("Escape");
      expectEqual(await focusedName(page), "Steve", "focus after Escape");
      expectEqual(await menuItemsAnnounced(page), [], "menu items in the accessibility tree after Escape");
      await page.keyboard.press("Tab");
      await page.keyboard.press(" ");
      expectEqual(await focusedName(page), "Privileges Shop", "focus after Space on the privilege section");
      await page.screenshot({ path: join(results, "pill-menu-keyboard.png") });
      await page.keyboard.press("Escape");
      expectEqual(await focusedName(page), "Игрок", "focus back on the privilege section");
    });

    await check("the settings panel lies under the drag strips", async () => {
      await page.getByRole("button", { name: "Settings" }).click();
      await page.getByRole("region", { name: "Launcher settings" }).waitFor();
      await page.waitForTimeout(300);
      await page.screenshot({ path: join(results, "settings.png") });
      expectTrue((await hitAt(page, 200, 19)).startsWith("drag-region"), "a strip above the settings backdrop");
      expectTrue((await hitAt(page, 600, 400)).includes("settings-panel"), "the panel in the middle");
      await page.locator(".settings-panel__ghost", { hasText: "Close" }).click();
    });

    await check("the settings panel holds the keyboard focus, closes on Escape and gives the focus back to the Settings button", async () => {
      const region = page.getByRole("region", { name: "Launcher settings" });
      const settings = page.getByRole("button", { name: "Settings" });
      await settings.focus();
      await page.keyboard.press("Enter");
      await region.waitFor();
      expectEqual(await focusedPlace(page), "panel: Close", "focus on opening");
      await page.keyboard.press("Tab");
      expectEqual(await focusedPlace(page), "panel: ", "focus after Tab (the memory slider)");
      // Behind the panel nothing takes the focus or reaches assistive technology;
      // the window's own buttons stay within reach.
      // The walk goes round from the focused slider; read it from the window's buttons.
      const walk = await tabWalk(page);
      const first = walk.findIndex((e) => e.name === "Minimize");
      expectFocusRings([...walk.slice(first), ...walk.slice(0, first)], ["Minimize", "Close", "Close", "range", "number", "/home/player/Games/VeskoNetwork/instances", "Open folder", "Save settings"]);
      expectEqual(await accessibleButtons(page), ["Minimize", "Close", "Close", "Open folder", "Save settings"], "buttons in the accessibility tree, the panel open");
      await page.getByRole("spinbutton").focus();
      await page.keyboard.press("Escape");
      await region.waitFor({ state: "detached" });
      expectEqual(await focusedPlace(page), "Settings", "focus after Escape");
      await page.keyboard.press("Enter");
      await page.keyboard.press("Enter");
      await region.waitFor({ state: "detached" });
      expectEqual(await focusedPlace(page), "Settings", "focus after Enter on Close");
      await settings.click();
      await page.mouse.click(1000, 700);
      await region.waitFor({ state: "detached" });
      expectEqual(await focusedPlace(page), "Settings", "focus after a press of the backdrop");
      await settings.click();
      await page.getByRole("button", { name: "Save settings" }).click();
      await page.getByText("Launcher settings saved").waitFor();
      expectEqual(await focusedPlace(page), "Settings", "focus after Save settings");
      await page.keyboard.press("Tab");
      expectEqual(await focusedPlace(page), "Release\u00b72026-12-14Se", "focus after Tab with the panel closed");
    });

    for (const [count, fits] of [[12, "with the spacer above its minimum"], [13, "eating into the bottom padding"], [14, "the settings button past the bottom edge"]]) {
      await check(`the rail with ${count} packs: ${fits}, and nothing scrolls`, async () => {
        await page.goto(`${address}?signedIn&packs=${count}`);
        await page.getByRole("heading", { level: 1, name: "Vesko Fabric" }).waitFor();
        await page.waitForTimeout(900);
        const g = await page.evaluate(() => {
          const box = (sel) => document.querySelector(sel).getBoundingClientRect();
          const packs = [...document.querySelectorAll(".pack-rail__pack")].map((b) => b.getBoundingClientRect());
          return {
            spacer: box(".pack-rail__spacer").height,
            settingsBottom: box(".pack-rail__settings").bottom,
            first: packs[0].top,
            last: packs[packs.length - 1].top,
            count: packs.length,
            scroll: [document.documentElement.scrollHeight, document.documentElement.clientHeight, document.scrollingElement.scrollTop],
          };
        });
        expectEqual(g.count, count, "pack buttons");
        expectTrue(g.first > g.last, "the first pack lowest");
        expectEqual(g.scroll[0], g.scroll[1], "page height");
        expectEqual(g.scroll[2], 0, "page scrolled");
        if (count === 12) expectTrue(g.spacer > 8 && g.settingsBottom <= 784, `12 packs: ${JSON.stringify(g)}`);
        if (count === 13) expectTrue(g.spacer === 8 && g.settingsBottom > 784 && g.settingsBottom <= 800, `13 packs: ${JSON.stringify(g)}`);
        if (count === 14) expectTrue(g.settingsBottom > 800, `14 packs: ${JSON.stringify(g)}`);
      });
    }

    await check("every text cut with an ellipsis draws its whole line: underscores and descenders are not cut", async () => {
      await page.goto(`${address}?signedIn&username=Steve_1`);
      await page.getByRole("heading", { level: 1, name: "Vesko Fabric" }).waitFor();
      await page.waitForTimeout(1700); // the entrance has played
      await page.getByRole("button", { name: "Play" }).click();
      await page.getByTestId("progress-label").waitFor();
      const cut = await markCutLines(page);
      expectEqual(
        cut,
        ["Steve_1", "Vesko Fabric", "Season 4 is live", "New biomes, a rebuilt spawn and weekly events on every server of the network.", "Preparing Vesko Fabric...", "5.0 / 10.0 MB"],
        "texts cut with an ellipsis or clamped",
      );
      await page.screenshot({ path: join(results, "home-underscore.png") });
      const capsule = await page.locator(".profile-pill__capsule").boundingBox();
      expectEqual(capsule.height, 28, "pill height");
      const texts = [];
      for (let i = 0; i < cut.length; i++) texts.push({ text: cut[i], ...(await clippedInk(page, i, "Steve_1 gjpqy")) });
      console.log(`       ${JSON.stringify(texts.map(({ text, rowsBelowBaseline, cutPixels }) => [text.slice(0, 12), rowsBelowBaseline, cutPixels]))}`);
      const noInkBelow = texts.filter((t) => t.rowsBelowBaseline < 2);
      expectEqual(noInkBelow, [], "probe texts without ink below the baseline (the check would see nothing)");
      expectEqual(texts.filter((t) => t.cutPixels > 0), [], "texts with pixels hidden by their clip");
      expectEqual(await page.evaluate(() => window.__fakeShell.release("download_modpack")), true, "download was waiting");
    });

    await check("long names: the icons enter one after another, the pill stays between the strips, names and status cut with an ellipsis", async () => {
      const nickname = "Xx_".repeat(20);
      const packName = "Vesko Fabric Extended Edition ".repeat(3).trim();
      await page.goto(`${address}?signedIn&packs=3&username=${nickname}&packName=${encodeURIComponent(packName)}`);
      await page.locator(".pack-rail__pack img").nth(2).waitFor({ state: "attached" });
      // 200 ms into the entrance: the first icon (160 ms delay) is rising, the third (270 ms) not yet.
      const icons = [];
      for (const n of [1, 3]) icons.push(await lookAt(page, `.pack-rail__pack:nth-child(${n}) img`, 200));
      expectTrue(icons[0].opacity > 0 && icons[0].opacity < 1 && icons[0].transform !== "none", `first icon mid-entrance: ${JSON.stringify(icons[0])}`);
      expectEqual([icons[1].opacity, icons[1].transform !== "none"], [0, true], "third icon still waiting");
      await page.evaluate(() => document.querySelectorAll(".pack-rail__pack img").forEach((i) => i.getAnimations().forEach((a) => a.finish())));
      await page.getByRole("heading", { level: 1, name: packName }).waitFor();
      await page.waitForTimeout(1700);
      await page.evaluate(() => window.__fakeShell.emit("java-progress", { status: "Downloading Java 17 runtime from a very slow mirror, please wait a little longer" }));
      await page.waitForTimeout(100);
      await page.screenshot({ path: join(results, "home-long-names.png") });
      const capsule = await cutText(page, ".profile-pill__capsule");
      expectTrue(capsule.width <= 260 && capsule.left >= 470 && capsule.right <= 730, `pill between the strips: ${JSON.stringify(capsule)}`);
      expectTrue((await cutText(page, ".profile-pill__name")).ellipsis, "nickname cut with an ellipsis");
      expectTrue((await hitAt(page, 600, 22)).includes("profile-pill"), "the pill takes presses in the gap");
      const heading = await cutText(page, "h1");
      expectTrue(heading.ellipsis && heading.right <= 1200, `pack name cut with an ellipsis: ${JSON.stringify(heading)}`);
      const status = await cutText(page, '[data-testid="status"]');
      const update = await page.getByRole("button", { name: "Update" }).boundingBox();
      expectTrue(status.ellipsis && status.right <= update.x, `status cut with an ellipsis before Update: ${JSON.stringify(status)}`);
    });

    await check("the page never scrolls and raised no error", async () => {
      const scroll = await page.evaluate(() => [document.documentElement.scrollHeight, document.documentElement.clientHeight]);
      expectEqual(scroll[0], scroll[1], "page height");
      expectEqual(pageErrors, [], "page errors");
    });
  } finally {
    await context.close();
    server.close();
    await rm(work, { recursive: true, force: true });
  }
  console.log(`browser: ${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
