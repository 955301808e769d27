import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { version } from "../../package.json";
import { PROTECTED_TOKEN_MARK } from "../services/sessionStore";
import { PLAYTIME_STORE_FILE, SESSION_STORE_FILE, SETTINGS_STORE_FILE } from "../services/storeFiles";
import { fake } from "../test/fakeShell";
import { newsItem, pack, profile } from "../test/fixtures";
import type { UpdateCheckResult } from "../types";
import { LauncherApp } from "./LauncherApp";

vi.mock("../shell", () => import("../test/fakeShell"));

const SITE = "https://www.veskonetwork.com";
const HOME_DELAY = 2380;
const user = profile();
const refreshed = profile({ username: "SteveRefreshed" });

/** Command answers that the test releases one by one. */
class Gates {
  private waiting: Record<string, { resolve: (v: unknown) => void; reject: (e: unknown) => void }[]> = {};
  hold(command: string) {
    fake.on(command, () => new Promise((resolve, reject) => (this.waiting[command] ??= []).push({ resolve, reject })));
  }
  async resolve(command: string, value: unknown) {
    const next = this.waiting[command]?.shift();
    if (!next) throw new Error(`${command} was not called`);
    next.resolve(value);
    await settle();
  }
  async reject(command: string, failure: unknown) {
    const next = this.waiting[command]?.shift();
    if (!next) throw new Error(`${command} was not called`);
    next.reject(failure);
    await settle();
  }
}

const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
const settle = () => advance(0);
// Two animation frames: the splash's first frame is on screen.
const FIRST_FRAME_MS = 50;
const firstFrame = () => advance(FIRST_FRAME_MS);

const status = () => screen.getByTestId("status").textContent;
const playButton = () => screen.getByRole("button", { name: /^(Play|Preparing\.\.\.|Running)$/ });
const signInCard = () => document.querySelector(".auth-container");
const progress = () => screen.queryByTestId("progress-label")?.textContent ?? null;
const click = async (element: Element) => {
  fireEvent.click(element);
  await settle();
};

function storeSession(token = "tok-1") {
  fake.store(SESSION_STORE_FILE).session = { user, token };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-12-16T10:00:00Z"));
  fake.reset();
  fake.on("get_modpacks", [pack("p1"), pack("p2")]);
  fake.on("get_default_instances_dir", "/home/u/instances");
  fake.on("get_launcher_news", (args: Record<string, unknown>) => [newsItem(args.packId as string)]);
  fake.on("launcher_refresh_session", { user, token: "tok-1" });
  fake.on("launcher_logout", null);
  fake.on("plugin:opener|open_url", null);
});

afterEach(() => vi.useRealTimers());

async function boot() {
  render(<LauncherApp />);
  await settle();
  await firstFrame();
  await advance(HOME_DELAY + 500); // the splash is gone by then
}

async function bootSignedIn() {
  storeSession();
  await boot();
  expect(screen.getByRole("heading", { level: 1 })).toBeInTheDocument();
}

