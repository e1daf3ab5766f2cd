"""Writes the one-page documents of stroke_clip_bench into OUTDIR:

  stroke-clip.pdf   one stroke 0.5 points wide of 20,000 segments, under a clip of 4,800
                    separate squares (60 columns by 80 rows, 6 points square at a pitch of 9)
  stroke-free.pdf   the same stroke without the clip
  subpaths-clip.pdf one stroke of 20,000 subpaths, each one line across the page from the
                    bottom edge to the top (ten spread over 59 points, repeated), under the same
                    clip: the clip is set once for the stroke, not once a subpath

The stroke is one subpath zigzagging along 100 rows of 200 segments each (2.7 points along,
3 points up or down), back and forth over the squares.

Usage: stroke_clip_page.py OUTDIR [scale]   (scale < 1 shrinks the segments, for a quick look)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "testdata"))
from pdfgen import Pdf  # noqa: E402

COLUMNS, ROWS = 60, 80        # squares of the clip
PITCH, SIDE = 9, 6            # points
MARGIN = 36                   # points: the clip's and the stroke's lower left corner
PER_ROW = 200                 # segments of the stroke along one row
STEP, RISE, ROW_GAP = 2.7, 3, 7.2  # points: along a segment, up or down, from row to row


def squares():
    parts = ["%d %d %d %d re" % (MARGIN + c * PITCH, MARGIN + r * PITCH, SIDE, SIDE)
             for r in range(ROWS) for c in range(COLUMNS)]
    return "\n".join(parts) + "\nW n"


def zigzag(segments):
    points = []
    for i in range(segments + 1):
        row, k = divmod(i, PER_ROW)
        along = k if row % 2 == 0 else PER_ROW - k
        points.append((MARGIN + along * STEP, MARGIN + row * ROW_GAP + (RISE if k % 2 else 0)))
    first = "%g %g m" % points[0]
    return "\n".join([first] + ["%g %g l" % p for p in points[1:]])


def across(subpaths):
    return "\n".join("%g 10 m %g 780 l" % (10 + 5.9 * (i % 10), 600 - 5.9 * (i % 10))
                     for i in range(subpaths))


def page(path, clip, segments, subpaths=False):
    body = [squares()] if clip else []
    body += ["0.5 w 0 0 0.6 RG", across(segments) if subpaths else zigzag(segments), "S"]
    doc = Pdf()
    doc.page("\n".join(body))
    doc.write(path)


def main():
    outdir = sys.argv[1]
    scale = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
    os.makedirs(outdir, exist_ok=True)
    segments = max(1, int(20000 * scale))
    page(os.path.join(outdir, "stroke-clip.pdf"), True, segments)
    page(os.path.join(outdir, "stroke-free.pdf"), False, segments)
    page(os.path.join(outdir, "subpaths-clip.pdf"), True, segments, subpaths=True)


if __name__ == "__main__":
    main()
