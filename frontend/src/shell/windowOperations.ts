// The current window's operations as shell commands, over any `invoke`.

type Invoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

export function windowOperations(invoke: Invoke) {
  const operation = (name: string) => (): Promise<void> => invoke(`plugin:window|${name}`) as Promise<void>;
  return {
    minimizeWindow: operation("minimize"),
    closeWindow: operation("close"),
    showWindow: operation("show"),
    hideWindow: operation("hide"),
    focusWindow: operation("set_focus"),
    startDragging: operation("start_dragging"),
  };
}