describe("start sequence", () => {
  it("without a stored session calls no account command and shows the sign-in card 2380 ms after it ends", async () => {
    render(<LauncherApp />);
    await settle();
    await firstFrame();
    expect(fake.commands().filter((c) => c.startsWith("launcher_"))).toEqual([]);
    await advance(2200 - FIRST_FRAME_MS - 1);
    expect(document.querySelector(".splash-layer")).not.toHaveClass("splash-exit");
    await advance(FIRST_FRAME_MS + 1);
    expect(document.querySelector(".splash-layer")).toHaveClass("splash-exit");
    await advance(179);
    expect(signInCard()).toBeNull();
    await advance(1);
    expect(signInCard()).not.toBeNull();
    expect(document.querySelector(".splash-layer")).not.toBeNull();
    await advance(500);
    expect(document.querySelector(".splash-layer")).toBeNull();
  });

  const refreshFails = (text: string) => () => fake.on("launcher_refresh_session", () => Promise.reject(text));
  it.each([
    {
      name: "a refresh the site refuses clears the session file and shows the sign-in card",
      setup: refreshFails("Session expired."),
      signedIn: false,
      cleared: true,
    },
    {
      name: "a refresh the site refuses with its own text clears the session file and shows the sign-in card",
      setup: refreshFails("Account banned"),
      signedIn: false,
      cleared: true,
    },
    {
      name: "a refresh that fails with an error object clears the session file and shows the sign-in card",
      setup: () => fake.on("launcher_refresh_session", () => Promise.reject(new Error("Could not refresh profile: x"))),
      signedIn: false,
      cleared: true,
    },
    {
      name: "a refresh that reaches no site keeps the session file and shows the sign-in card",
      setup: refreshFails("Could not refresh profile: error sending request for url (https://veskonetwork.com/api/launcher/auth/session)"),
      signedIn: false,
      cleared: false,
    },
    {
      name: "a refresh the site answers with a status other than a refusal keeps the session file and shows the sign-in card",
      setup: refreshFails("Could not refresh profile: HTTP 503 Service Unavailable: Down for maintenance"),
      signedIn: false,
      cleared: false,
    },
    {
      name: "a refresh whose reply cannot be read keeps the session file and shows the sign-in card",
      setup: refreshFails("Could not read profile response: request or response body error"),
      signedIn: false,
      cleared: false,
    },
    {
      name: "a refresh with an empty reply keeps the session file and shows the sign-in card",
      setup: refreshFails("VeskoNetwork returned an empty auth response (HTTP 502 Bad Gateway)."),
      signedIn: false,
      cleared: false,
    },
    {
      name: "a refresh answered by a page that is not the site's reply keeps the session file and shows the sign-in card",
      setup: refreshFails("VeskoNetwork returned an unreadable auth response (HTTP 200 OK): expected value at line 1 column 1. Body: <html>"),
      signedIn: false,
      cleared: false,
    },
    {
      name: "a save that fails clears the session file but stays signed in for this run",
      setup: () => (fake.storeFailure = (op, path) => (op === "set" && path === SESSION_STORE_FILE ? "disk full" : undefined)),
      signedIn: true,
      cleared: true,
    },
  ])("$name", async ({ setup, signedIn, cleared }) => {
    storeSession();
    fake.store(SESSION_STORE_FILE).extra = 1;
    setup();
    await boot();
    if (cleared) expect(fake.saved[SESSION_STORE_FILE]).toEqual({});
    else expect(fake.store(SESSION_STORE_FILE)).toEqual({ session: { user, token: "tok-1" }, extra: 1 });
    if (!cleared) expect(fake.commands()).not.toContain("plugin:store|clear");
    expect(signInCard() === null).toBe(signedIn);
  });

  it("refreshes a stored session and stores the new token protected", async () => {
    fake.on("launcher_refresh_session", { user: refreshed, token: "tok-2" });
    storeSession();
    await boot();
    expect(fake.callsOf("launcher_refresh_session")).toEqual([{ token: "tok-1" }]);
    const saved = fake.saved[SESSION_STORE_FILE].session as { user: unknown; token: string };
    expect(saved.user).toEqual(refreshed);
    expect(saved.token.startsWith(PROTECTED_TOKEN_MARK)).toBe(true);
    expect(screen.getByText("SteveRefreshed")).toBeInTheDocument();
  });

  it("goes on with defaults when the store fails while clearing the session and reading the settings", async () => {
    storeSession();
    fake.on("launcher_refresh_session", () => Promise.reject("Session expired."));
    fake.storeFailure = (op, path) => (op === "clear" || path === SETTINGS_STORE_FILE ? "store broken" : undefined);
    await boot();
    expect(signInCard()).not.toBeNull();
  });

  it("shows the failure of the pack list, the placeholder pack, and ignores Play", async () => {
    fake.on("get_modpacks", () => Promise.reject("Modpack manifest is unavailable at https://x/m.json: HTTP 503 Service Unavailable"));
    await bootSignedIn();
    expect(status()).toBe("Modpack manifest is unavailable at https://x/m.json: HTTP 503 Service Unavailable");
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("All the Mods 9");
    const before = fake.calls.length;
    await click(playButton());
    expect(fake.calls.length).toBe(before);
  });

  it.each([
    [{ memoryMb: 700.5, installPath: "" }, "700.5", "/home/u/instances"],
    [{ memoryMb: null, installPath: " /g " }, "4096", " /g "],
    [undefined, "4096", "/home/u/instances"],
  ])("reads stored settings %o unchanged, with defaults", async (stored, memory, folder) => {
    if (stored) fake.store(SETTINGS_STORE_FILE).settings = stored;
    await bootSignedIn();
    await click(screen.getByRole("button", { name: "Settings" }));
    expect(screen.getByRole("spinbutton")).toHaveValue(Number(memory));
    expect(screen.getByPlaceholderText("/home/player/Games/VeskoNetwork/instances")).toHaveValue(folder);
  });
});

