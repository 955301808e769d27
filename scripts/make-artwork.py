#!/usr/bin/python3
"""Draws the launcher's artwork from nothing but code, so it can be remade:

  frontend/public/icon.png                 the network's logo mark, 400x400,
                                           palette colours with transparency
  frontend/public/icon.svg                 the same mark as the page's icon
  frontend/public/minecraft.wallpaper.jpg  a dark dusky landscape of blocky
                                           hills, 3840x2160
  frontend/public/minecraft.wallpaper.window.jpg, ...window@2x.jpg
                                           the same at the size at which it
                                           covers the 1200x800 window (1422x800),
                                           and at twice that for high-density
                                           screens: what the page shows
  frontend/public/minecraft.wallpaper.home.jpg, ...home@2x.jpg
                                           the same two with the home screen's
                                           wallpaper filter already applied
  config/icons/32x32.png, 32x32.rgba       the window icon (the .rgba holds the
                                           same pixels, 8-bit RGBA, 4,096 bytes)
  config/icons/128x128.png, 128x128@2x.png, icon.ico
                                           packaging icons that follow it

The mark: a violet hexagonal badge with a white "V" and a small block above
it. Needs python3-pil and python3-numpy (scripts/install-deps.sh). The
wallpaper's noise is seeded, so a run gives the same files every time.

usage: scripts/make-artwork.py [repository root]
"""
import io
import math
import os
import struct
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
PUBLIC = os.path.join(ROOT, "frontend", "public")
ICONS = os.path.join(ROOT, "config", "icons")

# The Windows icon group's sizes, in its order (src/platform/windows_resources.hpp).
ICON_GROUP_SIZES = (32, 16, 24, 48, 64, 256)

# --- the mark, on a 400-unit square ----------------------------------------------

UNIT = 400
TOP, BOTTOM = (0xc4, 0xb5, 0xff), (0x5b, 0x3d, 0xf5)  # badge gradient, top left to bottom right
V_COLOUR = (0xf6, 0xf4, 0xff)
SHADE = (0x2a, 0x17, 0x8f)


def hexagon(cx=200, cy=200, r=176):
    """A hexagon standing on a corner, as (x, y) pairs."""
    return [(cx + r * math.sin(math.radians(a)), cy - r * math.cos(math.radians(a))) for a in range(0, 360, 60)]


def chevron():
    """The bold V: two strokes meeting at the bottom."""
    return [(104, 138), (158, 138), (200, 236), (242, 138), (296, 138), (222, 300), (178, 300)]


def block():
    """A small cube above the V: top, left and right faces."""
    cx, cy, s = 200, 112, 30
    top = [(cx, cy - s * 0.58), (cx + s, cy), (cx, cy + s * 0.58), (cx - s, cy)]
    left = [(cx - s, cy), (cx, cy + s * 0.58), (cx, cy + s * 1.5), (cx - s, cy + s * 0.92)]
    right = [(cx + s, cy), (cx, cy + s * 0.58), (cx, cy + s * 1.5), (cx + s, cy + s * 0.92)]
    return top, left, right


BLOCK_SHADES = ((0xff, 0xff, 0xff), (0xd9, 0xd2, 0xff), (0xb3, 0xa6, 0xff))


