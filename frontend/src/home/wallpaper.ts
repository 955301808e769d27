// The game wallpaper, loaded once for the whole page. It is 3840 by 2160
// pixels, but the window shows it at most at the window's size: drawn from
// the full image, the web view keeps about a hundred megabytes of decoded and
// scaled pixels for as long as the launcher is open. So the image is drawn
// once into a canvas of the size it covers the window at, and the page shows
// that copy (the same pixels on screen). The copy's address goes to the
// document element's `--wallpaper` property, which the sign-in screen and the
// home screen's wallpaper layer read.

export const WALLPAPER_URL = "/minecraft.wallpaper.jpg";

let loading: Promise<string> | null = null;

/** The size at which an image of `width` by `height` covers the view. */
export function coverSize(width: number, height: number, viewWidth: number, viewHeight: number, pixelRatio = 1) {
  const scale = Math.min(1, Math.max(viewWidth / width, viewHeight / height) * pixelRatio);
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

function scaledCopy(image: HTMLImageElement, win: Window): Promise<string> {
  const { width, height } = coverSize(image.naturalWidth, image.naturalHeight, win.innerWidth, win.innerHeight, win.devicePixelRatio || 1);
  const canvas = win.document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  if (!context || typeof canvas.toBlob !== "function") return Promise.resolve(WALLPAPER_URL);
  context.drawImage(image, 0, 0, width, height);
  return new Promise((resolve) => {
    canvas.toBlob(
      (blob) => {
        canvas.width = canvas.height = 0;
        resolve(blob ? URL.createObjectURL(blob) : WALLPAPER_URL);
      },
      "image/jpeg",
      0.92,
    );
  });
}

/**
 * Loads the wallpaper once; resolves with the address the page shows it by
 * (and sets `--wallpaper`), rejects when it cannot be loaded.
 */
export function loadWallpaper(win: Window = window): Promise<string> {
  loading ??= new Promise<HTMLImageElement>((resolve, reject) => {
    const image = win.document.createElement("img");
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(`cannot load ${WALLPAPER_URL}`));
    image.src = WALLPAPER_URL;
  })
    .then((image) => scaledCopy(image, win).catch(() => WALLPAPER_URL))
    .then((url) => {
      win.document.documentElement.style.setProperty("--wallpaper", `url("${url}")`);
      return url;
    });
  return loading;
}

/** Forgets the loaded wallpaper (tests). */
export function resetWallpaper() {
  loading = null;
}
