import { act, render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { homeProps, newsItem, pack } from "../test/fixtures";
import { answerImages } from "../test/images";
import { PackHome } from "./PackHome";

// The home screen's wallpaper layer: it waits at scale 1.05 and, once its copy
// has loaded, eases to scale 1 over 8 s; a wallpaper that cannot be loaded
// leaves it at 1.05.

const props = (name: string) => homeProps({ pack: pack(name), latestNews: newsItem(name) });

const layer = () => document.querySelector<HTMLElement>(".home-wallpaper")!;
const scaleOf = (element: HTMLElement) => {
  const transform = element.style.transform;
  return transform === "none" ? 1 : Number(/^scale\(([\d.]+)\)$/.exec(transform)?.[1]);
};
const settle = () => act(async () => {});

// (Rendered twice, the first test is slow on a loaded machine.)
describe("the home wallpaper's scale-in", { timeout: 20000 }, () => {
  it("waits at 1.05 until the copy has loaded, then eases to 1 over 8 s, once", async () => {
    const images = answerImages("load");
    const { rerender } = render(<PackHome {...props("p1")} />);
    expect(scaleOf(layer())).toBe(1.05);
    await settle();
    expect(images.map((i) => i.getAttribute("src"))).toEqual(["/minecraft.wallpaper.home.jpg"]);
    expect(scaleOf(layer())).toBe(1);
    // The change of scale is the one that eases: 8 s, with the page's curve.
    expect(layer().style.transition).toBe("transform 8s cubic-bezier(0.16, 1, 0.3, 1)");
    expect(layer().style.backgroundImage).toBe("var(--home-wallpaper, none)");
    // A new pack re-renders the screen without loading or easing in again.
    rerender(<PackHome {...props("p2")} />);
    await settle();
    expect(images).toHaveLength(1);
    expect(scaleOf(layer())).toBe(1);
  });

  it("stays at 1.05 when the wallpaper cannot be loaded", async () => {
    const images = answerImages("error");
    render(<PackHome {...props("p1")} />);
    await settle();
    expect(images).toHaveLength(1);
    expect(scaleOf(layer())).toBe(1.05);
  });
});
