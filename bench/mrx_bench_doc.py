"""Writes the benchmark document of mrx_bench: PAGES pages of body text, every third page in two
columns, with headings in a bigger font.  Usage: mrx_bench_doc.py OUT.pdf PAGES"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testdata"))
from pdfgen import Pdf, base14_fonts, pdf_string  # noqa: E402

WORDS = ("layout physical column text page word line block flow font size gap blank "
         "converter document engine stream glyph width baseline order reading").split()


def line_text(seed, count):
    return " ".join(WORDS[(seed * 7 + i * 3) % len(WORDS)] for i in range(count))


def page_contents(n):
    out = ["BT /F2 16 Tf 72 740 Td %s Tj ET" % pdf_string("Chapter %d" % n)]
    two_columns = n % 3 == 0
    for row in range(48):
        y = 710 - row * 13.5
        if two_columns:
            out.append("BT /F1 10 Tf 72 %g Td %s Tj ET" % (y, pdf_string(line_text(n + row, 6))))
            out.append("BT /F1 10 Tf 320 %g Td %s Tj ET" % (y, pdf_string(line_text(n * row, 6))))
        else:
            out.append("BT /F1 10 Tf 72 %g Td %s Tj ET" % (y, pdf_string(line_text(n + row, 13))))
    return "\n".join(out)


def main():
    path, pages = sys.argv[1], int(sys.argv[2])
    doc = Pdf()
    res = "<< /Font %s >>" % base14_fonts(doc, {"F1": "Times-Roman", "F2": "Helvetica-Bold"})
    for n in range(1, pages + 1):
        doc.page(page_contents(n), res)
    doc.write(path)


if __name__ == "__main__":
    main()
