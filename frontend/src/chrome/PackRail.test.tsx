import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BAR_DELAY_MS, entranceDelays, PackRail, type RailItem } from "./PackRail";

const packs: RailItem[] = ["A", "B", "C"].map((name) => ({ id: name.toLowerCase(), name, icon: `/${name}.png` }));

// jsdom lays nothing out: each pack button reports a box by its position in
// the column, the first pack lowest (rail top at 0).
function layOut() {
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    const label = this.getAttribute("aria-label");
    const index = packs.findIndex((p) => p.name === label);
    const top = index < 0 ? 0 : 600 - 52 * index;
    return { top, height: index < 0 ? 800 : 48, left: 0, right: 0, bottom: 0, width: 0, x: 0, y: 0, toJSON() {} } as DOMRect;
  });
}

function renderRail(props: Partial<Parameters<typeof PackRail>[0]> = {}) {
  const onSelect = vi.fn();
  const onSettingsClick = vi.fn();
  const result = render(
    <PackRail modpacks={packs} selectedId="a" onSelect={onSelect} onSettingsClick={onSettingsClick} logoSrc="/icon.png" {...props} />,
  );
  return { ...result, onSelect, onSettingsClick };
}

const bar = () => document.querySelector<HTMLElement>(".pack-rail__bar")!;
const tooltip = () => document.querySelector<HTMLElement>(".pack-rail__tooltip")!;
const advance = (ms: number) => act(() => void vi.advanceTimersByTime(ms));

beforeEach(() => {
  vi.useFakeTimers();
  layOut();
});
afterEach(() => vi.useRealTimers());

