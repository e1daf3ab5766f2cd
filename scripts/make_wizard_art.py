#!/usr/bin/env python3
"""Draws the wizards' own pictures: the window icon, the watermark of the welcome and finish
pages and the header picture of the middle pages, as PNG files, plus the Qt resource list.

    make_wizard_art.py OUTDIR

Simple shapes only (a document page with a folded corner, an arrow, a gradient), drawn with
3x3 supersampling and written with zlib; the build compiles the result in as Qt resources."""
import os
import struct
import sys
import zlib

SS = 3  # samples per pixel along each axis


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def inside_polygon(x, y, pts):
    hit = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


class Canvas:
    def __init__(self, w, h, background):
        self.w, self.h = w, h
        self.px = [[background(x, y) for x in range(w)] for y in range(h)]

    def shape(self, test, colour, alpha=255):
        """Covers each pixel with colour in proportion to the samples where test(x, y) holds;
        test takes coordinates in pixels (floats). Colour may be a function of (x, y)."""
        n = SS * SS
        for y in range(self.h):
            for x in range(self.w):
                hits = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if test(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS):
                            hits += 1
                if hits == 0:
                    continue
                c = colour(x, y) if callable(colour) else colour
                a = alpha / 255.0 * hits / n
                r, g, b, pa = self.px[y][x]
                out_a = a + pa / 255.0 * (1 - a)
                if out_a <= 0:
                    continue
                mix = [
                    (c[i] * a + old * pa / 255.0 * (1 - a)) / out_a
                    for i, old in enumerate((r, g, b))
                ]
                self.px[y][x] = (int(round(mix[0])), int(round(mix[1])), int(round(mix[2])),
                                 int(round(out_a * 255)))

    def polygon(self, pts, colour, alpha=255):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
        self.shape(lambda x, y: x0 <= x <= x1 and y0 <= y <= y1 and inside_polygon(x, y, pts),
                   colour, alpha)

    def rect(self, x0, y0, x1, y1, colour, alpha=255):
        self.shape(lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour, alpha)

    def png(self, path):
        raw = b"".join(
            b"\x00" + b"".join(struct.pack("BBBB", *p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))


PAPER = (255, 255, 255)
EDGE = (70, 80, 100)
RED = (196, 38, 38)
BLUE = (36, 92, 170)
LINE = (150, 160, 175)


def document(c, x, y, w, h, fold, band_colour):
    """A page with its top-right corner folded, a coloured band and a few text lines."""
    outline = [(x, y), (x + w - fold, y), (x + w, y + fold), (x + w, y + h), (x, y + h)]
    c.polygon(outline, EDGE)
    e = max(1.0, w / 24.0)
    inner = [(x + e, y + e), (x + w - fold - e * 0.4, y + e), (x + w - e, y + fold + e * 0.4),
             (x + w - e, y + h - e), (x + e, y + h - e)]
    c.polygon(inner, PAPER)
    c.polygon([(x + w - fold, y), (x + w - fold, y + fold), (x + w, y + fold)], (205, 212, 224))
    c.rect(x + e * 2.5, y + h * 0.30, x + w - e * 2.5, y + h * 0.44, band_colour)
    for i in range(3):
        ly = y + h * (0.55 + 0.12 * i)
        c.rect(x + e * 2.5, ly, x + w - e * (2.5 + 3 * i), ly + max(1.0, h * 0.04), LINE)


def arrow(c, x, y, w, h, colour):
    """A right-pointing arrow in the box (x, y, w, h)."""
    shaft = h * 0.36
    head = w * 0.45
    pts = [(x, y + (h - shaft) / 2), (x + w - head, y + (h - shaft) / 2), (x + w - head, y),
           (x + w, y + h / 2), (x + w - head, y + h), (x + w - head, y + (h + shaft) / 2),
           (x, y + (h + shaft) / 2)]
    c.polygon(pts, colour)


def icon(size):
    c = Canvas(size, size, lambda x, y: (0, 0, 0, 0))
    s = size / 48.0
    document(c, 4 * s, 2 * s, 28 * s, 36 * s, 9 * s, RED)
    document(c, 18 * s, 12 * s, 26 * s, 33 * s, 8 * s, BLUE)
    arrow(c, 9 * s, 33 * s, 16 * s, 12 * s, (30, 140, 70))
    return c


def watermark():
    w, h = 164, 314
    top, bottom = (24, 58, 120), (40, 132, 170)
    c = Canvas(w, h, lambda x, y: lerp(top, bottom, y / (h - 1)) + (255,))
    # Soft diagonal bands.
    c.polygon([(0, 200), (164, 120), (164, 170), (0, 250)], (255, 255, 255), 28)
    c.polygon([(0, 262), (164, 190), (164, 206), (0, 278)], (255, 255, 255), 20)
    document(c, 22, 40, 70, 90, 20, RED)
    document(c, 70, 92, 70, 90, 20, BLUE)
    arrow(c, 34, 148, 44, 30, (250, 200, 60))
    return c


def header():
    c = Canvas(49, 49, lambda x, y: (255, 255, 255, 255))
    document(c, 6, 4, 24, 31, 8, RED)
    document(c, 20, 14, 24, 31, 8, BLUE)
    arrow(c, 8, 34, 14, 11, (30, 140, 70))
    return c


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    icon(48).png(os.path.join(out, "icon.png"))
    watermark().png(os.path.join(out, "watermark.png"))
    header().png(os.path.join(out, "header.png"))


if __name__ == "__main__":
    main()
