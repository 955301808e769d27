// The shell module as the real-browser test builds the page: commands answer
// from a script, slowly enough for every status to be drawn, and the test
// drives and inspects it through `window.__fakeShell`.

import { windowOperations } from "../../src/shell/windowOperations";
import { pack, profile } from "../../src/test/fixtures";

export type Unlisten = () => void;

type Listener = (payload: unknown) => void;

const listeners: Record<string, Set<Listener>> = {};
const stores: Record<string, Record<string, unknown>> = {};
const gates: Record<string, () => void> = {};
const calls: { command: string; args: Record<string, unknown> }[] = [];

const STEP_MS = 120;
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const emit = (event: string, payload: unknown) => listeners[event]?.forEach((l) => l(payload));
const gate = (name: string) => new Promise<void>((resolve) => (gates[name] = resolve));

// The page's address may ask for more packs (?packs=N), for a session
// already stored (?signedIn), so that it opens on the home screen, and for
// another account name (?username=) or first pack name (?packName=).
const query = new URLSearchParams(location.search);
const user = profile({ id: "u-42", skinUrl: null, username: query.get("username") ?? "Steve" });
const packs = [
  pack("vesko-fabric", {
    name: query.get("packName") ?? "Vesko Fabric",
    version: "2.4.0",
    modCount: 186,
    totalSizeBytes: 1825361100,
    description: "Fabric pack of the network.",
  }),
];
for (let i = 2; i <= Number(query.get("packs") ?? 1); i++) packs.push(pack(`pack-${i}`, { name: `Pack ${i}` }));

const answers: Record<string, (args: Record<string, unknown>) => Promise<unknown>> = {
  get_modpacks: async () => packs,
  get_default_instances_dir: async () => {
    // ?holdStart keeps the start sequence (and with it the splash) waiting.
    if (query.has("holdStart")) await gate("start");
    return "/home/steve/.local/share/vekso-launcher/instances";
  },
  get_launcher_news: async () => [
    {
      id: "n1",
      slug: "season-4",
      url: "/news/season-4",
      title: "Season 4 is live",
      description: "New biomes, a rebuilt spawn and weekly events on every server of the network.",
      date: "2026-12-14",
      category: "Release",
      packId: "vesko-fabric",
    },
  ],
  launcher_login: async (args) => {
    await sleep(STEP_MS);
    if (args.password !== "correct horse") throw "Invalid login or password.";
    return { user, token: "session-token-1" };
  },
  launcher_refresh_session: async () => {
    await sleep(STEP_MS);
    return { user, token: "session-token-2" };
  },
  setup_java: async () => {
    await sleep(STEP_MS);
    emit("java-progress", { status: "Found system Java 17+: /usr/bin/java" });
    await sleep(STEP_MS);
    return "/usr/bin/java";
  },
  download_modpack: async () => {
    await sleep(STEP_MS);
    emit("download-progress", { downloaded_bytes: 0, total_bytes: 1 });
    emit("download-progress", { downloaded_bytes: 5242880, total_bytes: 10485760 });
    await gate("download_modpack");
    return "/home/steve/.local/share/vekso-launcher/instances/vesko-fabric";
  },
  launch_game: async () => {
    await sleep(STEP_MS);
    return null;
  },
};

declare global {
  interface Window {
    __fakeShell: {
      calls: typeof calls;
      stores: typeof stores;
      emit: typeof emit;
      release: (name: string) => boolean;
    };
  }
}

if (query.has("signedIn")) stores[".auth.dat"] = { session: { user, token: "session-token-0" } };

window.__fakeShell = {
  calls,
  stores,
  emit,
  release: (name) => {
    const open = gates[name];
    delete gates[name];
    open?.();
    return Boolean(open);
  },
};

export async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  calls.push({ command, args });
  const answer = answers[command];
  if (answer) return (await answer(args)) as T;
  if (command.startsWith("plugin:window|") || command === "plugin:opener|open_url") return null as T;
  throw `no scripted answer for ${command}`;
}

export function listen<T>(event: string, handler: (payload: T) => void): Unlisten {
  const set = (listeners[event] ??= new Set());
  const wrapped = (payload: unknown) => handler(payload as T);
  set.add(wrapped);
  return () => set.delete(wrapped);
}

export const { minimizeWindow, closeWindow, showWindow, hideWindow, focusWindow, startDragging } = windowOperations(invoke);

const store = (path: string) => (stores[path] ??= {});
export const storeLoad = async (path: string) => void store(path);
export const storeGet = async <T = unknown>(path: string, key: string) => store(path)[key] as T | undefined;
export const storeSet = async (path: string, key: string, value: unknown) => void (store(path)[key] = value);
export const storeSave = async (_path: string) => {};
export const storeClear = async (path: string) => void (stores[path] = {});
// Headless chromium runs with --disable-gpu.
export const drawsWithoutGpu = () => true;
export const openUrl = (url: string) => invoke<void>("plugin:opener|open_url", { url });
export const protect = async (text: string) => `sealed:${btoa(text)}`;
export const unprotect = async (text: string) => atob(text.replace(/^sealed:/, ""));
