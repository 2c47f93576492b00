#!/usr/bin/env python3
"""Draws the Zorvane icon (a film frame holding a photo, with a music note) at every size.

The picture is described once, in units of the 32 x 32 grid, and rasterised here with the
standard library only, so the renderings are reproducible without an SVG toolchain:
  32 x 32   indexed PNG, 16 colours (transparency included), the program's own icon
  48 .. 256 RGBA PNG, anti-aliased, for the hicolor theme
Run from anywhere: data/icons/draw-icon.py  (writes data/icons/<N>x<N>/zorvane.png)
"""

import math
import os
import struct
import zlib

SIZES = (32, 48, 64, 128, 256)
SUBROWS = 16  # vertical samples per pixel; horizontal coverage is exact

FRAME = (0x26, 0x26, 0x2E)
HOLE = (0xDC, 0xDC, 0xDC)
SKY = (0x3F, 0x8F, 0xD8)
SUN = (0xFF, 0xD2, 0x3A)
HILL = (0x2F, 0x9E, 0x44)
HILL_NEAR = (0x1F, 0x6F, 0x2F)
NOTE_EDGE = (0x4A, 0x1F, 0x00)
NOTE = (0xFF, 0x8A, 0x1F)
NOTE_LIGHT = (0xFF, 0xC0, 0x70)


def rounded_rect(x0, y0, x1, y1, r, steps=8):
    pts = []
    corners = ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180))
    for cx, cy, start in corners:
        for i in range(steps + 1):
            a = math.radians(start + 90 * i / steps)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def ellipse(cx, cy, rx, ry, tilt_deg=0.0, steps=64):
    t = math.radians(tilt_deg)
    pts = []
    for i in range(steps):
        a = 2 * math.pi * i / steps
        x, y = rx * math.cos(a), ry * math.sin(a)
        pts.append((cx + x * math.cos(t) - y * math.sin(t), cy + x * math.sin(t) + y * math.cos(t)))
    return pts


def grow_convex(pts, d):
    """Moves every edge of a convex polygon (clockwise on screen) outwards by d, mitred."""
    n = len(pts)
    lines = []
    for i in range(n):
        (ax, ay), (bx, by) = pts[i], pts[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        length = math.hypot(ex, ey)
        nx, ny = ey / length, -ex / length  # outward normal for clockwise order (y down)
        lines.append(((ax + nx * d, ay + ny * d), (ex, ey)))
    out = []
    for i in range(n):
        (p, e), (q, f) = lines[i - 1], lines[i]
        den = e[0] * f[1] - e[1] * f[0]
        s = ((q[0] - p[0]) * f[1] - (q[1] - p[1]) * f[0]) / den
        out.append((p[0] + e[0] * s, p[1] + e[1] * s))
    return out


def picture():
    """The shapes, back to front, in 32-grid units: (colour, [polygons])."""
    holes = []
    for x in range(3, 29, 4):
        holes += [rect(x, 5, x + 2, 7), rect(x, 25, x + 2, 27)]
    head = (20.5, 20.6, 3.4, 2.4, -18)
    stem = rect(22.6, 8.5, 24.4, 20.4)
    flag = [(24.4, 8.5), (28.6, 12.2), (28.6, 15.2), (24.4, 11.6)]
    edge = 0.9
    return [
        (FRAME, [rounded_rect(1, 4, 31, 28, 2.5)]),
        (HOLE, holes),
        (SKY, [rect(3, 9, 29, 23)]),
        (SUN, [ellipse(9, 13.5, 2.6, 2.6)]),
        (HILL, [[(3, 23), (3, 19), (8, 15.5), (13, 19.5), (17, 16.5), (22, 20.5), (29, 17.5), (29, 23)]]),
        (HILL_NEAR, [[(3, 23), (3, 21), (9, 19), (16, 23)]]),
        (NOTE_EDGE, [ellipse(head[0], head[1], head[2] + edge, head[3] + edge, head[4]),
                     grow_convex(stem, edge), grow_convex(flag, edge)]),
        (NOTE, [ellipse(*head), stem, flag]),
        (NOTE_LIGHT, [ellipse(19.4, 19.9, 1.1, 0.6, -18, 16)]),
    ]


def coverage(polys, size):
    """Per-pixel coverage (0..1) of the union of polygons (non-zero rule), scaled to size."""
    k = size / 32.0
    cov = [[0.0] * size for _ in range(size)]
    edges = []
    for poly in polys:
        n = len(poly)
        for i in range(n):
            (x0, y0), (x1, y1) = poly[i], poly[(i + 1) % n]
            if y0 != y1:
                edges.append((x0 * k, y0 * k, x1 * k, y1 * k))
    for py in range(size):
        row = cov[py]
        for sub in range(SUBROWS):
            y = py + (sub + 0.5) / SUBROWS
            crossings = []
            for x0, y0, x1, y1 in edges:
                if (y0 <= y < y1) or (y1 <= y < y0):
                    x = x0 + (y - y0) * (x1 - x0) / (y1 - y0)
                    crossings.append((x, 1 if y1 > y0 else -1))
            crossings.sort()
            winding = 0
            start = 0.0
            for x, w in crossings:
                if winding == 0:
                    start = x
                winding += w
                if winding == 0:
                    add_span(row, max(0.0, start), min(float(size), x), 1.0 / SUBROWS)
    return cov


def add_span(row, a, b, weight):
    if b <= a:
        return
    ia, ib = int(a), int(b)
    if ia == ib:
        row[ia] += (b - a) * weight
        return
    row[ia] += (ia + 1 - a) * weight
    for i in range(ia + 1, min(ib, len(row))):
        row[i] += weight
    if ib < len(row):
        row[ib] += (b - ib) * weight


def render(size):
    """Premultiplied RGBA floats, painted back to front."""
    img = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]
    for colour, polys in picture():
        cov = coverage(polys, size)
        r, g, b = (c / 255.0 for c in colour)
        for y in range(size):
            for x in range(size):
                a = min(1.0, cov[y][x])
                if a > 0:
                    pr, pg, pb, pa = img[y][x]
                    img[y][x] = (r * a + pr * (1 - a), g * a + pg * (1 - a), b * a + pb * (1 - a),
                                 a + pa * (1 - a))
    return img