def render_mark(size):
    """The mark at `size` pixels, drawn four times larger and scaled down."""
    big = size * 4
    k = big / UNIT
    scale = lambda pts: [(x * k, y * k) for x, y in pts]
    # The badge: a hexagon with rounded corners (a thick outline of the same
    # shape with round joins).
    mask = Image.new("L", (big, big), 0)
    d = ImageDraw.Draw(mask)
    hexa = scale(hexagon(r=160))
    d.polygon(hexa, fill=255)
    d.line(hexa + hexa[:1], fill=255, width=int(32 * k), joint="curve")
    for x, y in hexa:
        d.ellipse([x - 16 * k, y - 16 * k, x + 16 * k, y + 16 * k], fill=255)
    yy, xx = np.mgrid[0:big, 0:big].astype(np.float32) / big
    t = np.clip((xx * 0.45 + yy * 0.55), 0, 1)[..., None]
    colour = np.array(TOP, np.float32) * (1 - t) + np.array(BOTTOM, np.float32) * t
    # A soft light from the top left.
    glow = np.exp(-(((xx - 0.32) ** 2 + (yy - 0.25) ** 2) / 0.05))[..., None]
    colour = np.clip(colour + glow * 28, 0, 255)
    badge = Image.fromarray(colour.astype(np.uint8), "RGB").convert("RGBA")
    badge.putalpha(mask)
    # The V with a shade under it, and the block.
    shade = Image.new("L", (big, big), 0)
    ImageDraw.Draw(shade).polygon(scale([(x + 6, y + 10) for x, y in chevron()]), fill=150)
    shade = shade.filter(ImageFilter.GaussianBlur(8 * k))
    shade_layer = Image.new("RGBA", (big, big), SHADE + (0,))
    shade_layer.putalpha(Image.fromarray((np.asarray(shade, np.float32) * np.asarray(mask, np.float32) / 255).astype(np.uint8)))
    badge = Image.alpha_composite(badge, shade_layer)
    d = ImageDraw.Draw(badge)
    d.polygon(scale(chevron()), fill=V_COLOUR + (255,))
    for face, shade_colour in zip(block(), BLOCK_SHADES):
        d.polygon(scale(face), fill=shade_colour + (255,))
    return badge.resize((size, size), Image.LANCZOS)


def mark_svg():
    pts = lambda p: " ".join(f"{x:.1f},{y:.1f}" for x, y in p)
    faces = "".join(f'<polygon points="{pts(f)}" fill="#{c[0]:02x}{c[1]:02x}{c[2]:02x}"/>'
                    for f, c in zip(block(), BLOCK_SHADES))
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 400">'
        '<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">'
        f'<stop offset="0" stop-color="#{TOP[0]:02x}{TOP[1]:02x}{TOP[2]:02x}"/>'
        f'<stop offset="1" stop-color="#{BOTTOM[0]:02x}{BOTTOM[1]:02x}{BOTTOM[2]:02x}"/>'
        "</linearGradient></defs>"
        f'<polygon points="{pts(hexagon(r=160))}" fill="url(#g)" stroke="url(#g)" stroke-width="32" stroke-linejoin="round"/>'
        f'<polygon points="{pts(chevron())}" fill="#{V_COLOUR[0]:02x}{V_COLOUR[1]:02x}{V_COLOUR[2]:02x}"/>'
        f"{faces}</svg>\n"
    )


def palette_png(image):
    """RGBA to palette colours with transparency (at most 256 entries). A fine
    seeded grain first, so that the badge's gradient shows no contour lines."""
    pixels = np.asarray(image).astype(np.float32)
    pixels[..., :3] += np.random.default_rng(5).uniform(-3, 3, pixels[..., :3].shape)
    grained = Image.fromarray(np.clip(pixels, 0, 255).astype(np.uint8), "RGBA")
    return grained.quantize(colors=256, method=Image.Quantize.FASTOCTREE, kmeans=4)


def ico(images):
    """A Windows icon file of 32-bit bitmaps, in the given order."""
    entries, blobs = b"", b""
    offset = 6 + 16 * len(images)
    for image in images:
        w, h = image.size
        pixels = np.asarray(image.convert("RGBA"))[::-1, :, [2, 1, 0, 3]].tobytes()  # bottom-up BGRA
        mask_row = ((w + 31) // 32) * 4
        header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(pixels), 0, 0, 0, 0)
        blob = header + pixels + b"\0" * (mask_row * h)
        entries += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(blob), offset)
        blobs += blob
        offset += len(blob)
    return struct.pack("<HHH", 0, 1, len(images)) + entries + blobs


# --- the wallpaper ------------------------------------------------------------------

W, H = 3840, 2160


def mix(a, b, t):
    return a * (1 - t) + b * t


def rgb(hex_colour):
    return np.array([int(hex_colour[i:i + 2], 16) for i in (1, 3, 5)], np.float32)