describe("PackRail", () => {
  it("stacks the packs from the bottom up, with the entrance delays of their positions", () => {
    const { container } = renderRail();
    const buttons = [...container.querySelectorAll<HTMLElement>(".pack-rail__pack")];
    expect(buttons.map((b) => b.getAttribute("aria-label"))).toEqual(["A", "B", "C"]);
    expect(buttons.map((b) => b.querySelector("img")!.style.animationDelay)).toEqual(["160ms", "215ms", "270ms"]);
    expect(container.querySelector<HTMLElement>(".pack-rail__divider")!.style.animationDelay).toBe("415ms");
    expect(screen.getByRole("button", { name: "Settings" }).style.animationDelay).toBe("485ms");
    expect(entranceDelays(0)).toMatchObject({ divider: 250, settings: 320 });
  });

  it("adds its keyframes element to the page once", () => {
    renderRail();
    renderRail();
    const styles = document.querySelectorAll("#vesko-nav-keyframes");
    expect(styles).toHaveLength(1);
    expect(styles[0].textContent).toContain("@keyframes vn-icon-enter");
  });

  it("grows the bar 60 ms after mount and glides it to a new selection 60 ms later", async () => {
    const { onSelect, rerender } = renderRail({ selectedId: "b" });
    expect(bar().style.height).toBe("0px");
    await advance(BAR_DELAY_MS - 1);
    expect(bar().style.height).toBe("0px");
    await advance(1);
    expect([bar().style.top, bar().style.height]).toEqual(["548px", "48px"]);
    fireEvent.click(screen.getByRole("button", { name: "C" }));
    expect(onSelect).toHaveBeenCalledWith("c");
    rerender(<PackRail modpacks={packs} selectedId="c" onSelect={onSelect} onSettingsClick={() => {}} logoSrc="/icon.png" />);
    expect(screen.getByRole("button", { name: "C" })).toHaveAttribute("aria-current", "true");
    await advance(BAR_DELAY_MS - 1);
    expect(bar().style.top).toBe("548px");
    await advance(1);
    expect(bar().style.top).toBe("496px");
  });

  it("measures again when the window reports a resize", async () => {
    renderRail();
    await advance(BAR_DELAY_MS);
    expect(bar().style.top).toBe("600px");
    vi.mocked(HTMLElement.prototype.getBoundingClientRect).mockImplementation(
      () => ({ top: 0, height: 40 }) as DOMRect,
    );
    await act(() => void window.dispatchEvent(new Event("resize")));
    expect([bar().style.top, bar().style.height]).toEqual(["0px", "40px"]);
  });

  it.each([
    ["absent", undefined],
    ["not in the list", "zzz"],
  ])("selects the first pack when selectedId is %s", (_name, selectedId) => {
    renderRail({ selectedId });
    expect(screen.getByRole("button", { name: "A" })).toHaveAttribute("aria-current", "true");
  });

  it("calls onSelect again for the already selected pack", () => {
    const { onSelect } = renderRail();
    fireEvent.click(screen.getByRole("button", { name: "A" }));
    fireEvent.click(screen.getByRole("button", { name: "A" }));
    expect(onSelect.mock.calls).toEqual([["a"], ["a"]]);
  });

  it("shows no pack buttons and no bar without packs, and still the settings button", () => {
    const { onSettingsClick } = renderRail({ modpacks: [], selectedId: undefined });
    expect(document.querySelectorAll(".pack-rail__pack")).toHaveLength(0);
    expect(document.querySelector(".pack-rail__bar")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(onSettingsClick).toHaveBeenCalledOnce();
  });

  it("moves the tooltip with the pointer and fades it out in place", () => {
    renderRail();
    expect(tooltip()).toHaveAttribute("aria-hidden", "true");
    fireEvent.mouseEnter(screen.getByRole("button", { name: "B" }));
    expect([tooltip().textContent, tooltip().style.top, tooltip().style.opacity]).toEqual(["B", "572px", "1"]);
    fireEvent.mouseLeave(screen.getByRole("button", { name: "B" }));
    fireEvent.mouseEnter(screen.getByRole("button", { name: "C" }));
    expect([tooltip().textContent, tooltip().style.top]).toEqual(["C", "520px"]);
    fireEvent.mouseLeave(screen.getByRole("button", { name: "C" }));
    expect([tooltip().textContent, tooltip().style.top, tooltip().style.opacity]).toEqual(["C", "520px", "0"]);
    expect(tooltip().style.transform).toBe("translateY(-50%) translateX(-6px)");
  });

  it("lights the selected and the hovered pack, and raises only the hovered one", () => {
    renderRail();
    const [a, b, c] = ["A", "B", "C"].map((name) => screen.getByRole("button", { name }));
    fireEvent.mouseEnter(b);
    expect([a.style.transform, b.style.transform, c.style.transform]).toEqual(["scale(1)", "scale(1.1)", "scale(1)"]);
    expect(c.querySelector("img")!.style.filter).toBe("saturate(0.65) brightness(0.88)");
    expect(b.querySelector("img")!.style.filter).toBe("saturate(1) brightness(1)");
    expect(a.style.background).toBe("rgba(255, 255, 255, 0.07)");
  });

  it("hides the tooltip and drops the hover look with a pack that leaves the list under the pointer", () => {
    const { rerender } = renderRail();
    fireEvent.mouseEnter(screen.getByRole("button", { name: "B" }));
    expect(tooltip().style.opacity).toBe("1");
    const replaced = [packs[0], { id: "d", name: "D", icon: "/D.png" }, packs[2]];
    rerender(<PackRail modpacks={replaced} selectedId="a" onSelect={() => {}} onSettingsClick={() => {}} logoSrc="/icon.png" />);
    expect(tooltip().style.opacity).toBe("0");
    expect(screen.getByRole("button", { name: "D" }).style.transform).toBe("scale(1)");
  });

  it("removes its resize listener and its pending bar timer at unmount", () => {
    const added = vi.spyOn(window, "addEventListener");
    const removed = vi.spyOn(window, "removeEventListener");
    const { unmount } = renderRail();
    const resize = added.mock.calls.filter(([type]) => type === "resize");
    expect(resize.length).toBeGreaterThan(0);
    expect(vi.getTimerCount()).toBeGreaterThan(0);
    unmount();
    for (const [type, listener] of resize) expect(removed).toHaveBeenCalledWith(type, listener);
    expect(vi.getTimerCount()).toBe(0);
  });
});
