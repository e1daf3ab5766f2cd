#!/usr/bin/env python3
"""Checks the base fixtures with poppler-utils: every one that is meant to open opens in
pdfinfo, the damaged ones do not, and each shows what its name says. (The other areas'
fixtures include deliberately broken documents; their own tests check them.)

usage: check_fixtures.py FIXTURE_DIR
"""

import os
import re
import subprocess
import sys

# Documents that no reader can open.
UNREADABLE = ["damaged-truncated.pdf", "damaged-not-pdf.pdf", "damaged-empty.pdf"]

REQUIRED = ["hello.pdf", "base14-fonts.pdf", "truetype-nonembedded.pdf", "pages-boxes.pdf",
            "links.pdf", "form-xobject.pdf", "inline-image.pdf", "dct-image.pdf",
            "marked-content.pdf", "xref-offsets-wrong.pdf", "encrypted-rc4-40.pdf",
            "encrypted-rc4-128.pdf", "encrypted-aes-128.pdf", "encrypted-rc4-40-owner-only.pdf",
            "sample.pdf"] + UNREADABLE

failures = []


def run(*cmd):
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return p.returncode, p.stdout.decode("latin-1")


def check(cond, what):
    if not cond:
        failures.append(what)


def pdfinfo(path, *args):
    return run("pdfinfo", *args, path)


def opens(path):
    """pdfinfo's report with no password, then the fixtures' user and owner passwords."""
    for args in ((), ("-upw", "user"), ("-opw", "owner")):
        rc, out = pdfinfo(path, *args)
        if rc == 0:
            return out
    return None


def main():
    folder = sys.argv[1]
    names = sorted(n for n in os.listdir(folder) if n.endswith(".pdf"))
    for n in REQUIRED:
        path = os.path.join(folder, n)
        if n not in names:
            check(False, "%s was not generated" % n)
        elif n in UNREADABLE:
            check(pdfinfo(path)[0] != 0, "%s opens, but is meant to be damaged" % n)
        else:
            check(opens(path) is not None, "pdfinfo cannot open %s" % n)

    def fx(name):
        return os.path.join(folder, name)

    # Page boxes and rotations, inherited ones included.
    rc, out = run("pdfinfo", "-box", "-f", "1", "-l", "6", fx("pages-boxes.pdf"))
    rot = re.findall(r"Page\s+\d+ rot:\s+(\d+)", out)
    check(rot == ["0", "90", "0", "180", "270", "0"], "pages-boxes.pdf rotations %s" % rot)
    check(re.search(r"Page\s+3 CropBox:\s+0\.00\s+396\.00\s+306\.00\s+792\.00", out),
          "pages-boxes.pdf page 3 crop box")
    check(re.search(r"Page\s+5 MediaBox:\s+0\.00\s+0\.00\s+420\.00\s+595\.00", out),
          "pages-boxes.pdf page 5 inherits the A5 media box")

    # Encryption: the algorithm, and that the user password is needed.
    for name, algorithm in (("encrypted-rc4-40.pdf", "RC4"), ("encrypted-rc4-128.pdf", "RC4"),
                            ("encrypted-aes-128.pdf", "AES")):
        check(pdfinfo(fx(name))[0] != 0, "%s opens without a password" % name)
        rc, out = pdfinfo(fx(name), "-upw", "user")
        check(rc == 0 and "algorithm:%s" % algorithm in out, "%s: %s" % (name, out.strip()))
        check(pdfinfo(fx(name), "-opw", "owner")[0] == 0, "%s: owner password refused" % name)
        check(pdfinfo(fx(name), "-upw", "wrong")[0] != 0, "%s: a wrong password opens it" % name)
    rc, out = pdfinfo(fx("encrypted-rc4-40-owner-only.pdf"))
    check(rc == 0 and "Encrypted:       yes" in out, "owner-only document: %s" % out.strip())
    rc, out = run("qpdf", "--show-encryption", "--password=user", fx("encrypted-rc4-40.pdf"))
    check("R = 2" in out, "encrypted-rc4-40.pdf is not revision 2: %s" % out)
    rc, out = run("qpdf", "--show-encryption", "--password=user", fx("encrypted-rc4-128.pdf"))
    check("R = 3" in out, "encrypted-rc4-128.pdf is not revision 3: %s" % out)

    # The table that must be rebuilt is rebuilt.
    rc, out = run("pdftotext", fx("xref-offsets-wrong.pdf"), "-")
    check("Hello, world." in out, "xref-offsets-wrong.pdf text: %r" % out)

    # Images: two DCT images decode, the inline ones are drawn.
    rc, out = run("pdfimages", "-list", fx("dct-image.pdf"))
    check(out.count(" jpeg ") == 2, "dct-image.pdf images:\n%s" % out)
    rc, out = run("pdftoppm", "-r", "36", "-gray", fx("dct-image.pdf"))
    check(rc == 0 and "Error" not in out, "dct-image.pdf does not render")

    # Text of the font, marked-content and sample documents.
    expected = {
        "base14-fonts.pdf": ["Helvetica-BoldOblique 0123", "Courier 0123", "Times-Italic 0123"],
        "truetype-nonembedded.pdf": ["Arial,Bold: The quick brown fox"],
        "marked-content.pdf": ["Marked text", "Nested in a layer", "Outside"],
        "form-xobject.pdf": ["Inside the form"],
        "links.pdf": ["Visit http://example.com/morrowick", "Second page."],
        "sample.pdf": ["Eastern River Survey", "1. Introduction", "3. Measurements",
                       "7 Ferry", "https://example.com/morrowick/spring-register",
                       "5. Conclusions", "Page 3 of 3"],
    }
    for name, texts in expected.items():
        rc, out = run("pdftotext", fx(name), "-")
        for t in texts:
            check(t in out, "%s lacks the text %r" % (name, t))
    rc, out = pdfinfo(fx("sample.pdf"))
    check(re.search(r"Pages:\s+3\b", out), "sample.pdf page count")
    rc, out = run("pdffonts", fx("truetype-nonembedded.pdf"))
    check(len(re.findall(r"TrueType\s+WinAnsi\s+no\s", out)) == 4,
          "truetype-nonembedded.pdf fonts are not four non-embedded TrueType fonts:\n%s" % out)

    # Link annotations as written (the files are uncompressed).
    with open(fx("links.pdf"), "rb") as f:
        data = f.read()
    check(data.count(b"/Subtype /Link") == 4 and b"/S /URI" in data and b"/S /GoTo" in data
          and b"/Dest [" in data, "links.pdf annotations")

    for f in failures:
        print("FAIL:", f)
    print("%d fixtures checked, %d failures" % (len(REQUIRED), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