describe("Play", () => {
  it("runs the whole sequence with the exact texts and launch arguments", async () => {
    fake.on("launcher_refresh_session", { user, token: "tok-1" });
    await bootSignedIn();
    const gates = new Gates();
    for (const c of ["launcher_refresh_session", "setup_java", "download_modpack", "launch_game"]) gates.hold(c);
    await click(playButton());
    expect(status()).toBe("Ready");
    expect(playButton()).toHaveTextContent("Preparing...");
    await gates.resolve("launcher_refresh_session", { user: refreshed, token: "tok-2" });
    expect(status()).toBe("Checking Java...");
    act(() => fake.emit("java-progress", { status: "Found system Java 17+: /usr/bin/java" }));
    expect(status()).toBe("Found system Java 17+: /usr/bin/java");
    await gates.resolve("setup_java", "/usr/bin/java");
    expect(status()).toBe("Preparing Pack p1...");
    expect(fake.callsOf("download_modpack")).toEqual([{ instanceId: "p1", installRoot: "/home/u/instances", javaPath: "/usr/bin/java" }]);
    act(() => fake.emit("download-progress", { downloaded_bytes: 5242880, total_bytes: 10485760 }));
    expect(progress()).toBe("5.0 / 10.0 MB");
    await gates.resolve("download_modpack", "/home/u/instances/p1");
    expect(status()).toBe("Starting Minecraft...");
    expect(progress()).toBeNull();
    expect(fake.callsOf("launch_game")).toEqual([
      {
        username: "SteveRefreshed",
        token: "tok-2",
        instanceDir: "/home/u/instances/p1",
        javaPath: "/usr/bin/java",
        memoryMb: 4096,
        skinUrl: refreshed.skinUrl,
        skinModel: "STEVE",
      },
    ]);
    await gates.resolve("launch_game", null);
    expect(status()).toBe("Minecraft is running");
    expect(playButton()).toHaveTextContent("Running");
    expect(playButton()).toBeDisabled();
    expect(fake.commands()).toContain("plugin:window|hide");
    const saved = fake.saved[SESSION_STORE_FILE].session as { user: { username: string } };
    expect(saved.user.username).toBe("SteveRefreshed");
  });

  it("keeps the refreshed token for the next press", async () => {
    fake.on("launcher_refresh_session", (args: Record<string, unknown>) => ({ user, token: `${args.token}+` }));
    fake.on("setup_java", "/j");
    fake.on("download_modpack", () => Promise.reject("SHA1 mismatch for https://x: expected a, got b"));
    await bootSignedIn();
    await click(playButton());
    await click(playButton());
    expect(fake.callsOf("launcher_refresh_session").map((a) => a.token)).toEqual(["tok-1", "tok-1+", "tok-1++"]);
  });

  it.each([
    {
      name: "a failure after Java was found keeps the Java path for the next press",
      fail: "download_modpack",
      text: "Network error downloading https://x/a.jar: timed out",
    },
    {
      name: "a game that ends at once shows the exit text",
      fail: "launch_game",
      text: "Minecraft crashed or closed (exit code 1). Log: /i/logs/vekso-launcher-minecraft.log",
    },
    { name: "a refresh failure keeps the account signed in", fail: "launcher_refresh_session", text: "Session expired." },
    {
      name: "a refresh the site answers with a maintenance page keeps the account signed in",
      fail: "launcher_refresh_session",
      text: "VeskoNetwork returned an unreadable auth response (HTTP 503 Service Unavailable): expected value at line 1 column 1. Body: <html>",
    },
  ])("$name", async ({ fail, text }) => {
    fake.on("setup_java", "/usr/bin/java");
    fake.on("download_modpack", "/i");
    fake.on("launch_game", null);
    await bootSignedIn();
    fake.on(fail, () => Promise.reject(text));
    await click(playButton());
    act(() => fake.emit("download-progress", { downloaded_bytes: 1, total_bytes: 2e7 }));
    await settle();
    expect(status()).toBe(text);
    expect(playButton()).toHaveTextContent("Play");
    expect(progress()).toBe("0.0 / 19.1 MB");
    expect(fake.commands()).not.toContain("plugin:store|clear");
    fake.on(fail, fail === "launcher_refresh_session" ? { user, token: "tok-1" } : fail === "launch_game" ? null : "/i");
    await click(playButton());
    expect(progress()).toBeNull();
    expect(fake.callsOf("setup_java")).toHaveLength(1);
    expect(status()).toBe("Minecraft is running");
    expect(signInCard()).toBeNull();
    expect(fake.commands()).toContain("plugin:window|hide");
  });

  it("passes an unsaved memory value as it is", async () => {
    fake.on("setup_java", "/j");
    fake.on("download_modpack", "/i");
    fake.on("launch_game", null);
    await bootSignedIn();
    await click(screen.getByRole("button", { name: "Settings" }));
    fireEvent.change(screen.getByRole("spinbutton"), { target: { value: "5000.5" } });
    await click(screen.getByText("Close", { selector: ".settings-panel__ghost" }));
    await click(playButton());
    expect(fake.callsOf("launch_game")[0].memoryMb).toBe(5000.5);
  });
});

