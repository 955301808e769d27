import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fake } from "../test/fakeShell";
import { DragRegions } from "./DragRegions";
import { SplashBrand } from "./SplashBrand";
import { WindowControls } from "./WindowControls";

vi.mock("../shell", () => import("../test/fakeShell"));

beforeEach(() => fake.reset());

describe("window chrome", () => {
  it.each([
    ["Minimize", "plugin:window|minimize"],
    ["Close", "plugin:window|close"],
  ])("%s asks the shell for %s and ignores a failure", async (label, command) => {
    fake.on(command, () => Promise.reject("no window"));
    render(<WindowControls />);
    fireEvent.click(screen.getByRole("button", { name: label }));
    await Promise.resolve();
    expect(fake.commands()).toEqual([command]);
  });

  it("starts a window drag on a primary press of a drag strip only", () => {
    const { container } = render(<DragRegions />);
    const strips = container.querySelectorAll(".drag-region");
    expect(strips).toHaveLength(2);
    fireEvent.mouseDown(strips[0], { button: 2 });
    fireEvent.mouseDown(strips[1], { button: 0 });
    expect(fake.commands()).toEqual(["plugin:window|start_dragging"]);
  });
});

describe("splash timeline", () => {
  let frames: FrameRequestCallback[] = [];
  const drawFrame = () => act(() => frames.splice(0).forEach((f) => f(performance.now())));
  const advance = (ms: number) => act(() => void vi.advanceTimersByTime(ms));
  beforeEach(() => {
    vi.useFakeTimers();
    frames = [];
    vi.stubGlobal("requestAnimationFrame", (f: FrameRequestCallback) => frames.push(f));
    vi.stubGlobal("cancelAnimationFrame", () => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("counts from the splash's first frame on screen, however late it comes", async () => {
    const onComplete = vi.fn();
    const { container } = render(<SplashBrand onComplete={onComplete} />);
    const brand = () => container.querySelector(".splash-brand")!;
    await advance(5000); // a loaded machine: nothing drawn yet
    expect(brand()).not.toHaveClass("dissolving");
    await drawFrame(); // the frame before the first one is drawn
    await drawFrame(); // the first frame is on screen
    await advance(999);
    expect(brand()).not.toHaveClass("dissolving");
    await advance(1);
    expect(brand()).toHaveClass("dissolving");
    expect(container.querySelector(".splash-layer")).toHaveClass("dissolving");
    await advance(599);
    expect(onComplete).not.toHaveBeenCalled();
    await advance(1);
    expect(onComplete).toHaveBeenCalledOnce();
  });

  it("cancels its timers when it goes away", async () => {
    const onComplete = vi.fn();
    const { unmount } = render(<SplashBrand onComplete={onComplete} />);
    await drawFrame();
    await drawFrame();
    unmount();
    await advance(2000);
    expect(onComplete).not.toHaveBeenCalled();
  });
});
