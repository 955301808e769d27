// An in-memory stand-in for the shell module: tests replace "../shell" with
// this file. Commands answer from a table of handlers the test sets; stores
// are plain objects; events are emitted by the test.

import { windowOperations } from "../shell/windowOperations";

type StoreOp = "load" | "get" | "set" | "save" | "clear";

type Handler = (args: Record<string, unknown>) => unknown;

export type Unlisten = () => void;

const PROTECTED = "sealed:";

class FakeShell {
  handlers: Record<string, Handler> = {};
  calls: { command: string; args: Record<string, unknown> }[] = [];
  stores: Record<string, Record<string, unknown>> = {};
  saved: Record<string, Record<string, unknown>> = {};
  listeners: Record<string, Set<(payload: unknown) => void>> = {};
  /** Makes a store operation fail with the returned text. */
  storeFailure: (op: StoreOp, path: string) => string | undefined = () => undefined;
  failUnprotect: string | null = null;

  reset() {
    this.handlers = {};
    this.calls = [];
    this.stores = {};
    this.saved = {};
    this.listeners = {};
    this.storeFailure = () => undefined;
    this.failUnprotect = null;
  }

  /** Sets how commands answer; a handler's value resolves, a thrown value rejects. */
  on(command: string, handler: Handler | unknown) {
    this.handlers[command] = typeof handler === "function" ? (handler as Handler) : () => handler;
  }

  callsOf(command: string) {
    return this.calls.filter((c) => c.command === command).map((c) => c.args);
  }

  commands() {
    return this.calls.map((c) => c.command);
  }

  emit(event: string, payload: unknown) {
    for (const listener of [...(this.listeners[event] ?? [])]) listener(payload);
  }

  listenerCount(event: string) {
    return this.listeners[event]?.size ?? 0;
  }

  async invoke(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
    this.calls.push({ command, args });
    const handler = this.handlers[command];
    if (!handler && command.startsWith("plugin:window|")) return null;
    if (!handler) throw `no fake answer for ${command}`;
    return handler(args);
  }

  store(path: string) {
    return (this.stores[path] ??= {});
  }

  async storeOp<T>(op: StoreOp, path: string, run: () => T): Promise<T> {
    this.calls.push({ command: `plugin:store|${op}`, args: { path } });
    const failure = this.storeFailure(op, path);
    if (failure !== undefined) throw failure;
    return run();
  }
}

export const fake = new FakeShell();

export const invoke = <T>(command: string, args: Record<string, unknown> = {}) => fake.invoke(command, args) as Promise<T>;

export function listen<T>(event: string, handler: (payload: T) => void): Unlisten {
  const set = (fake.listeners[event] ??= new Set());
  const wrapped = (payload: unknown) => handler(payload as T);
  set.add(wrapped);
  return () => set.delete(wrapped);
}

export const { minimizeWindow, closeWindow, showWindow, hideWindow, focusWindow, startDragging } = windowOperations(invoke);

export const storeLoad = (path: string) => fake.storeOp("load", path, () => void fake.store(path));
export const storeGet = <T = unknown>(path: string, key: string) =>
  fake.storeOp("get", path, () => fake.store(path)[key] as T | undefined);
export const storeSet = (path: string, key: string, value: unknown) =>
  fake.storeOp("set", path, () => void (fake.store(path)[key] = structuredClone(value)));
export const storeSave = (path: string) =>
  fake.storeOp("save", path, () => void (fake.saved[path] = structuredClone(fake.store(path))));
export const storeClear = (path: string) => fake.storeOp("clear", path, () => void (fake.stores[path] = {}));

export const drawsWithoutGpu = () => false;

export const openUrl = (url: string) => fake.invoke("plugin:opener|open_url", { url }) as Promise<void>;

export const protect = async (text: string) => PROTECTED + [...text].reverse().join("");
export const unprotect = async (text: string) => {
  if (fake.failUnprotect !== null) throw fake.failUnprotect;
  if (!text.startsWith(PROTECTED)) throw "not a protected text";
  return [...text.slice(PROTECTED.length)].reverse().join("");
};
