"""Writes the three dense but legal one-page documents of dense_bench into OUTDIR:

  dense-words.pdf   100,000 words, each placed on its own (400 columns by 250 rows, size 2)
  dense-copies.pdf  100,000 copies of one word drawn at one spot (fake bold taken to the limit)
  dense-lines.pdf   20,000 lines of size 1, one point apart, on a page 20,100 points tall

Usage: dense_pages.py OUTDIR [scale]   (scale < 1 shrinks every count, for a quick look)
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testdata"))
from pdfgen import Pdf, base14_fonts  # noqa: E402

WORDS = ("layout physical column text page word line block flow font size gap blank "
         "converter document engine stream glyph width baseline order reading").split()


def write(path, contents, media):
    doc = Pdf()
    res = "<< /Font %s >>" % base14_fonts(doc, {"F1": "Helvetica"})
    doc.page(contents, res, media=media)
    doc.write(path)


def dense_words(path, scale):
    cols, rows = max(1, int(400 * scale)), 250
    out = ["BT /F1 2 Tf"]
    for r in range(rows):
        y = 760 - r * 3
        for c in range(cols):
            out.append("1 0 0 1 %d %d Tm (%s) Tj" % (20 + c * 8, y, WORDS[(r * 7 + c) % len(WORDS)]))
    out.append("ET")
    write(path, "\n".join(out), "0 0 %d 792" % (40 + cols * 8))


def dense_copies(path, scale):
    count = max(1, int(100000 * scale))
    out = ["BT /F1 12 Tf"] + ["1 0 0 1 100 400 Tm (stamp) Tj"] * count + ["ET"]
    write(path, "\n".join(out), "0 0 612 792")


def dense_lines(path, scale):
    count = max(1, int(20000 * scale))
    height = count + 100
    out = ["BT /F1 1 Tf"]
    for i in range(count):
        text = " ".join(WORDS[(i * 3 + k) % len(WORDS)] for k in range(6))
        out.append("1 0 0 1 50 %d Tm (%s) Tj" % (height - 50 - i, text))
    out.append("ET")
    write(path, "\n".join(out), "0 0 612 %d" % height)


def main():
    outdir = sys.argv[1]
    scale = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
    os.makedirs(outdir, exist_ok=True)
    dense_words(os.path.join(outdir, "dense-words.pdf"), scale)
    dense_copies(os.path.join(outdir, "dense-copies.pdf"), scale)
    dense_lines(os.path.join(outdir, "dense-lines.pdf"), scale)


if __name__ == "__main__":
    main()
