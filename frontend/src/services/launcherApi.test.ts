import { beforeEach, describe, expect, it, vi } from "vitest";
import { fake } from "../test/fakeShell";
import * as authApi from "./authApi";
import * as api from "./launcherApi";

vi.mock("../shell", () => import("../test/fakeShell"));

beforeEach(() => fake.reset());

describe("command wrappers", () => {
  it.each([
    ["setupJava", () => api.setupJava(), "setup_java", {}],
    ["getModpacks", () => api.getModpacks(), "get_modpacks", {}],
    ["getLauncherNews", () => api.getLauncherNews(" p1 "), "get_launcher_news", { packId: " p1 " }],
    ["checkUpdates keeps blanks", () => api.checkUpdates("  "), "check_updates", { installRoot: "  " }],
    ["downloadLauncherUpdate", () => api.downloadLauncherUpdate("https://x/u.exe", null), "download_launcher_update", { url: "https://x/u.exe", sha1: null }],
    ["openFolder", () => api.openFolder(" /games "), "open_folder", { path: " /games " }],
    ["getDefaultInstancesDir", () => api.getDefaultInstancesDir(), "get_default_instances_dir", {}],
    ["downloadModpack", () => api.downloadModpack("p1", "", "/usr/bin/java"), "download_modpack", { instanceId: "p1", installRoot: "", javaPath: "/usr/bin/java" }],
    [
      "launchGame",
      () => api.launchGame({ username: "S", token: "t", instanceDir: "/i", javaPath: "/j", memoryMb: 4096.5, skinUrl: null, skinModel: null }),
      "launch_game",
      { username: "S", token: "t", instanceDir: "/i", javaPath: "/j", memoryMb: 4096.5, skinUrl: null, skinModel: null },
    ],
    ["login", () => authApi.login({ identity: " nick ", password: "pw" }), "launcher_login", { identity: " nick ", password: "pw" }],
    ["logout", () => authApi.logout("t"), "launcher_logout", { token: "t" }],
    ["refreshSession", () => authApi.refreshSession("t"), "launcher_refresh_session", { token: "t" }],
  ])("%s sends its arguments unchanged", async (_name, call, command, args) => {
    fake.on(command, "result");
    await expect(call()).resolves.toBe("result");
    expect(fake.calls).toEqual([{ command, args }]);
  });

  it("passes a command failure through unchanged", async () => {
    fake.on("setup_java", () => {
      throw "Java extraction failed.";
    });
    await expect(api.setupJava()).rejects.toBe("Java extraction failed.");
  });
});

describe("event subscriptions", () => {
  it("hand over the status text, the whole progress payload and the bare exit text", async () => {
    const seen: unknown[] = [];
    const stops = await Promise.all([
      api.onJavaProgress((s) => seen.push(s)),
      api.onDownloadProgress((p) => seen.push(p)),
      api.onExit((e) => seen.push(e)),
    ]);
    fake.emit("java-progress", { status: "Extracting Java..." });
    fake.emit("download-progress", { downloaded_bytes: 5, total_bytes: 10 });
    fake.emit("minecraft-exit", "Minecraft closed. Log: /l");
    expect(seen).toEqual(["Extracting Java...", { downloaded_bytes: 5, total_bytes: 10 }, "Minecraft closed. Log: /l"]);
    stops.forEach((stop) => stop());
    expect(fake.listenerCount("java-progress") + fake.listenerCount("download-progress") + fake.listenerCount("minecraft-exit")).toBe(0);
  });
});
