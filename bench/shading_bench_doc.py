"""Writes the shading document of mrx_bench: PAGES pages of body text, each with a figure (a form)
that fills ten axial shadings, each shading its own object, in turn in three ICC-based colour
spaces (three embedded RGB profiles: two spaces written as indirect objects, one as an array in
the shading), as typeset papers have them; Flate compressed.
Usage: shading_bench_doc.py OUT.pdf PAGES"""
import os
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "testdata"))
sys.path.insert(0, HERE)
from pdfgen import Pdf, base14_fonts, rgb_icc_profile  # noqa: E402
from picture_bench_doc import page_contents  # noqa: E402

WORDS = ("shading gradient colour profile figure axis ramp caption paper section result "
         "method table value plot series sample measure study model").split()
SHADINGS = 10  # per figure


def flate(doc, dict_text, data):
    return doc.add_stream("<< %s /Filter /FlateDecode >>" % dict_text, zlib.compress(data))


def main():
    path, pages = sys.argv[1], int(sys.argv[2])
    doc = Pdf()
    profiles = [flate(doc, "/N 3 /Alternate /DeviceRGB", rgb_icc_profile(gamma))
                for gamma in (2.2, 1.8, 2.4)]
    spaces = ["%d 0 R" % doc.add("[/ICCBased %d 0 R]" % profiles[0]),
              "%d 0 R" % doc.add("[/ICCBased %d 0 R]" % profiles[1]),
              "[/ICCBased %d 0 R]" % profiles[2]]
    fonts = base14_fonts(doc, {"F1": "Times-Roman", "F2": "Helvetica-Bold"})
    count = 0
    for n in range(1, pages + 1):
        names, ops = [], []
        for k in range(SHADINGS):
            sh = doc.add("<< /ShadingType 2 /ColorSpace %s /Coords [0 0 200 0] /Function << "
                         "/FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [%g 0.3 0.6] /N 1 >> "
                         "/Extend [true true] >>" % (spaces[count % 3], (k + 1) / SHADINGS))
            count += 1
            names.append("/Sh%d %d 0 R" % (k, sh))
            ops.append("q 0 %d 200 9 re W n /Sh%d sh Q" % (k * 10, k))
        fig = flate(doc, "/Type /XObject /Subtype /Form /BBox [0 0 200 100] "
                    "/Resources << /Shading << %s >> >>" % " ".join(names),
                    "\n".join(ops).encode())
        res = "<< /Font %s /XObject << /Fig %d 0 R >> >>" % (fonts, fig)
        doc.page(page_contents(n, "q 2 0 0 2 72 500 cm /Fig Do Q", WORDS), res)
    doc.write(path)


if __name__ == "__main__":
    main()
