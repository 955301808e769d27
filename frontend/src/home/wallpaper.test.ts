import { afterEach, describe, expect, it, vi } from "vitest";
import { bakeHomeLook, coverSize, loadWallpaper, resetWallpaper, WALLPAPER_URL } from "./wallpaper";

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

describe("bakeHomeLook", () => {
  const pixel = (data: Uint8ClampedArray, x: number, y: number, w: number) => [...data.slice((y * w + x) * 4, (y * w + x) * 4 + 4)];

  it.each([
    ["a grey is brightened and stays grey", [100, 100, 100], [135, 135, 135]],
    ["brightening stops at white before the saturation", [200, 0, 0], [225, 8, 8]],
    ["black stays black", [0, 0, 0], [0, 0, 0]],
  ])("%s", (_name, rgb, expected) => {
    const data = new Uint8ClampedArray([...rgb, 255]);
    bakeHomeLook(data, 1, 1, 0);
    expect(pixel(data, 0, 0, 1)).toEqual([...expected, 255]);
  });

  it("blurs by one pixel, leaving the edges and the transparency", () => {
    const w = 5;
    const data = new Uint8ClampedArray(w * w * 4);
    for (let i = 3; i < data.length; i += 4) data[i] = 255;
    data.set([100, 100, 100], (2 * w + 2) * 4);
    bakeHomeLook(data, w, w, 1);
    expect(pixel(data, 2, 2, w)).toEqual([34, 34, 34, 255]);
    expect(pixel(data, 3, 2, w)).toEqual([17, 17, 17, 255]);
    expect(pixel(data, 3, 3, w)).toEqual([8, 8, 8, 255]);
    expect(pixel(data, 0, 0, w)).toEqual([0, 0, 0, 255]);
  });
});

describe("loadWallpaper", () => {
  afterEach(() => {
    resetWallpaper();
    document.documentElement.style.removeProperty("--wallpaper");
    document.documentElement.style.removeProperty("--home-wallpaper");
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
    expect(first).toEqual({ plain: WALLPAPER_URL, home: WALLPAPER_URL });
    expect(second).toBe(first);
    expect(images).toHaveLength(1);
    expect(images[0].getAttribute("src")).toBe(WALLPAPER_URL);
    expect(document.documentElement.style.getPropertyValue("--wallpaper")).toBe(`url("${WALLPAPER_URL}")`);
    expect(document.documentElement.style.getPropertyValue("--home-wallpaper")).toBe(`url("${WALLPAPER_URL}")`);
  });

  it("rejects and sets nothing when the image cannot be loaded", async () => {
    answerImages("error");
    await expect(loadWallpaper()).rejects.toThrow(WALLPAPER_URL);
    expect(document.documentElement.style.getPropertyValue("--wallpaper")).toBe("");
  });
});