describe("sign-out while Play prepares", () => {
  it.each([
    ["the session refresh", "launcher_refresh_session", { user: refreshed, token: "tok-2" }],
    ["the Java setup", "setup_java", "/usr/bin/java"],
    ["the pack install", "download_modpack", "/home/u/instances/p1"],
    ["the pack install, which then fails", "download_modpack", new Error("disk full")],
  ])("during %s stops the flow before launch_game", async (_name, command, answer) => {
    await bootSignedIn();
    const gates = new Gates();
    gates.hold(command);
    for (const c of ["launcher_refresh_session", "setup_java", "download_modpack"]) {
      if (c !== command) fake.on(c, c === "launcher_refresh_session" ? { user: refreshed, token: "tok-2" } : c === "setup_java" ? "/usr/bin/java" : "/home/u/instances/p1");
    }
    fake.on("launch_game", null);
    await click(playButton());
    await click(screen.getByText("Log out"));
    expect(signInCard()).not.toBeNull();
    if (answer instanceof Error) await gates.reject(command, answer.message);
    else await gates.resolve(command, answer);
    await settle();
    expect(fake.callsOf("launch_game")).toEqual([]);
    expect(fake.commands()).not.toContain("plugin:window|hide");
    expect(signInCard()).not.toBeNull();
    expect(fake.saved[SESSION_STORE_FILE]).toEqual({});
    // Signed in again, Play works: the stopped flow left nothing busy.
    fake.on("launcher_login", { user, token: "tok-9" });
    fireEvent.change(screen.getByPlaceholderText("Ник или почта"), { target: { value: "Steve" } });
    fireEvent.change(screen.getByPlaceholderText("Password"), { target: { value: "pw" } });
    await click(screen.getByRole("button", { name: "Войти в лаунчер" }));
    expect(playButton()).toHaveTextContent("Play");
    expect(playButton()).toBeEnabled();
  });
});

