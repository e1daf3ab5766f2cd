"""Writes the documents of colour_sharing_bench into OUTDIR:

  icc-objects-1000-pages.pdf
                    1,000 pages of a line of text and a square filled in the page's own colour
                    space object [/ICCBased P 0 R], all over one CMYK profile P of 171 kB (a
                    printer's table of 13 points a side)
  icc-objects-500-one-page.pdf
                    one page of 500 such objects, each set by "cs" and filled
  heavy-decodes-one.pdf, heavy-decodes-two.pdf, heavy-depths-two.pdf,
  heavy-inline-decodes-two.pdf, heavy-mask-decodes-two.pdf
                    100 pictures of 2 x 2 samples in one Separation whose tint is a sampled
                    function of 1,000,000 samples of three outputs (24 MB once parsed): one
                    Decode; alternating /Decode [0 1] and [1 0]; alternating 8 and 4 bits;
                    inline pictures alternating Decodes; one picture with a soft mask in the
                    same space and the other Decode, drawn 100 times

Usage: colour_sharing_pages.py OUTDIR [scale]   (scale < 1 shrinks the counts, for a quick look)
"""
import os
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "testdata"))
from pdfgen import Pdf, base14_fonts, cmyk_icc_profile  # noqa: E402

TEXT = "BT /F1 10 Tf 20 20 Td (A line of text under the square) Tj ET"


def icc_objects(path, pages, per_page, profile):
    doc = Pdf()
    icc = doc.add_stream("<< /N 4 /Alternate /DeviceCMYK /Filter /FlateDecode >>",
                         zlib.compress(profile, 9))
    fonts = base14_fonts(doc, {"F1": "Helvetica"})
    for _ in range(pages):
        spaces = [doc.add("[/ICCBased %d 0 R]" % icc) for _ in range(per_page)]
        names = " ".join("/C%d %d 0 R" % (i, s) for i, s in enumerate(spaces))
        body = " ".join("/C%d cs 0.1 0.2 0.3 0.4 sc %d %d 4 4 re f" % (i, 20 + 5 * (i % 100),
                                                                       100 + 5 * (i // 100))
                        for i in range(per_page))
        doc.page(body + " " + TEXT, "<< /Font %s /ColorSpace << %s >> >>" % (fonts, names),
                 media="0 0 612 792")
    doc.write(path)


def heavy(outdir, draws):
    def doc_with_space():
        doc = Pdf()
        samples = 1000000
        tint = doc.add_stream("<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] "
                              "/Size [%d] /BitsPerSample 8 /Filter /FlateDecode >>" % samples,
                              zlib.compress(bytes(samples * 3), 9))
        space = doc.add("[/Separation /Spot /DeviceRGB %d 0 R]" % tint)
        fonts = base14_fonts(doc, {"F1": "Helvetica"})
        return doc, space, fonts

    def picture(doc, space, extra="", bits=8):
        data = bytes([0, 85, 170, 255]) if bits == 8 else bytes([0x05, 0xaf])
        return doc.add_stream("<< /Type /XObject /Subtype /Image /Width 2 /Height 2 "
                              "/ColorSpace %d 0 R /BitsPerComponent %d %s >>"
                              % (space, bits, extra), data)

    def place(i):
        return "q 5 0 0 5 %d %d cm" % (20 + 6 * (i % 90), 100 + 6 * (i // 90))

    def xobjects(name, pictures):
        doc, space, fonts = doc_with_space()
        nums = [picture(doc, space, *p) for p in pictures]
        body = " ".join("%s /I%d Do Q" % (place(i), i % len(nums)) for i in range(draws))
        names = " ".join("/I%d %d 0 R" % (i, n) for i, n in enumerate(nums))
        doc.page(body + " " + TEXT, "<< /Font %s /XObject << %s >> >>" % (fonts, names))
        doc.write(os.path.join(outdir, name))

    xobjects("heavy-decodes-one.pdf", [("/Decode [0 1]",)])
    xobjects("heavy-decodes-two.pdf", [("/Decode [0 1]",), ("/Decode [1 0]",)])
    xobjects("heavy-depths-two.pdf", [("", 8), ("", 4)])
    doc, space, fonts = doc_with_space()
    mask = picture(doc, space, "/Decode [1 0]")
    masked = picture(doc, space, "/Decode [0 1] /SMask %d 0 R" % mask)
    body = " ".join("%s /I0 Do Q" % place(i) for i in range(draws))
    doc.page(body + " " + TEXT, "<< /Font %s /XObject << /I0 %d 0 R >> >>" % (fonts, masked))
    doc.write(os.path.join(outdir, "heavy-mask-decodes-two.pdf"))
    doc, space, fonts = doc_with_space()
    body = b" ".join(b"%s BI /W 2 /H 2 /BPC 8 /CS /S /D [%s] ID \x00\x55\xaa\xff EI Q"
                     % (place(i).encode(), b"0 1" if i % 2 == 0 else b"1 0")
                     for i in range(draws))
    doc.page(body + b" " + TEXT.encode(),
             "<< /Font %s /ColorSpace << /S %d 0 R >> >>" % (fonts, space))
    doc.write(os.path.join(outdir, "heavy-inline-decodes-two.pdf"))


def main():
    outdir = sys.argv[1]
    scale = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
    profile = cmyk_icc_profile(13)
    icc_objects(os.path.join(outdir, "icc-objects-1000-pages.pdf"), max(1, int(1000 * scale)),
                1, profile)
    icc_objects(os.path.join(outdir, "icc-objects-500-one-page.pdf"), 1,
                max(1, int(500 * scale)), profile)
    heavy(outdir, max(2, int(100 * scale)))


if __name__ == "__main__":
    main()
