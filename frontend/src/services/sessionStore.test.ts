import { beforeEach, describe, expect, it, vi } from "vitest";
import { fake } from "../test/fakeShell";
import { profile } from "../test/fixtures";
import { clearSession, loadSession, PROTECTED_TOKEN_MARK, saveSession } from "./sessionStore";
import { PLAYTIME_STORE_FILE, SESSION_STORE_FILE } from "./storeFiles";

vi.mock("../shell", () => import("../test/fakeShell"));

const user = profile();

beforeEach(() => fake.reset());

describe("sessionStore", () => {
  it("stores the token protected and reads it back", async () => {
    await saveSession(user, "tok-1");
    const stored = fake.saved[SESSION_STORE_FILE].session as { user: unknown; token: string };
    expect(stored.user).toEqual(user);
    expect(stored.token.startsWith(PROTECTED_TOKEN_MARK)).toBe(true);
    expect(stored.token).not.toContain("tok-1");
    expect(await loadSession()).toEqual({ user, token: "tok-1" });
  });

  it("accepts a plain token and protects it at the next save", async () => {
    fake.store(SESSION_STORE_FILE).session = { user, token: "plain-token" };
    const session = await loadSession();
    expect(session).toEqual({ user, token: "plain-token" });
    await saveSession(session!.user, session!.token);
    const stored = fake.saved[SESSION_STORE_FILE].session as { token: string };
    expect(stored.token.startsWith(PROTECTED_TOKEN_MARK)).toBe(true);
    expect(await loadSession()).toEqual({ user, token: "plain-token" });
  });

  it.each([
    ["no record", undefined],
    ["no user", { token: "t" }],
    ["an empty token", { user, token: "" }],
    ["no token", { user }],
  ])("gives no session for %s", async (_name, record) => {
    if (record !== undefined) fake.store(SESSION_STORE_FILE).session = record;
    expect(await loadSession()).toBeNull();
  });

  it("gives no session and a console text when the token cannot be unprotected", async () => {
    await saveSession(user, "tok");
    fake.failUnprotect = "tampered";
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(await loadSession()).toBeNull();
    expect(log).toHaveBeenCalledWith("Failed to load session:", "tampered");
  });

  it("gives no session and a console text when the store cannot be read", async () => {
    fake.storeFailure = (op) => (op === "load" ? "disk gone" : undefined);
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(await loadSession()).toBeNull();
    expect(log).toHaveBeenCalledWith("Failed to load session:", "disk gone");
  });

  it("clears every key of the session file and leaves play time alone", async () => {
    Object.assign(fake.store(SESSION_STORE_FILE), { session: { user, token: "t" }, other: 1 });
    fake.store(PLAYTIME_STORE_FILE)["playtime.u1"] = 5000;
    await clearSession();
    expect(fake.saved[SESSION_STORE_FILE]).toEqual({});
    expect(fake.store(PLAYTIME_STORE_FILE)).toEqual({ "playtime.u1": 5000 });
  });

  it("passes a store failure of save and clear to the caller", async () => {
    fake.storeFailure = (op) => (op === "save" ? "read-only" : undefined);
    await expect(saveSession(user, "t")).rejects.toBe("read-only");
    await expect(clearSession()).rejects.toBe("read-only");
  });
});
