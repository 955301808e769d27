import { afterEach, describe, expect, it, vi } from "vitest";
import { coverSize, loadWallpaper, resetWallpaper, WALLPAPER_URL } from "./wallpaper";

describe("coverSize", () => {
  it.each([
    ["the launcher window", [3840, 2160, 1200, 800, 1], { width: 1422, height: 800 }],
    ["a wide view", [3840, 2160, 2000, 800, 1], { width: 2000, height: 1125 }],
    ["twice the pixels", [3840, 2160, 1200, 800, 2], { width: 2844, height: 1600 }],
    ["never larger than the image", [3840, 2160, 1200, 800, 4], { width: 3840, height: 2160 }],
  ] as const)("%s", (_name, [w, h, vw, vh, ratio], expected) => {
    expect(coverSize(w, h, vw, vh, ratio)).toEqual(expected);
  });
});

describe("loadWallpaper", () => {
  afterEach(() => {
    resetWallpaper();
    document.documentElement.style.removeProperty("--wallpaper");
  });

  function answerImages(outcome: "load" | "error") {
    const created: HTMLImageElement[] = [];
    const real = document.createElement.bind(document);
    vi.spyOn(document, "createElement").mockImplementation((tag: string, options?: ElementCreationOptions) => {
      const element = real(tag, options);
      if (tag === "img") {
        created.push(element as HTMLImageElement);
        queueMicrotask(() => (element as HTMLImageElement)[outcome === "load" ? "onload" : "onerror"]?.(new Event(outcome)));
      }
      return element;
    });
    return created;
  }

  it("loads the image once and shows it through --wallpaper (the image itself where no canvas draws)", async () => {
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
    const images = answerImages("load");
    const [first, second] = await Promise.all([loadWallpaper(), loadWallpaper()]);
    expect(first).toBe(WALLPAPER_URL);
    expect(second).toBe(first);
    expect(images).toHaveLength(1);
    expect(images[0].getAttribute("src")).toBe(WALLPAPER_URL);
    expect(document.documentElement.style.getPropertyValue("--wallpaper")).toBe(`url("${WALLPAPER_URL}")`);
  });

  it("rejects and sets nothing when the image cannot be loaded", async () => {
    answerImages("error");
    await expect(loadWallpaper()).rejects.toThrow(WALLPAPER_URL);
    expect(document.documentElement.style.getPropertyValue("--wallpaper")).toBe("");
  });
});
