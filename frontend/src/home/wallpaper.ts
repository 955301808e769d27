// The game wallpaper as the page shows it. The full image is 3840 by 2160
// pixels, but the window shows it at most at the window's size: drawn from
// the full image, the web view would keep about a hundred megabytes of
// decoded, scaled and filtered pixels for as long as the launcher is open. So
// the artwork script (scripts/make-artwork.py) ships copies at the size at
// which the wallpaper covers the window, once and twice the window's pixels:
//
// - `--wallpaper`: the plain copy, behind the sign-in screen;
// - `--home-wallpaper`: the copy with the home screen's wallpaper filter
//   (brightness 1.35, saturation 0.85, a 1 px blur) already applied, so that
//   the home screen's faint wallpaper layer needs no filter of its own.
//
// The two properties are set on the document element. Nothing is drawn or
// computed here: the page only picks the copies for the screen's density.

export interface Wallpapers {
  plain: string;
  home: string;
}

/** The copies for a screen of `pixelRatio` device pixels per CSS pixel. */
export function wallpapersFor(pixelRatio: number): Wallpapers {
  const suffix = pixelRatio > 1 ? "@2x" : "";
  return { plain: `/minecraft.wallpaper.window${suffix}.jpg`, home: `/minecraft.wallpaper.home${suffix}.jpg` };
}

/** Sets `--wallpaper` and `--home-wallpaper` for this window's screen. */
export function showWallpapers(win: Window = window): Wallpapers {
  const copies = wallpapersFor(win.devicePixelRatio || 1);
  const style = win.document.documentElement.style;
  style.setProperty("--wallpaper", `url("${copies.plain}")`);
  style.setProperty("--home-wallpaper", `url("${copies.home}")`);
  return copies;
}

/**
 * Loads the home screen's copy as an image; resolves once it has loaded,
 * rejects when it cannot be loaded.
 */
export function loadHomeWallpaper(win: Window = window): Promise<void> {
  return new Promise<void>((resolve, reject) => {
    const { home } = wallpapersFor(win.devicePixelRatio || 1);
    const image = win.document.createElement("img");
    image.onload = () => resolve();
    image.onerror = () => reject(new Error(`cannot load ${home}`));
    image.src = home;
  });
}