def sky(rng):
    y = (np.arange(H, dtype=np.float32) / H)[:, None, None]
    stops = [(0.0, rgb("#07081a")), (0.35, rgb("#171536")), (0.55, rgb("#3a2452")),
             (0.66, rgb("#7a3d5c")), (0.72, rgb("#b8604a"))]
    colour = np.zeros((H, 1, 3), np.float32)
    for (y0, c0), (y1, c1) in zip(stops, stops[1:]):
        t = np.clip((y - y0) / (y1 - y0), 0, 1)
        inside = (y >= y0) & (y <= y1)
        colour = np.where(inside, mix(c0, c1, t), colour)
    colour = np.where(y > stops[-1][0], stops[-1][1], colour)
    image = np.repeat(colour, W, axis=1)
    # The sun, just set: a warm glow on the horizon.
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    d2 = ((xx - W * 0.68) / W) ** 2 + ((yy - H * 0.70) / H * 1.8) ** 2
    image += np.exp(-d2 / 0.018)[..., None] * rgb("#ff9a5a") * 0.45
    image += np.exp(-d2 / 0.0015)[..., None] * rgb("#ffd3a0") * 0.35
    # Stars in the upper sky, fading toward the dusk.
    count = 900
    sx, sy = rng.integers(0, W, count), (rng.random(count) ** 1.6 * H * 0.5).astype(int)
    bright = (rng.random(count) * 120 + 40) * (1 - sy / (H * 0.5))
    for x, yv, b in zip(sx, sy, bright):
        size = 3 if b > 130 else 2
        image[yv:yv + size, x:x + size] += b
    return image


def ridge(rng, block, base, amplitude, waves):
    """A blocky skyline: one height per column of `block` pixels, in whole blocks."""
    columns = W // block + 2
    x = np.arange(columns, dtype=np.float32)
    h = np.full(columns, base, np.float32)
    for length, weight in waves:
        h += amplitude * weight * np.sin(x * block / length * 2 * math.pi + rng.random() * 6.28)
    h += np.cumsum(rng.normal(0, amplitude * 0.04, columns))
    h = np.round(h / block) * block
    return np.repeat(h, block)[:W]


