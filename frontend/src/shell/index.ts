// The one seam between the front end and the native shell.
//
// The shell places a small bridge object in the page (`window.__VESKO__`) with
// `invoke(command, args)`, resolving with the command's JSON result or
// rejecting with the failure text, and `listen(event, handler)`, returning
// the function that ends the subscription. Everything the front end needs
// from the native side goes through the functions below; nothing else in the
// front end touches the bridge, and tests replace this module as a whole.

import { windowOperations } from "./windowOperations";

export type Unlisten = () => void;

interface ShellBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Unlisten;
}

declare global {
  interface Window {
    __VESKO__?: ShellBridge;
    // How the shell's web view draws: "software" without a graphics processor.
    __VESKO_RENDERING__?: "software" | "hardware";
  }
}

const MISSING_BRIDGE = "The launcher shell is not available.";

function bridge(): ShellBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__VESKO__;
}

/** Calls a command by name; rejects with the command's failure text. */
export function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const shell = bridge();
  if (!shell) return Promise.reject(MISSING_BRIDGE);
  try {
    return shell.invoke(command, args) as Promise<T>;
  } catch (error) {
    return Promise.reject(error instanceof Error ? error.message : String(error));
  }
}

/** Subscribes to an event; the handler receives the event's payload. */
export function listen<T>(event: string, handler: (payload: T) => void): Unlisten {
  const shell = bridge();
  if (!shell) return () => {};
  return shell.listen(event, (payload) => handler(payload as T));
}

/** Whether the web view draws the page without a graphics processor. */
export function drawsWithoutGpu(): boolean {
  return typeof window !== "undefined" && window.__VESKO_RENDERING__ === "software";
}

// The current window.
export const { minimizeWindow, closeWindow, showWindow, hideWindow, focusWindow, startDragging } = windowOperations(invoke);

// The key-value store: named JSON files in the shell's application-data folder.
export function storeLoad(path: string): Promise<void> {
  return invoke<void>("plugin:store|load", { path });
}

/** Reads a key; resolves with undefined when the key is not set. */
export async function storeGet<T = unknown>(path: string, key: string): Promise<T | undefined> {
  const reply = await invoke<{ exists: boolean; value: T } | null>("plugin:store|get", { path, key });
  return reply && reply.exists ? reply.value : undefined;
}

export function storeSet(path: string, key: string, value: unknown): Promise<void> {
  return invoke<void>("plugin:store|set", { path, key, value });
}

export function storeSave(path: string): Promise<void> {
  return invoke<void>("plugin:store|save", { path });
}

export function storeClear(path: string): Promise<void> {
  return invoke<void>("plugin:store|clear", { path });
}

/** Opens an address in the system browser. */
export function openUrl(url: string): Promise<void> {
  return invoke<void>("plugin:opener|open_url", { url });
}

/** Protects a text so that only the same user on the same computer can read it back. */
export function protect(text: string): Promise<string> {
  return invoke<string>("shell:protect", { text });
}

/** Reverses `protect`; rejects when the text cannot be unprotected. */
export function unprotect(text: string): Promise<string> {
  return invoke<string>("shell:unprotect", { text });
}
