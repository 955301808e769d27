// The seam itself, against a stand-in of the page bridge the native shell installs.
import { afterEach, describe, expect, it, vi } from "vitest";
import * as shell from "./index";

function installBridge(answers: Record<string, unknown>) {
  const calls: [string, unknown][] = [];
  const handlers: Record<string, (p: unknown) => void> = {};
  window.__VESKO__ = {
    invoke: vi.fn(async (cmd: string, args: unknown) => {
      calls.push([cmd, args]);
      if (!(cmd in answers)) throw "refused";
      return answers[cmd];
    }),
    listen: vi.fn((event: string, handler: (p: unknown) => void) => {
      handlers[event] = handler;
      return () => delete handlers[event];
    }),
  };
  return { calls, handlers };
}

afterEach(() => {
  delete window.__VESKO__;
});

describe("shell module", () => {
  it("calls commands by their keys with their argument objects", async () => {
    const { calls } = installBridge({
      "plugin:window|hide": null,
      "plugin:store|get": { exists: true, value: 7 },
      "plugin:opener|open_url": null,
      "shell:protect": "marked",
    });
    await shell.hideWindow();
    expect(await shell.storeGet("a.dat", "k")).toBe(7);
    await shell.openUrl("https://x/y");
    expect(await shell.protect("t")).toBe("marked");
    expect(calls).toEqual([
      ["plugin:window|hide", {}],
      ["plugin:store|get", { path: "a.dat", key: "k" }],
      ["plugin:opener|open_url", { url: "https://x/y" }],
      ["shell:protect", { text: "t" }],
    ]);
  });

  it("reads a key that is not set as undefined", async () => {
    installBridge({ "plugin:store|get": { exists: false, value: null } });
    expect(await shell.storeGet("a.dat", "k")).toBeUndefined();
  });

  it("passes the failure text through and rejects when there is no bridge", async () => {
    installBridge({});
    await expect(shell.invoke("setup_java")).rejects.toBe("refused");
    delete window.__VESKO__;
    await expect(shell.invoke("setup_java")).rejects.toBe("The launcher shell is not available.");
  });

  it("subscribes and unsubscribes events", () => {
    const { handlers } = installBridge({});
    const seen: unknown[] = [];
    const stop = shell.listen("minecraft-exit", (p) => seen.push(p));
    handlers["minecraft-exit"]("bye");
    stop();
    expect(seen).toEqual(["bye"]);
    expect(handlers["minecraft-exit"]).toBeUndefined();
  });
});
