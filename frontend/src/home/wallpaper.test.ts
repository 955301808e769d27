import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";
import { answerImages } from "../test/images";
import { loadHomeWallpaper, showWallpapers, wallpapersFor } from "./wallpaper";

const PUBLIC = join(__dirname, "../../public");

/** Width and height of a baseline or progressive JPEG, from its frame header. */
function jpegSize(bytes: Buffer): [number, number] {
  for (let at = 2; at < bytes.length; at += 2 + bytes.readUInt16BE(at + 2)) {
    const marker = bytes[at + 1];
    if (marker >= 0xc0 && marker <= 0xc2) return [bytes.readUInt16BE(at + 7), bytes.readUInt16BE(at + 5)];
  }
  throw new Error("no frame header");
}

describe("wallpapersFor", () => {
  it.each([
    ["an ordinary screen", 1, "/minecraft.wallpaper.window.jpg", "/minecraft.wallpaper.home.jpg"],
    ["one and a half", 1.5, "/minecraft.wallpaper.window@2x.jpg", "/minecraft.wallpaper.home@2x.jpg"],
    ["twice the pixels", 2, "/minecraft.wallpaper.window@2x.jpg", "/minecraft.wallpaper.home@2x.jpg"],
    ["more than twice", 3, "/minecraft.wallpaper.window@2x.jpg", "/minecraft.wallpaper.home@2x.jpg"],
  ])("%s", (_name, ratio, plain, home) => {
    expect(wallpapersFor(ratio)).toEqual({ plain, home });
  });

  it("names copies that are shipped and cover the 1200x800 window at their density", () => {
    for (const [ratio, size] of [
      [1, [1422, 800]],
      [2, [2844, 1600]],
    ] as const) {
      const { plain, home } = wallpapersFor(ratio);
      for (const url of [plain, home]) expect([url, jpegSize(readFileSync(join(PUBLIC, url)))]).toEqual([url, size]);
    }
  });
});

describe("showWallpapers", () => {
  afterEach(() => {
    document.documentElement.style.removeProperty("--wallpaper");
    document.documentElement.style.removeProperty("--home-wallpaper");
    vi.unstubAllGlobals();
  });

  it("sets both properties for the screen's density, loading nothing", () => {
    const images = answerImages("load");
    vi.stubGlobal("devicePixelRatio", 2);
    expect(showWallpapers()).toEqual(wallpapersFor(2));
    const style = document.documentElement.style;
    expect(style.getPropertyValue("--wallpaper")).toBe('url("/minecraft.wallpaper.window@2x.jpg")');
    expect(style.getPropertyValue("--home-wallpaper")).toBe('url("/minecraft.wallpaper.home@2x.jpg")');
    expect(images).toHaveLength(0);
  });
});

describe("loadHomeWallpaper", () => {
  it("resolves once the home copy has loaded", async () => {
    const images = answerImages("load");
    await expect(loadHomeWallpaper()).resolves.toBeUndefined();
    expect(images.map((i) => i.getAttribute("src"))).toEqual(["/minecraft.wallpaper.home.jpg"]);
  });

  it("rejects when it cannot be loaded", async () => {
    answerImages("error");
    await expect(loadHomeWallpaper()).rejects.toThrow("/minecraft.wallpaper.home.jpg");
  });
});
