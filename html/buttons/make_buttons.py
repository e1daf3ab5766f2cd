#!/usr/bin/env python3
"""The button pictures of an HTML page set, drawn here and written as GIF89a files.

    make_buttons.py gifs OUTDIR          writes the thirteen .gif files into OUTDIR
    make_buttons.py embed OUT.cc GIF...  writes the C++ table that compiles the files into
                                         the program (the build runs this form)

The .gif files beside this script are its output, committed so that a change of a picture shows
in review; the html tests check that they are what this script writes. Every picture is a
16 x 16 button (the page icon 18 x 18) on a transparent background: the "d" pictures show the
disabled button in greys, the "e" pictures the enabled one in colour.
"""

import os
import sys

# Palette index 0 is the transparent background; the rest of the palette is the look.
TRANSPARENT = (0xEC, 0xEA, 0xDC)  # the navigation bar's background, for viewers without alpha
LOOKS = {
    "d": [TRANSPARENT, (0x9C, 0x9C, 0x9C), (0x70, 0x70, 0x70), (0xD8, 0xD8, 0xD8)],
    "e": [TRANSPARENT, (0x2A, 0x6C, 0xD6), (0x10, 0x32, 0x80), (0xA8, 0xC8, 0xF4)],
    "p": [TRANSPARENT, (0xFF, 0xFF, 0xFF), (0x40, 0x50, 0x68), (0x88, 0xA0, 0xC8)],
}
FILL, EDGE, LIGHT = 1, 2, 3


def blank(size):
    return [[0] * size for _ in range(size)]


def outline(img):
    """Every background pixel beside a filled one becomes edge: a one-pixel dark rim."""
    n = len(img)
    out = [row[:] for row in img]
    for y in range(n):
        for x in range(n):
            if img[y][x]:
                continue
            for dy, dx in ((-1, 0), (1, 0), (0, -1), (0, 1)):
                yy, xx = y + dy, x + dx
                if 0 <= yy < n and 0 <= xx < n and img[yy][xx] == FILL:
                    out[y][x] = EDGE
                    break
    return out


def triangle(img, tip_x, base_x, cy=8, half=5):
    """A filled triangle pointing from its base column to its tip column (either direction)."""
    step = 1 if tip_x > base_x else -1
    length = abs(tip_x - base_x)
    for i in range(length + 1):
        x = base_x + i * step
        h = half - (half * i) // max(length, 1)
        for y in range(cy - h, cy + h):
            img[y][x] = FILL


def bar(img, x0, x1, y0, y1):
    for y in range(y0, y1):
        for x in range(x0, x1):
            img[y][x] = FILL


def arrow(kind):
    img = blank(16)
    if kind == "first":
        bar(img, 3, 5, 3, 13)
        triangle(img, tip_x=6, base_x=12)
    elif kind == "prev":
        triangle(img, tip_x=4, base_x=11)
    elif kind == "next":
        triangle(img, tip_x=11, base_x=4)
    elif kind == "last":
        triangle(img, tip_x=9, base_x=3)
        bar(img, 11, 13, 3, 13)
    img = outline(img)
    # a light stroke along the upper edge of the fill gives the button some relief
    for x in range(16):
        for y in range(16):
            if img[y][x] == FILL:
                img[y][x] = LIGHT
                break
    return img


def zoom(kind):
    img = blank(16)
    # a round lens: the disc is filled, the sign is cut out of it in the light colour
    for y in range(16):
        for x in range(16):
            if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 6.6 ** 2:
                img[y][x] = FILL
    img = outline(img)
    for x in range(4, 12):
        for y in (7, 8):
            img[y][x] = LIGHT
    if kind == "plus":
        for y in range(4, 12):
            for x in (7, 8):
                img[y][x] = LIGHT
    return img


def page_icon():
    """A sheet with a folded corner and four lines of text."""
    n = 18
    img = blank(n)
    x0, x1, y0, y1, fold = 3, 14, 1, 16, 4
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            if x - (x1 - fold) > y - y0:
                continue  # cut corner
            edge = x in (x0, x1) or y in (y0, y1) or x - (x1 - fold) == y - y0
            img[y][x] = EDGE if edge else FILL
    for x in range(x1 - fold, x1 + 1):
        img[y0 + fold][x] = EDGE
    for y in range(y0, y0 + fold + 1):
        img[y][x1 - fold] = EDGE
    for y in (6, 8, 10, 12, 14):
        for x in range(x0 + 2, x1 - 1 - (2 if y == 14 else 0)):
            img[y][x] = LIGHT
    return img