describe("events and play time", () => {
  async function startGame() {
    fake.on("setup_java", "/j");
    fake.on("download_modpack", "/i");
    fake.on("launch_game", null);
    fake.store(PLAYTIME_STORE_FILE)["playtime.u1"] = 3600000;
    await bootSignedIn();
    expect(screen.getByTestId("play-time")).toHaveTextContent("1h 00m");
    await click(playButton());
    expect(status()).toBe("Minecraft is running");
  }

  it("counts the session, and on exit shows the window, the text and stores the total", async () => {
    await startGame();
    await advance(125000);
    expect(screen.getByTestId("play-time")).toHaveTextContent("1h 02m \u00b7 2m");
    act(() => fake.emit("minecraft-exit", "Minecraft closed. Log: /i/logs/vekso-launcher-minecraft.log"));
    await settle();
    expect(status()).toBe("Minecraft closed. Log: /i/logs/vekso-launcher-minecraft.log");
    expect(fake.commands()).toEqual(expect.arrayContaining(["plugin:window|show", "plugin:window|set_focus"]));
    expect(fake.saved[PLAYTIME_STORE_FILE]).toEqual({ "playtime.u1": 3600000 + 125000 });
    expect(screen.getByTestId("play-time").textContent).toBe("1h 02m");
    expect(playButton()).toHaveTextContent("Play");
    expect(playButton()).toBeEnabled();
  });

  it("shows Minecraft closed for an empty exit text", async () => {
    await startGame();
    act(() => fake.emit("minecraft-exit", ""));
    await settle();
    expect(status()).toBe("Minecraft closed");
  });

  it("adds nothing for a game whose player signed out", async () => {
    await startGame();
    await advance(60000);
    fireEvent.click(screen.getByText("Log out"));
    await settle();
    expect(signInCard()).not.toBeNull();
    act(() => fake.emit("minecraft-exit", "Minecraft closed. Log: /l"));
    await settle();
    expect(fake.saved[PLAYTIME_STORE_FILE]).toBeUndefined();
    expect(fake.store(PLAYTIME_STORE_FILE)).toEqual({ "playtime.u1": 3600000 });
  });

  it("keeps one subscription per event across account changes", async () => {
    await startGame();
    for (const event of ["java-progress", "download-progress", "minecraft-exit"]) expect(fake.listenerCount(event)).toBe(1);
    expect(fake.listenerCount("minecraft-log")).toBe(0);
  });

  it.each([
    [1048576, null],
    [1048577, "0.0 / 1.0 MB"],
  ])("a download of %d bytes shows the label %s", async (total, label) => {
    await bootSignedIn();
    act(() => fake.emit("download-progress", { downloaded_bytes: 0, total_bytes: total }));
    expect(progress()).toBe(label);
  });
});

describe("update flow", () => {
  const check = (overrides: Partial<UpdateCheckResult>): UpdateCheckResult => ({
    packs: [pack("p1"), pack("p2")],
    updatedPackIds: [],
    newPackIds: [],
    launcherUpdateAvailable: false,
    latestLauncherVersion: null,
    launcherDownloadUrl: null,
    launcherDownloadSha1: null,
    ...overrides,
  });

  it.each([
    {
      name: "a launcher update with an address is downloaded and no pack is updated",
      result: check({ launcherUpdateAvailable: true, latestLauncherVersion: "0.2.0", launcherDownloadUrl: "https://x/u.exe", updatedPackIds: ["p1"] }),
      texts: ["Launcher v0.2.0 downloading", "Launcher update installing"],
      calls: [["download_launcher_update", { url: "https://x/u.exe", sha1: null }]],
    },
    {
      name: "a launcher update without an address is only announced",
      result: check({ launcherUpdateAvailable: true, launcherDownloadUrl: "" }),
      texts: ["Launcher vnew available"],
      calls: [],
    },
    {
      name: "an out-of-date pack is updated",
      result: check({ updatedPackIds: ["p1"] }),
      texts: ["Updating Pack p1...", "Pack p1 updated to the latest version"],
      calls: [["setup_java", {}], ["download_modpack", { instanceId: "p1", installRoot: "/home/u/instances", javaPath: "/j" }]],
    },
    {
      name: "a pack not yet installed is installed",
      result: check({ newPackIds: ["p1", "p2"] }),
      texts: ["Updating Pack p1...", "Pack p1 updated to the latest version"],
      calls: [["setup_java", {}], ["download_modpack", { instanceId: "p1", installRoot: "/home/u/instances", javaPath: "/j" }]],
    },
    {
      name: "another pack's update is left alone",
      result: check({ updatedPackIds: ["p2"] }),
      texts: ["Latest version installed"],
      calls: [],
    },
  ])("$name", async ({ result, texts, calls }) => {
    const gates = new Gates();
    for (const c of ["check_updates", "download_launcher_update", "setup_java", "download_modpack"]) gates.hold(c);
    await bootSignedIn();
    const update = screen.getByRole("button", { name: "Update" });
    await click(update);
    expect(status()).toBe("Checking updates");
    expect(update).toBeDisabled();
    expect(playButton()).toHaveTextContent("Preparing...");
    await gates.resolve("check_updates", result);
    expect(fake.callsOf("check_updates")).toEqual([{ installRoot: "/home/u/instances" }]);
    const seen = [status()];
    for (const [command] of calls) {
      await gates.resolve(command as string, command === "setup_java" ? "/j" : "/done");
      if (seen[seen.length - 1] !== status()) seen.push(status());
    }
    expect(seen).toEqual(texts);
    const made = fake.calls.filter((c) => ["download_launcher_update", "setup_java", "download_modpack"].includes(c.command));
    expect(made.map((c) => [c.command, c.args])).toEqual(calls);
    expect(update).toBeEnabled();
    expect(playButton()).toHaveTextContent("Play");
  });

  it("moves the selection to the new first pack when the selected one left the catalogue", async () => {
    fake.on("setup_java", "/j");
    fake.on("download_modpack", "/i");
    await bootSignedIn();
    await click(screen.getByRole("button", { name: "Pack p2" }));
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Pack p2");
    fake.on("check_updates", check({ packs: [pack("p3"), pack("p1")], newPackIds: ["p3"] }));
    await click(screen.getByRole("button", { name: "Update" }));
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Pack p3");
    // The rail follows: the new selection is lit, not the pack now in the old place.
    expect(screen.getByRole("button", { name: "Pack p3" })).toHaveAttribute("aria-current", "true");
    expect(screen.getByRole("button", { name: "Pack p1" })).not.toHaveAttribute("aria-current");
    expect(fake.callsOf("download_modpack")[0].instanceId).toBe("p3");
    expect(status()).toBe("Pack p3 updated to the latest version");
  });

  it("shows a failure and keeps the progress label", async () => {
    const gates = new Gates();
    gates.hold("check_updates");
    await bootSignedIn();
    await click(screen.getByRole("button", { name: "Update" }));
    act(() => fake.emit("download-progress", { downloaded_bytes: 10485760, total_bytes: 20971520 }));
    await gates.reject("check_updates", "Could not find system data directory");
    expect(status()).toBe("Could not find system data directory");
    expect(progress()).toBe("10.0 / 20.0 MB");
    expect(screen.getByRole("button", { name: "Update" })).toBeEnabled();
  });
});

