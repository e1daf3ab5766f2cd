"""Small writer of readable, uncompressed PDF files for the test fixtures.

    doc = Pdf()
    font = doc.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    doc.page("BT /F1 12 Tf 72 720 Td (Hello) Tj ET", resources="<< /Font << /F1 %d 0 R >> >>" % font)
    doc.write(path)

Objects are text (PDF syntax) or bytes; a stream is added with add_stream(dict_text, data).
Pages are collected under one /Pages node unless the caller builds its own tree and
calls set_root().
"""

import os
import subprocess


class Pdf:
    def __init__(self, version="1.4"):
        self.version = version
        self.objects = {}  # number -> bytes
        self.next_num = 1
        self.pages_num = self.reserve()
        self.page_nums = []
        self.root_num = None
        self.catalog_extra = ""
        self.info = None
        self.trailer_extra = ""

    def reserve(self):
        num = self.next_num
        self.next_num += 1
        return num

    def add(self, obj, num=None):
        if num is None:
            num = self.reserve()
        self.objects[num] = obj.encode("latin-1") if isinstance(obj, str) else obj
        return num

    def add_stream(self, dict_text, data, num=None):
        if isinstance(data, str):
            data = data.encode("latin-1")
        d = dict_text.strip()
        assert d.startswith("<<") and d.endswith(">>"), d
        head = "%s /Length %d >>" % (d[:-2].rstrip(), len(data))
        return self.add(head.encode("latin-1") + b"\nstream\n" + data + b"\nendstream", num)

    def page(self, contents, resources="<< >>", media="0 0 612 792", extra=""):
        """Add a page; contents is a content-stream text (or None for no /Contents)."""
        num = self.reserve()
        parts = ["/Type /Page", "/Parent %d 0 R" % self.pages_num, "/Resources %s" % resources]
        if media is not None:
            parts.append("/MediaBox [%s]" % media)
        if contents is not None:
            parts.append("/Contents %d 0 R" % self.add_stream("<< >>", contents))
        if extra:
            parts.append(extra)
        self.add("<< %s >>" % " ".join(parts), num)
        self.page_nums.append(num)
        return num

    def set_root(self, num):
        self.root_num = num

    def build(self):
        if self.root_num is None:
            if self.pages_num not in self.objects:
                kids = " ".join("%d 0 R" % n for n in self.page_nums)
                self.add("<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, len(self.page_nums)),
                         self.pages_num)
            self.root_num = self.add("<< /Type /Catalog /Pages %d 0 R %s >>"
                                     % (self.pages_num, self.catalog_extra))
        out = bytearray(b"%%PDF-%s\n%%\xe2\xe3\xcf\xd3\n" % self.version.encode())
        offsets = {}
        for num in sorted(self.objects):
            offsets[num] = len(out)
            out += b"%d 0 obj\n" % num + self.objects[num] + b"\nendobj\n"
        size = max(self.objects) + 1
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % size
        for num in range(1, size):
            if num in offsets:
                out += b"%010d 00000 n \n" % offsets[num]
            else:
                out += b"0000000000 65535 f \n"
        trailer = "<< /Size %d /Root %d 0 R" % (size, self.root_num)
        if self.info is not None:
            trailer += " /Info %d 0 R" % self.info
        trailer += " %s >>" % self.trailer_extra
        out += b"trailer\n" + trailer.encode("latin-1") + b"\nstartxref\n%d\n%%%%EOF\n" % xref
        return bytes(out)

    def write(self, path):
        with open(path, "wb") as f:
            f.write(self.build())
        return path


BASE14 = {
    "F1": "Helvetica", "F2": "Helvetica-Bold", "F3": "Times-Roman", "F4": "Times-Italic",
    "F5": "Courier", "F6": "Symbol",
}


def base14_fonts(doc, names=None):
    """Add base-14 fonts with WinAnsiEncoding; returns the /Font resource dictionary text."""
    names = names or BASE14
    entries = []
    for res, base in names.items():
        enc = "" if base in ("Symbol", "ZapfDingbats") else " /Encoding /WinAnsiEncoding"
        num = doc.add("<< /Type /Font /Subtype /Type1 /BaseFont /%s%s >>" % (base, enc))
        entries.append("/%s %d 0 R" % (res, num))
    return "<< %s >>" % " ".join(entries)


def pdf_string(text):
    """A literal PDF string with the specials escaped (text as Latin-1)."""
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def encrypt(src, dst, user, owner, kind):
    """Encrypt a fixture with qpdf: kind is 'rc4-40' (revision 2), 'rc4-128' (revision 3)
    or 'aes-128'."""
    args = {"rc4-40": ["40"], "rc4-128": ["128", "--use-aes=n"], "aes-128": ["128", "--use-aes=y"]}
    cmd = ["qpdf", "--allow-weak-crypto", "--encrypt", user, owner] + args[kind] + ["--", src, dst]
    subprocess.run(cmd, check=True)
    return dst