# The files in the order the page set writes them.
BUTTONS = [
    ("dfirst.gif", "d", lambda: arrow("first")),
    ("dlast.gif", "d", lambda: arrow("last")),
    ("dnext.gif", "d", lambda: arrow("next")),
    ("dprev.gif", "d", lambda: arrow("prev")),
    ("efirst.gif", "e", lambda: arrow("first")),
    ("elast.gif", "e", lambda: arrow("last")),
    ("enext.gif", "e", lambda: arrow("next")),
    ("eprev.gif", "e", lambda: arrow("prev")),
    ("dminus.gif", "d", lambda: zoom("minus")),
    ("eminus.gif", "e", lambda: zoom("minus")),
    ("dplus.gif", "d", lambda: zoom("plus")),
    ("eplus.gif", "e", lambda: zoom("plus")),
    ("page.gif", "p", page_icon),
]


def lzw(indices, min_size):
    """GIF's variable-length LZW: codes packed least significant bit first."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    size = min_size + 1
    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    out, acc, nbits = bytearray(), 0, 0

    def put(code):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    put(clear)
    run = (indices[0],)
    for k in indices[1:]:
        longer = run + (k,)
        if longer in table:
            run = longer
            continue
        put(table[run])
        if next_code < 4096:
            table[longer] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            put(clear)
            table = {(i,): i for i in range(clear)}
            next_code, size = end + 1, min_size + 1
        run = (k,)
    put(table[run])
    put(end)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif(img, palette):
    h, w = len(img), len(img[0])
    data = bytearray(b"GIF89a")
    data += w.to_bytes(2, "little") + h.to_bytes(2, "little")
    data += bytes([0xF1, 0, 0])  # global table of 4 colours, 8-bit components
    for r, g, b in palette:
        data += bytes([r, g, b])
    data += bytes([0x21, 0xF9, 4, 0x01, 0, 0, 0, 0])  # colour 0 is transparent
    data += bytes([0x2C, 0, 0, 0, 0]) + w.to_bytes(2, "little") + h.to_bytes(2, "little") + b"\0"
    min_size = 2
    codes = lzw([v for row in img for v in row], min_size)
    data.append(min_size)
    for i in range(0, len(codes), 255):
        chunk = codes[i : i + 255]
        data.append(len(chunk))
        data += chunk
    data += b"\0;"
    return bytes(data)


def write_gifs(outdir):
    os.makedirs(outdir, exist_ok=True)
    for name, look, draw in BUTTONS:
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(gif(draw(), LOOKS[look]))


def write_embed(out, files):
    by_name = {os.path.basename(p): p for p in files}
    lines = [
        "// Generated by html/buttons/make_buttons.py from the committed .gif files; do not edit.",
        '#include "html/html_buttons.h"',
        "",
        "namespace {",
    ]
    for i, (name, _, _) in enumerate(BUTTONS):
        with open(by_name[name], "rb") as f:
            raw = f.read()
        lines.append("const unsigned char b%d[] = {" % i)
        for j in range(0, len(raw), 16):
            lines.append("    " + ", ".join("0x%02x" % c for c in raw[j : j + 16]) + ",")
        lines.append("};")
    lines.append("} // namespace")
    lines.append("")
    lines.append("const html_button html_buttons[html_button_count] = {")
    for i, (name, _, _) in enumerate(BUTTONS):
        lines.append('    {"%s", b%d, sizeof b%d},' % (name, i, i))
    lines.append("};")
    text = "\n".join(lines) + "\n"
    old = None
    if os.path.exists(out):
        with open(out) as f:
            old = f.read()
    if old != text:
        with open(out, "w") as f:
            f.write(text)


def main(argv):
    if len(argv) == 3 and argv[1] == "gifs":
        write_gifs(argv[2])
    elif len(argv) >= 3 and argv[1] == "embed":
        write_embed(argv[2], argv[3:])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
