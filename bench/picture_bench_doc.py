"""Writes the benchmark document of picture_bench: PAGES pages of body text, each with one
picture in an ICC-based colour space (one embedded RGB profile for the whole document, named
directly by half of the pictures and through a resource colour space by the others), Flate
compressed as real documents have them.  Usage: picture_bench_doc.py OUT.pdf PAGES"""
import os
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testdata"))
from pdfgen import Pdf, base14_fonts, pdf_string, rgb_icc_profile  # noqa: E402

WORDS = ("picture colour profile page text layout column word line block figure caption "
         "engine stream glyph width baseline order reading manual chapter").split()
SIDE = 160  # pixels of each square picture


def picture(n):
    """A smooth picture that differs from page to page."""
    data = bytearray()
    for y in range(SIDE):
        for x in range(SIDE):
            data += bytes([(x * 3 + n * 7) & 255, (y * 3 + n * 11) & 255, ((x + y) * 2) & 255])
    return zlib.compress(bytes(data), 6)


def page_contents(n, figure="q 200 0 0 200 72 500 cm /Im Do Q", vocabulary=WORDS):
    """Page n: the heading "Figure n" (F2), the figure's operators, thirty lines of body text
    (F1) taken from vocabulary."""
    out = ["BT /F2 16 Tf 72 740 Td %s Tj ET" % pdf_string("Figure %d" % n), figure]
    for row in range(30):
        y = 470 - row * 13.5
        words = " ".join(vocabulary[(n * 5 + row * 3 + i) % len(vocabulary)] for i in range(12))
        out.append("BT /F1 10 Tf 72 %g Td %s Tj ET" % (y, pdf_string(words)))
    return "\n".join(out)


def main():
    path, pages = sys.argv[1], int(sys.argv[2])
    doc = Pdf()
    profile = doc.add_stream("<< /N 3 /Alternate /DeviceRGB /Filter /FlateDecode >>",
                             zlib.compress(rgb_icc_profile()))
    space = doc.add("[/ICCBased %d 0 R]" % profile)
    fonts = base14_fonts(doc, {"F1": "Times-Roman", "F2": "Helvetica-Bold"})
    for n in range(1, pages + 1):
        cs = "[/ICCBased %d 0 R]" % profile if n % 2 else "/CS0"
        im = doc.add_stream("<< /Type /XObject /Subtype /Image /Width %d /Height %d "
                            "/ColorSpace %s /BitsPerComponent 8 /Filter /FlateDecode >>"
                            % (SIDE, SIDE, cs), picture(n))
        res = ("<< /Font %s /XObject << /Im %d 0 R >> /ColorSpace << /CS0 %d 0 R >> >>"
               % (fonts, im, space))
        doc.page(page_contents(n), res)
    doc.write(path)


if __name__ == "__main__":
    main()