describe("news", () => {
  it("drops a reply that arrives after the pack changed", async () => {
    const gates = new Gates();
    gates.hold("get_launcher_news");
    await bootSignedIn();
    await click(screen.getByRole("button", { name: "Pack p2" }));
    await gates.resolve("get_launcher_news", [newsItem("p1")]);
    expect(screen.queryByText("News of p1")).toBeNull();
    await gates.resolve("get_launcher_news", [newsItem("p2")]);
    expect(screen.getByText("News of p2")).toBeInTheDocument();
    expect(fake.callsOf("get_launcher_news")).toEqual([{ packId: "p1" }, { packId: "p2" }]);
  });

  it.each([
    ["a site path", [newsItem("p1", { url: "/news/update-9" })], `${SITE}/news/update-9`],
    ["no news", [], `${SITE}/news`],
    ["another host", [newsItem("p1", { url: "https://evil.example/x" })], `${SITE}/news`],
    ["a host-relative address", [newsItem("p1", { url: "//evil.example/x" })], `${SITE}/news`],
    ["a host suffix", [newsItem("p1", { url: ".evil.example/x" })], `${SITE}/news`],
  ])("the news card with %s opens the right page", async (_name, items, url) => {
    fake.on("get_launcher_news", items);
    await bootSignedIn();
    await click(document.querySelector(".news-card")!);
    expect(fake.callsOf("plugin:opener|open_url")).toEqual([{ url }]);
  });

  it.each([
    ["Upload Skin", "/profile"],
    ["Privileges Shop", "/donate"],
  ])("the pill's %s opens the site's %s", async (item, path) => {
    await bootSignedIn();
    await click(screen.getByText(item));
    expect(fake.callsOf("plugin:opener|open_url")).toEqual([{ url: `${SITE}${path}` }]);
  });

  it("shows a browser failure in the status line", async () => {
    fake.on("plugin:opener|open_url", () => Promise.reject("No handler for https"));
    await bootSignedIn();
    await click(screen.getByText("Upload Skin"));
    expect(fake.callsOf("plugin:opener|open_url")).toEqual([{ url: `${SITE}/profile` }]);
    expect(status()).toBe("No handler for https");
  });
});