def landscape(image, rng):
    haze = rgb("#6a3b5e")
    layers = [  # block, skyline height, amplitude, colour, haze
        (24, H * 0.66, H * 0.05, rgb("#3b2547"), 0.55),
        (36, H * 0.72, H * 0.07, rgb("#24182f"), 0.35),
        (56, H * 0.80, H * 0.08, rgb("#140f1d"), 0.16),
        (88, H * 0.90, H * 0.07, rgb("#09070d"), 0.0),
    ]
    yy = np.arange(H, dtype=np.float32)[:, None]
    for block, base, amplitude, colour, fog in layers:
        top = ridge(rng, block, H - base, amplitude, [(W * 0.9, 1.0), (W * 0.37, 0.5), (W * 0.13, 0.25)])
        top = H - top
        solid = yy >= top[None, :]
        depth = np.clip((yy - top[None, :]) / (H * 0.25), 0, 1)
        shade = mix(mix(colour, haze, fog), colour * 0.55, depth[..., None])
        # Lit block tops, facing the sunset.
        rim = (yy >= top[None, :]) & (yy < top[None, :] + block * 0.22)
        shade = np.where(rim[..., None], shade + rgb("#ff9a6a") * (0.10 + fog * 0.10), shade)
        # The block grid, faintly.
        xs = np.arange(W)[None, :]
        grid = ((xs % block) < 2) | (((yy - top[None, :]) % block) < 2)
        shade = np.where(grid[..., None], shade * 0.88, shade)
        image[:] = np.where(solid[..., None], shade, image)
        # Mist rising from the valleys behind the next layer.
        mist = np.exp(-((yy - (H - base + amplitude)) / (H * 0.05)) ** 2)[..., None]
        image[:] = mix(image, haze * 0.9, mist * fog * 0.25)
    # Blocky trees standing on the nearest hills.
    b = 44
    for x in rng.choice(np.arange(2, W // b - 3), 7, replace=False) * b:
        ground = int(top[x:x + b].min())
        trunk = ground - b * 2
        image[trunk:ground, x + b // 3:x + b * 2 // 3] = rgb("#060408")
        image[trunk - b * 2:trunk, x - b:x + b * 2] = rgb("#07050a")
        image[trunk - b * 3:trunk - b * 2, x:x + b] = rgb("#07050a")
    return image


def wallpaper():
    rng = np.random.default_rng(1812)
    image = sky(rng)
    image = landscape(image, rng)
    # A vignette, and fine grain against banding.
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    v = ((xx / W - 0.5) ** 2 * 1.2 + (yy / H - 0.45) ** 2)
    image *= np.clip(1.05 - v * 0.9, 0.55, 1)[..., None]
    image += rng.normal(0, 1.6, image.shape).astype(np.float32)
    return Image.fromarray(np.clip(image, 0, 255).astype(np.uint8), "RGB")


# The window the page fills, and the home screen's filter of its faint
# wallpaper layer: brightness 1.35, then saturation 0.85, then a blur of 1 CSS
# pixel (a Gaussian of that standard deviation), as CSS filters apply them.
WINDOW = (1200, 800)
HOME_BRIGHTNESS, HOME_SATURATION, HOME_BLUR = 1.35, 0.85, 1.0


def cover(image, pixel_ratio):
    """The image at the size at which it covers the window (never larger)."""
    scale = min(1.0, max(WINDOW[0] / image.width, WINDOW[1] / image.height) * pixel_ratio)
    return image.resize((round(image.width * scale), round(image.height * scale)), Image.LANCZOS)


def saturation_matrix(s):
    return np.array([[0.213 + 0.787 * s, 0.715 - 0.715 * s, 0.072 - 0.072 * s],
                     [0.213 - 0.213 * s, 0.715 + 0.285 * s, 0.072 - 0.072 * s],
                     [0.213 - 0.213 * s, 0.715 - 0.715 * s, 0.072 + 0.928 * s]], np.float32)


def home_look(image, pixel_ratio):
    """The home screen's filter applied to `image`, whose pixels are
    `pixel_ratio` device pixels per CSS pixel; each step clamped, as in CSS."""
    pixels = np.clip(np.asarray(image, np.float32) * HOME_BRIGHTNESS, 0, 255)
    pixels = np.clip(pixels @ saturation_matrix(HOME_SATURATION).T, 0, 255)
    filtered = Image.fromarray(np.round(pixels).astype(np.uint8), "RGB")
    return filtered.filter(ImageFilter.GaussianBlur(HOME_BLUR * pixel_ratio))


def main():
    mark = render_mark(400)
    palette_png(mark).save(os.path.join(PUBLIC, "icon.png"), optimize=True)
    with open(os.path.join(PUBLIC, "icon.svg"), "w") as f:
        f.write(mark_svg())
    scene = wallpaper()
    scene.save(os.path.join(PUBLIC, "minecraft.wallpaper.jpg"), quality=82, optimize=True, progressive=False)
    for pixel_ratio, suffix in ((1, ""), (2, "@2x")):
        window_sized = cover(scene, pixel_ratio)
        window_sized.save(os.path.join(PUBLIC, f"minecraft.wallpaper.window{suffix}.jpg"), quality=88,
                          optimize=True, progressive=False)
        home_look(window_sized, pixel_ratio).save(os.path.join(PUBLIC, f"minecraft.wallpaper.home{suffix}.jpg"),
                                                  quality=88, optimize=True, progressive=False)
    window_icon = render_mark(32)
    window_icon.save(os.path.join(ICONS, "32x32.png"), optimize=True)
    with open(os.path.join(ICONS, "32x32.rgba"), "wb") as f:
        f.write(window_icon.tobytes())
    render_mark(128).save(os.path.join(ICONS, "128x128.png"), optimize=True)
    render_mark(256).save(os.path.join(ICONS, "128x128@2x.png"), optimize=True)
    group = [window_icon if s == 32 else render_mark(s) for s in ICON_GROUP_SIZES]
    with open(os.path.join(ICONS, "icon.ico"), "wb") as f:
        f.write(ico(group))


if __name__ == "__main__":
    main()
