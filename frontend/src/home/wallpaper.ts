// The game wallpaper, loaded once for the whole page. It is 3840 by 2160
// pixels, but the window shows it at most at the window's size: drawn from
// the full image, the web view keeps about a hundred megabytes of decoded,
// scaled and filtered pixels for as long as the launcher is open. So the image
// is drawn once into a canvas of the size it covers the window at, and the
// page shows copies of that (the same pixels on screen):
//
// - `--wallpaper`: the plain copy, behind the sign-in screen;
// - `--home-wallpaper`: the copy with the home screen's wallpaper filter
//   (brightness 1.35, saturation 0.85, a 1 px blur) already applied, so that
//   the home screen's faint wallpaper layer needs no filter of its own.
//
// The two properties are set on the document element.

export const WALLPAPER_URL = "/minecraft.wallpaper.jpg";

export interface Wallpapers {
  plain: string;
  home: string;
}

let loading: Promise<Wallpapers> | null = null;

/** The size at which an image of `width` by `height` covers the view. */
export function coverSize(width: number, height: number, viewWidth: number, viewHeight: number, pixelRatio = 1) {
  const scale = Math.min(1, Math.max(viewWidth / width, viewHeight / height) * pixelRatio);
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

// The saturation matrix of CSS filters for 0.85.
const SATURATE = [0.88195, 0.10725, 0.0108, 0.03195, 0.95725, 0.0108, 0.03195, 0.10725, 0.8608];

/**
 * Applies brightness 1.35, then saturation 0.85 (each clamped, as CSS
 * filters are), then a blur of `blurPx` device pixels, to RGBA pixels in place.
 * The blur is passes of the kernel 1 2 1 along rows and columns; two of them
 * make a Gaussian of 1 pixel, and blurs add up in their squares.
 */
export function bakeHomeLook(pixels: Uint8ClampedArray, width: number, height: number, blurPx = 1) {
  const v = new Float32Array(pixels.length);
  for (let i = 0; i < pixels.length; i += 4) {
    const rgb = [0, 1, 2].map((c) => Math.min(255, pixels[i + c] * 1.35));
    for (let c = 0; c < 3; c++) v[i + c] = SATURATE[c * 3] * rgb[0] + SATURATE[c * 3 + 1] * rgb[1] + SATURATE[c * 3 + 2] * rgb[2];
  }
  const line = new Float32Array(Math.max(width, height));
  for (let pass = Math.round(2 * blurPx * blurPx); pass > 0; pass--) {
    // Odd passes along rows, even ones along columns; edges stay as they are.
    const [count, length, step, across] = pass % 2 ? [height, width, 4, width * 4] : [width, height, width * 4, 4];
    for (let n = 0; n < count; n++) {
      for (let c = 0; c < 3; c++) {
        const at = (k: number) => n * across + k * step + c;
        for (let k = 0; k < length; k++) line[k] = v[at(k)];
        for (let k = 1; k < length - 1; k++) v[at(k)] = (line[k - 1] + 2 * line[k] + line[k + 1]) / 4;
      }
    }
  }
  for (let i = 0; i < pixels.length; i += 4) for (let c = 0; c < 3; c++) pixels[i + c] = v[i + c];
}

const toUrl = (canvas: HTMLCanvasElement) =>
  new Promise<string>((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? resolve(URL.createObjectURL(blob)) : reject(new Error("no image"))), "image/jpeg", 0.92),
  );

async function scaledCopies(image: HTMLImageElement, win: Window): Promise<Wallpapers> {
  const ratio = win.devicePixelRatio || 1;
  const { width, height } = coverSize(image.naturalWidth, image.naturalHeight, win.innerWidth, win.innerHeight, ratio);
  const canvas = win.document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  if (!context || typeof canvas.toBlob !== "function") throw new Error("no canvas");
  context.drawImage(image, 0, 0, width, height);
  const plain = await toUrl(canvas);
  const pixels = context.getImageData(0, 0, width, height);
  bakeHomeLook(pixels.data, width, height, ratio);
  context.putImageData(pixels, 0, 0);
  const home = await toUrl(canvas);
  canvas.width = canvas.height = 0;
  return { plain, home };
}

/**
 * Loads the wallpaper once; resolves with the addresses the page shows it by
 * (and sets `--wallpaper` and `--home-wallpaper`), rejects when it cannot be
 * loaded. Where no copy can be made, both are the image itself (the home
 * layer then shows it without its filter, a faint difference at its opacity).
 */
export function loadWallpaper(win: Window = window): Promise<Wallpapers> {
  loading ??= new Promise<HTMLImageElement>((resolve, reject) => {
    const image = win.document.createElement("img");
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(`cannot load ${WALLPAPER_URL}`));
    image.src = WALLPAPER_URL;
  })
    .then((image) => scaledCopies(image, win).catch(() => ({ plain: WALLPAPER_URL, home: WALLPAPER_URL })))
    .then((urls) => {
      const style = win.document.documentElement.style;
      style.setProperty("--wallpaper", `url("${urls.plain}")`);
      style.setProperty("--home-wallpaper", `url("${urls.home}")`);
      return urls;
    });
  return loading;
}

/** Forgets the loaded wallpaper (tests). */
export function resetWallpaper() {
  loading = null;
}