describe("sign-in and sign-out", () => {
  it("signs in, stores the session and reads that account's play time", async () => {
    fake.on("launcher_login", { user, token: "tok-9" });
    fake.store(PLAYTIME_STORE_FILE)["playtime.u1"] = 420000;
    await boot();
    fireEvent.change(screen.getByPlaceholderText("Ник или почта"), { target: { value: "Steve" } });
    fireEvent.change(screen.getByPlaceholderText("Password"), { target: { value: "pw" } });
    await click(screen.getByRole("button", { name: "Войти в лаунчер" }));
    expect(screen.getByTestId("play-time")).toHaveTextContent("7m");
    const saved = fake.saved[SESSION_STORE_FILE].session as { token: string };
    expect(saved.token.startsWith(PROTECTED_TOKEN_MARK)).toBe(true);
  });

  it("signs out through the command, clears the session and keeps play time", async () => {
    const gates = new Gates();
    gates.hold("launcher_logout");
    fake.store(PLAYTIME_STORE_FILE)["playtime.u1"] = 5000;
    await bootSignedIn();
    await click(screen.getByText("Log out"));
    expect(signInCard()).toBeNull();
    await gates.reject("launcher_logout", "offline");
    expect(signInCard()).not.toBeNull();
    expect(fake.callsOf("launcher_logout")).toEqual([{ token: "tok-1" }]);
    expect(fake.saved[SESSION_STORE_FILE]).toEqual({});
    expect(fake.store(PLAYTIME_STORE_FILE)).toEqual({ "playtime.u1": 5000 });
  });

  it("shows that a sign-out waits and sends one sign-out however often Log out is pressed", async () => {
    const gates = new Gates();
    gates.hold("launcher_logout");
    await bootSignedIn();
    const logOut = () => screen.getByText("Log out").closest("button")!;
    expect(logOut()).toBeEnabled();
    await click(logOut());
    expect(logOut()).toBeDisabled();
    expect(logOut().querySelector("svg")).toHaveClass("launcher-spin");
    await click(logOut());
    await click(logOut());
    expect(fake.callsOf("launcher_logout")).toEqual([{ token: "tok-1" }]);
    await gates.resolve("launcher_logout", null);
    expect(signInCard()).not.toBeNull();
    expect(fake.callsOf("launcher_logout")).toHaveLength(1);
  });
});