def png(width, height, colour_type, bit_depth, rows, extra=b""):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

    ihdr = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    raw = b"".join(b"\x00" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def rgba_png(img):
    rows = []
    for line in img:
        out = bytearray()
        for r, g, b, a in line:
            if a <= 0:
                out += b"\x00\x00\x00\x00"
            else:
                out += bytes(round(min(1.0, c / a) * 255) for c in (r, g, b)) + bytes([round(a * 255)])
        rows.append(bytes(out))
    return png(len(img[0]), len(img), 6, 8, rows)


def palette_png(img, max_colours=16):
    """Hard alpha, every pixel mapped to the nearest of the picture's colours plus the most
    frequent in-between shades (so edges keep a little smoothing within 16 colours)."""
    base = [c for c, _ in picture()]
    pixels = []
    for line in img:
        for r, g, b, a in line:
            pixels.append(None if a < 0.5 else tuple(round(min(1.0, c / a) * 255) for c in (r, g, b)))

    def nearest(c, pal):
        return min(range(len(pal)), key=lambda i: sum((p - q) ** 2 for p, q in zip(c, pal[i])))

    shades = {}
    for c in pixels:
        if c is not None and min(sum((p - q) ** 2 for p, q in zip(c, bc)) for bc in base) > 900:
            key = tuple(v // 24 * 24 + 12 for v in c)
            shades[key] = shades.get(key, 0) + 1
    free = max_colours - 1 - len(base)
    pal = base + [c for c, _ in sorted(shades.items(), key=lambda kv: -kv[1])[:free]]
    index = [0 if c is None else 1 + nearest(c, pal) for c in pixels]
    plte = b"\x00\x00\x00" + b"".join(bytes(c) for c in pal)
    trns = b"\x00"
    size = len(img)
    rows = []
    for y in range(size):
        line = index[y * size:(y + 1) * size]
        rows.append(bytes((line[i] << 4) | line[i + 1] for i in range(0, size, 2)))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

    return png(size, size, 3, 4, rows, chunk(b"PLTE", plte) + chunk(b"tRNS", trns))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for size in SIZES:
        img = render(size)
        data = palette_png(img) if size == 32 else rgba_png(img)
        folder = os.path.join(here, f"{size}x{size}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "zorvane.png"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
