"""Writes the one-page documents of hostile_bench into OUTDIR:

  long-word.pdf     one word of 400,000 characters
  form-fonts.pdf    forms each drawing the next ten times, 100,000 drawings in all; the last
                    form has a font of its own (a direct dictionary), so every drawing makes one
  huge-page.pdf     a page of 14,400 points square with some text and rules
  marked-forms.pdf  the same 100,000 drawings, the last form opening marked content ("BMC")
                    it never closes
  clip-forms.pdf    a page of 14,400 points square drawing an empty form 30 times, its bounding
                    box a clip that reaches far beyond the page under the form's matrix
  clip-forms-a0.pdf the same on an A0 page
  colour-bomb.pdf   a DeviceN space whose eight colorants name one Separation whose alternate is
                    the next such DeviceN, seven levels (8^7 Separations once the parser follows
                    its references, 2 kB as written), as a fill space and as a shading's
                    space, one page each, with a line of text
  colour-sample-fanout.pdf, colour-sample-fanout-small.pdf
                    a DeviceN fan-out of seven colorants over four levels whose 2,401 last
                    Separations share one Flate-compressed sampled tint of 262,144 (4,096)
                    samples of four outputs, 3 kB as written; a fill page and a shading page
  colour-stitched-samples.pdf, colour-stitched-code.pdf
                    a Separation whose tint is a stitching function of 1,000 parts, all one
                    sampled function of 100,000 samples of three outputs (one calculator function
                    of 10,000 operators); a fill page and a shading page
  colour-inline-uses.pdf, colour-ref-uses.pdf
                    a DeviceN space of some 74,000 objects once expanded, written directly in
                    the resources (as an indirect object), used by 200 "cs" on one page
  cache-long-lookups.pdf
                    300 inline pictures of one pixel, each in its own Indexed space whose
                    lookup string is 1 MB of hex (the parser reads three bytes of it), in one
                    Flate-compressed content stream
  cache-refused-inline.pdf
                    1,000,000 inline pictures of one pixel, each in its own Separation space
                    (a distinct colorant name) whose tint is a stitching function that names
                    itself: spaces the engine refuses (a loop) and Poppler cannot parse
  cache-own-colours.pdf
                    one page of 130,000 inline pictures of one pixel, each in an Indexed space of
                    its own colour

Usage: hostile_pages.py OUTDIR [scale]   (scale < 1 shrinks the counts, for a quick look)
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "testdata"))
sys.path.insert(0, os.path.join(HERE, "..", "testdata", "fixtures"))
from pdfgen import Pdf, base14_fonts  # noqa: E402
from hostile_inputs import fan_out  # noqa: E402
from interp_colour_bombs import bomb_space  # noqa: E402
import interp_colour_weights as weights  # noqa: E402

HELVETICA = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def long_word(path, scale):
    count = max(1, int(400000 * scale))
    doc = Pdf()
    res = "<< /Font %s >>" % base14_fonts(doc, {"F1": "Courier"})
    # Courier at 0.05 points: 0.03 points a character, 12,000 points for the whole word.
    word = "".join("abcdefghij"[i % 10] for i in range(count))
    doc.page("BT /F1 0.05 Tf 20 400 Td (%s) Tj ET" % word, res,
             media="0 0 %d 792" % int(count * 0.03 + 40))
    doc.write(path)


def levels_for(drawings):
    """Levels of forms drawing the next ten times that make at least `drawings` drawings."""
    levels, total = 1, 1
    while total < drawings:
        levels += 1
        total = total * 10 + 1
    return levels


def form_page(path, drawings, leaf_res, leaf_body):
    doc = Pdf()
    top = fan_out(doc, levels_for(drawings), leaf_res, leaf_body)
    doc.page("/N Do BT /F1 12 Tf 72 600 Td (After the forms) Tj ET",
             "<< /XObject << /N %d 0 R >> /Font %s >>"
             % (top, base14_fonts(doc, {"F1": "Helvetica"})))
    doc.write(path)


def huge_page(path):
    side = 14400
    doc = Pdf()
    res = "<< /Font %s >>" % base14_fonts(doc, {"F1": "Helvetica"})
    out = []
    for i in range(10):
        y = side - 200 - i * 1400
        out.append("BT /F1 48 Tf 200 %d Td (Row %d of a page 200 inches square) Tj ET" % (y, i))
        out.append("2 w 200 %d m %d %d l S" % (y - 20, side - 200, y - 20))
    doc.page("\n".join(out), res, media="0 0 %d %d" % (side, side))
    doc.write(path)


def clip_forms(path, width, height):
    doc = Pdf()
    form = doc.add_stream("<< /Type /XObject /Subtype /Form /BBox [0 -32769 -0.001 1000] "
                          "/Matrix [1 10000 32767 1 0 1000] >>", "")
    doc.page(" ".join(["/Fm Do"] * 30), "<< /XObject << /Fm %d 0 R >> >>" % form,
             media="0 0 %d %d" % (width, height))
    doc.write(path)


def colour_bomb(path):
    doc = Pdf()
    fonts = "/Font %s" % base14_fonts(doc, {"F1": "Helvetica"})
    space = bomb_space(doc)
    text = " BT /F1 12 Tf 72 700 Td (Text beside the colour space) Tj ET"
    doc.page("/B cs 0 0 0 0 0 0 0 1 scn 72 72 200 200 re f" + text,
             "<< %s /ColorSpace << /B %s >> >>" % (fonts, space))
    sh = doc.add("<< /ShadingType 2 /ColorSpace %s /Coords [0 0 200 0] /Function << "
                 "/FunctionType 2 /Domain [0 1] /C0 [0 0 0 0 0 0 0 0] /C1 [1 1 1 1 1 1 1 1] "
                 "/N 1 >> >>" % space)
    doc.page("q 72 72 200 200 re W n /Sh sh Q" + text,
             "<< %s /Shading << /Sh %d 0 R >> >>" % (fonts, sh))
    doc.write(path)


def colour_weights(outdir):
    weights.sample_fanout(weights.BIG_ENTRIES).write(
        os.path.join(outdir, "colour-sample-fanout.pdf"))
    weights.sample_fanout(weights.SMALL_ENTRIES).write(
        os.path.join(outdir, "colour-sample-fanout-small.pdf"))
    weights.stitched(lambda doc: weights.sampled(doc, weights.STITCH_ENTRIES, 3)).write(
        os.path.join(outdir, "colour-stitched-samples.pdf"))
    weights.stitched(lambda doc: weights.calculator(doc, weights.CODE_OPERATORS)).write(
        os.path.join(outdir, "colour-stitched-code.pdf"))
    doc = Pdf()
    weights.uses_page(doc, weights.inline_space(doc))
    doc.write(os.path.join(outdir, "colour-inline-uses.pdf"))
    doc = Pdf()
    weights.uses_page(doc, "%d 0 R" % doc.add(weights.inline_space(doc)))
    doc.write(os.path.join(outdir, "colour-ref-uses.pdf"))


def flate_page(path, body, fonts=True):
    """One page whose content stream is `body` Flate-compressed, with a line of text after it."""
    import zlib
    doc = Pdf()
    res = "<< /Font %s >>" % base14_fonts(doc, {"F1": "Helvetica"})
    text = b"\nBT /F1 12 Tf 72 700 Td (After the pictures) Tj ET\n"
    contents = doc.add_stream("<< /Filter /FlateDecode >>", zlib.compress(body + text, 9))
    num = doc.reserve()
    doc.add("<< /Type /Page /Parent %d 0 R /Resources %s /MediaBox [0 0 612 792] "
            "/Contents %d 0 R >>" % (doc.pages_num, res, contents), num)
    doc.page_nums.append(num)
    doc.write(path)


def cache_pages(outdir, scale):
    pictures = max(1, int(300 * scale))
    hexes = "00" * (1 << 19)  # 1 MB of hex digits
    body = b"".join(b"q 1 0 0 1 %d 100 cm BI /W 1 /H 1 /BPC 8 /CS [/I /RGB 0 <%06x%s>] ID \x00 EI Q\n"
                    % (i % 500, i, hexes.encode()) for i in range(pictures))
    flate_page(os.path.join(outdir, "cache-long-lookups.pdf"), body)

    import zlib
    doc = Pdf()
    res = "<< /Font %s >>" % base14_fonts(doc, {"F1": "Helvetica"})
    looped = doc.reserve()
    doc.add("<< /FunctionType 3 /Domain [0 1] /Functions [%d 0 R] /Bounds [] /Encode [0 1] >>"
            % looped, looped)
    refused = max(1, int(1000000 * scale))
    doc_body = b"".join(b"BI /W 1 /H 1 /BPC 8 /CS [/Separation /c%d /DeviceRGB %d 0 R] ID \x00 EI\n"
                        % (i, looped) for i in range(refused))
    text = b"\nBT /F1 12 Tf 72 700 Td (After the pictures) Tj ET\n"
    contents = doc.add_stream("<< /Filter /FlateDecode >>", zlib.compress(doc_body + text, 9))
    num = doc.reserve()
    doc.add("<< /Type /Page /Parent %d 0 R /Resources %s /MediaBox [0 0 612 792] "
            "/Contents %d 0 R >>" % (doc.pages_num, res, contents), num)
    doc.page_nums.append(num)
    doc.write(os.path.join(outdir, "cache-refused-inline.pdf"))

    own = max(1, int(130000 * scale))
    body = b"".join(b"BI /W 1 /H 1 /BPC 8 /CS [/I /RGB 0 <%06x>] ID \x00 EI\n"
                    % (i * 97 % (1 << 24)) for i in range(own))
    flate_page(os.path.join(outdir, "cache-own-colours.pdf"), body)


def main():
    outdir = sys.argv[1]
    scale = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
    os.makedirs(outdir, exist_ok=True)
    drawings = max(10, int(100000 * scale))
    long_word(os.path.join(outdir, "long-word.pdf"), scale)
    form_page(os.path.join(outdir, "form-fonts.pdf"), drawings,
              "<< /Font << /F1 %s >> >>" % HELVETICA, "BT /F1 12 Tf 72 700 Td (x) Tj ET")
    huge_page(os.path.join(outdir, "huge-page.pdf"))
    form_page(os.path.join(outdir, "marked-forms.pdf"), drawings, "<< >>", "/Open BMC")
    clip_forms(os.path.join(outdir, "clip-forms.pdf"), 14400, 14400)
    clip_forms(os.path.join(outdir, "clip-forms-a0.pdf"), 2384, 3370)
    colour_bomb(os.path.join(outdir, "colour-bomb.pdf"))
    colour_weights(outdir)
    cache_pages(outdir, scale)


if __name__ == "__main__":
    main()