describe("settings panel", () => {
  async function openPanel() {
    await bootSignedIn();
    await click(screen.getByRole("button", { name: "Settings" }));
    return screen.getByRole("region", { name: "Launcher settings" });
  }

  it.each([
    ["700", "1024", 1024],
    ["40000", "40000", 32768],
    ["4352.5", "4352.5", 4353],
    ["", "0", 1024],
    ["20000", "20000", 20000],
  ])("saving %s (shown as %s) stores %d", async (typed, _shown, stored) => {
    await openPanel();
    fireEvent.change(screen.getByRole("spinbutton"), { target: { value: typed } });
    if (typed === "") expect(screen.getByText("0.0 GB")).toBeInTheDocument();
    if (typed === "20000") expect(screen.getByRole("slider")).toHaveValue("16384");
    fireEvent.change(screen.getByPlaceholderText("/home/player/Games/VeskoNetwork/instances"), { target: { value: "  /games/vesko  " } });
    await click(screen.getByRole("button", { name: "Save settings" }));
    expect(fake.saved[SETTINGS_STORE_FILE]).toEqual({ settings: { memoryMb: stored, installPath: "/games/vesko" } });
    expect(screen.queryByRole("region", { name: "Launcher settings" })).toBeNull();
    expect(status()).toBe("Launcher settings saved");
  });

  it("shows the memory in GB and the version", async () => {
    await openPanel();
    expect(screen.getByText("4.0 GB")).toBeInTheDocument();
    expect(version).toMatch(/^\d+\.\d+\.\d+$/);
    expect(screen.getByText(`v${version}`)).toBeInTheDocument();
    fireEvent.change(screen.getByRole("slider"), { target: { value: "6144" } });
    expect(screen.getByText("6.0 GB")).toBeInTheDocument();
    expect(screen.getByRole("spinbutton")).toHaveValue(6144);
  });

  it("closes on a press of the backdrop without saving, and keeps the edit in use", async () => {
    const panel = await openPanel();
    fireEvent.change(screen.getByRole("spinbutton"), { target: { value: "8192" } });
    fireEvent.mouseDown(panel);
    expect(screen.getByRole("region", { name: "Launcher settings" })).toBeInTheDocument();
    fireEvent.mouseDown(document.querySelector(".settings-backdrop")!);
    await settle();
    expect(screen.queryByRole("region", { name: "Launcher settings" })).toBeNull();
    expect(fake.saved[SETTINGS_STORE_FILE]).toBeUndefined();
    await click(screen.getByRole("button", { name: "Settings" }));
    expect(screen.getByRole("spinbutton")).toHaveValue(8192);
  });

  // What Tab and assistive technology can reach: the controls outside inert elements.
  const reachable = () =>
    [...document.querySelectorAll<HTMLElement>("button, input, [tabindex]")]
      .filter((e) => !e.closest("[inert]"))
      .map((e) => e.getAttribute("aria-label") || e.getAttribute("placeholder") || e.textContent || (e as HTMLInputElement).type);
  const settingsButton = () => screen.getByRole("button", { name: "Settings" });
  async function openFromFocusedButton() {
    await bootSignedIn();
    settingsButton().focus();
    await click(settingsButton());
    return screen.getByRole("region", { name: "Launcher settings" });
  }

  it("takes the focus while open and leaves only itself and the window buttons within reach", async () => {
    const panel = await openFromFocusedButton();
    expect(document.activeElement).toBe(within(panel).getByRole("button", { name: "Close" }));
    expect(reachable()).toEqual([
      "Minimize",
      "Close",
      "Close",
      "range",
      "number",
      "/home/player/Games/VeskoNetwork/instances",
      "Open folder",
      "Save settings",
    ]);
  });

  it.each([
    ["Escape", () => void fireEvent.keyDown(document.activeElement!, { key: "Escape" }), false],
    ["Close", () => click(screen.getByText("Close", { selector: ".settings-panel__ghost" })), false],
    ["a press of the backdrop", () => void fireEvent.mouseDown(document.querySelector(".settings-backdrop")!), false],
    ["Save settings", () => click(screen.getByRole("button", { name: "Save settings" })), true],
  ])("closes on %s, saving only then, and gives the focus back to the Settings button", async (_, close, saves) => {
    await openFromFocusedButton();
    screen.getByRole("spinbutton").focus();
    fireEvent.change(screen.getByRole("spinbutton"), { target: { value: "8192" } });
    await close();
    await settle();
    expect(screen.queryByRole("region", { name: "Launcher settings" })).toBeNull();
    expect(document.activeElement).toBe(settingsButton());
    expect(fake.saved[SETTINGS_STORE_FILE]).toEqual(saves ? { settings: { memoryMb: 8192, installPath: "/home/u/instances" } } : undefined);
    expect(reachable()).toContain("Play");
    await click(settingsButton());
    expect(screen.getByRole("spinbutton")).toHaveValue(8192);
  });

  it("stays open without a word when the store fails", async () => {
    await openPanel();
    fake.storeFailure = (op, path) => (op === "save" && path === SETTINGS_STORE_FILE ? "read-only" : undefined);
    fireEvent.change(screen.getByRole("spinbutton"), { target: { value: "700" } });
    await click(screen.getByRole("button", { name: "Save settings" }));
    expect(screen.getByRole("spinbutton")).toHaveValue(1024);
    expect(status()).toBe("Ready");
  });

  it.each([
    ["   ", []],
    [" /games ", [{ path: " /games " }]],
  ])("Open folder with %j opens %j", async (folder, calls) => {
    fake.on("open_folder", null);
    await openPanel();
    fireEvent.change(screen.getByPlaceholderText("/home/player/Games/VeskoNetwork/instances"), { target: { value: folder } });
    await click(screen.getByRole("button", { name: "Open folder" }));
    expect(fake.callsOf("open_folder")).toEqual(calls);
  });

  it("shows a folder failure in the status line and stays open", async () => {
    fake.on("open_folder", () => Promise.reject("Permission denied (os error 13)"));
    await openPanel();
    await click(screen.getByRole("button", { name: "Open folder" }));
    expect(status()).toBe("Permission denied (os error 13)");
    expect(screen.getByRole("region", { name: "Launcher settings" })).toBeInTheDocument();
  });
});
