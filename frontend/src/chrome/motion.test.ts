import { afterEach, describe, expect, it, vi } from "vitest";
import { motionState, watchMotion, type MotionInputs } from "./motion";

const base: MotionInputs = { visible: true, focused: true, reducedMotion: false, softwareRendering: false };

describe("motion state", () => {
  it.each<[string, Partial<MotionInputs>, string]>([
    ["shown and focused", {}, "running"],
    ["not focused", { focused: false }, "paused"],
    ["hidden (minimised)", { visible: false }, "paused"],
    ["hidden and not focused", { visible: false, focused: false }, "paused"],
    ["reduced motion asked", { reducedMotion: true }, "still"],
    ["drawn without a graphics processor", { softwareRendering: true }, "still"],
    ["reduced motion while not focused", { reducedMotion: true, focused: false }, "still"],
  ])("%s: %s", (_name, change, expected) => {
    expect(motionState({ ...base, ...change })).toBe(expected);
  });
});

describe("watchMotion", () => {
  let stop: (() => void) | undefined;
  afterEach(() => {
    stop?.();
    stop = undefined;
    delete document.documentElement.dataset.motion;
    vi.unstubAllGlobals();
  });

  function preference(reduced: boolean) {
    const listeners = new Set<() => void>();
    const query = {
      matches: reduced,
      addEventListener: (_: string, l: () => void) => listeners.add(l),
      removeEventListener: (_: string, l: () => void) => listeners.delete(l),
    };
    vi.stubGlobal("matchMedia", () => query as unknown as MediaQueryList);
    return {
      set(value: boolean) {
        query.matches = value;
        listeners.forEach((l) => l());
      },
    };
  }

  const motion = () => document.documentElement.dataset.motion;

  it("follows the window's focus and visibility, and the motion preference", () => {
    const focus = vi.spyOn(document, "hasFocus").mockReturnValue(true);
    let visibility: DocumentVisibilityState = "visible";
    vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
    const reduced = preference(false);
    stop = watchMotion({ softwareRendering: false });
    expect(motion()).toBe("running");

    focus.mockReturnValue(false);
    window.dispatchEvent(new Event("blur"));
    expect(motion()).toBe("paused");
    focus.mockReturnValue(true);
    window.dispatchEvent(new Event("focus"));
    expect(motion()).toBe("running");

    visibility = "hidden";
    document.dispatchEvent(new Event("visibilitychange"));
    expect(motion()).toBe("paused");
    visibility = "visible";
    document.dispatchEvent(new Event("visibilitychange"));
    expect(motion()).toBe("running");

    reduced.set(true);
    expect(motion()).toBe("still");
    reduced.set(false);
    expect(motion()).toBe("running");

    stop();
    stop = undefined;
    focus.mockReturnValue(false);
    window.dispatchEvent(new Event("blur"));
    expect(motion()).toBe("running");
  });

  it("rests for good where the page is drawn without a graphics processor", () => {
    vi.spyOn(document, "hasFocus").mockReturnValue(true);
    preference(false);
    stop = watchMotion({ softwareRendering: true });
    expect(motion()).toBe("still");
    window.dispatchEvent(new Event("focus"));
    expect(motion()).toBe("still");
  });
});
