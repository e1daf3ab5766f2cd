"""Writes the document of parser_weight_bench: one page whose /ColorSpace resources are colour
spaces of growing size in each measure the engine weighs before Poppler parses them. Usage:
parser_weight_doc.py OUT.pdf

  /O2 /O3 /O4   DeviceN spaces of seven colorants whose Separation's alternate is the next
                such DeviceN, 2, 3 and 4 levels (objects only: Type 2 tints)
  /S4096 /S65536 /S262144
                a Separation whose tint is a sampled function of that many samples of four
                outputs (Flate-compressed)
  /C1000 /C10000 /C100000 /C1000000
                a Separation whose tint is a calculator function of that many operators
  /E10000 /E100000
                a Separation whose tint is a calculator function of "{}if" repeated that many
                times (three slots of 16 bytes a "{" kept for four bytes of code)
  /W1000000 /W10000000
                a Separation whose tint is "{ dup dup }" around that many bytes of whitespace
  /I9 /I17 /I25 /I33
                an ICC-based CMYK space whose profile has a 16-bit table of that many points a
                side (Flate-compressed)
"""
import os
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "testdata"))
sys.path.insert(0, os.path.join(HERE, "..", "testdata", "fixtures"))
from pdfgen import Pdf, cmyk_icc_profile  # noqa: E402
from interp_colour_weights import calculator, fan_out_space, ramp, sampled  # noqa: E402


def main():
    doc = Pdf()
    spaces = []
    for levels in (2, 3, 4):
        leaf = "%d 0 R" % doc.add(ramp(4))
        spaces.append("/O%d %d 0 R" % (levels, doc.add(fan_out_space(doc, leaf, 7, levels))))
    for entries in (4096, 65536, 262144):
        spaces.append("/S%d [/Separation /Spot /DeviceCMYK %d 0 R]"
                      % (entries, sampled(doc, entries, 4)))
    for operators in (1000, 10000, 100000, 1000000):
        spaces.append("/C%d [/Separation /Spot /DeviceRGB %d 0 R]"
                      % (operators, calculator(doc, operators)))
    for repeats in (10000, 100000):
        code = doc.add_stream("<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1] "
                              "/Filter /FlateDecode >>",
                              zlib.compress(b"{ dup dup " + b"{}if " * repeats + b"}", 9))
        spaces.append("/E%d [/Separation /Spot /DeviceRGB %d 0 R]" % (repeats, code))
    for blanks in (1000000, 10000000):
        code = doc.add_stream("<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1] "
                              "/Filter /FlateDecode >>",
                              zlib.compress(b"{ dup dup" + b" " * blanks + b"}", 9))
        spaces.append("/W%d [/Separation /Spot /DeviceRGB %d 0 R]" % (blanks, code))
    for grid in (9, 17, 25, 33):
        profile = doc.add_stream("<< /N 4 /Alternate /DeviceCMYK /Filter /FlateDecode >>",
                                 zlib.compress(cmyk_icc_profile(grid), 6))
        spaces.append("/I%d [/ICCBased %d 0 R]" % (grid, profile))
    doc.page("", "<< /ColorSpace << %s >> >>" % " ".join(spaces))
    doc.write(sys.argv[1])


if __name__ == "__main__":
    main()
