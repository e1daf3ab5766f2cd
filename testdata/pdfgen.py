"""Small writer of readable, uncompressed PDF files for the test fixtures.

    doc = Pdf()
    font = doc.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    doc.page("BT /F1 12 Tf 72 720 Td (Hello) Tj ET", resources="<< /Font << /F1 %d 0 R >> >>" % font)
    doc.write(path)

Objects are text (PDF syntax) or bytes; a stream is added with add_stream(dict_text, data).
Pages are collected under one /Pages node unless the caller builds its own tree and
calls set_root().
"""

import math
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


def _huffman_codes(bits, values):
    """Canonical Huffman codes {value: (code, length)} from a JPEG table's counts and values."""
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


# The standard luminance DC table (categories 0 to 11) and an AC table holding only EOB.
_DC_BITS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
_DC_VALUES = list(range(12))
_AC_BITS = [1] + [0] * 15
_AC_VALUES = [0x00]


def tiny_jpeg(width, height, block_color, gray=False):
    """A small valid baseline JPEG built by hand: every 8x8 block is one flat colour.

    block_color(bx, by) gives (r, g, b) for the block in column bx and row by (gray images use
    r). Only DC coefficients are coded (each block ends at once with EOB), so the file is a few
    hundred bytes and decodes exactly to the flat blocks.
    """
    import struct

    ncomp = 1 if gray else 3
    dc_codes = _huffman_codes(_DC_BITS, _DC_VALUES)
    eob = _huffman_codes(_AC_BITS, _AC_VALUES)[0x00]

    def segment(marker, payload):
        return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload

    out = bytearray(b"\xff\xd8")
    out += segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    # DC quantised by 8 makes the coded DC value the level-shifted sample itself.
    out += segment(0xDB, bytes([0, 8] + [1] * 63))
    sof = struct.pack(">BHHB", 8, height, width, ncomp)
    for c in range(ncomp):
        sof += bytes([c + 1, 0x11, 0])
    out += segment(0xC0, sof)
    out += segment(0xC4, bytes([0x00] + _DC_BITS + _DC_VALUES))
    out += segment(0xC4, bytes([0x10] + _AC_BITS + _AC_VALUES))
    sos = bytes([ncomp])
    for c in range(ncomp):
        sos += bytes([c + 1, 0x00])
    out += segment(0xDA, sos + b"\x00\x3f\x00")

    bits = []

    def put(code, length):
        for i in range(length - 1, -1, -1):
            bits.append((code >> i) & 1)

    pred = [0] * ncomp
    for by in range((height + 7) // 8):
        for bx in range((width + 7) // 8):
            r, g, b = block_color(bx, by)
            if gray:
                samples = [r]
            else:
                samples = [0.299 * r + 0.587 * g + 0.114 * b,
                           128 - 0.168736 * r - 0.331264 * g + 0.5 * b,
                           128 + 0.5 * r - 0.418688 * g - 0.081312 * b]
            for c, s in enumerate(samples):
                dc = max(-128, min(127, int(round(s)) - 128))
                diff = dc - pred[c]
                pred[c] = dc
                size = abs(diff).bit_length()
                put(*dc_codes[size])
                if size:
                    put(diff if diff >= 0 else diff + (1 << size) - 1, size)
                put(*eob)
    while len(bits) % 8:
        bits.append(1)
    for i in range(0, len(bits), 8):
        byte = int("".join(map(str, bits[i:i + 8])), 2)
        out.append(byte)
        if byte == 0xFF:
            out.append(0x00)
    out += b"\xff\xd9"
    return bytes(out)


def _icc_profile(classes, tags):
    """An ICC version 2 profile of the device class and colour spaces `classes` (12 bytes: class,
    data space, connection space) and the tags (signature, body), D50 its illuminant."""
    import struct

    def s15(v):
        return struct.pack(">i", int(round(v * 65536)))

    offset = 128 + 4 + 12 * len(tags)
    table = struct.pack(">I", len(tags))
    data = b""
    for sig, body in tags:
        table += sig + struct.pack(">II", offset + len(data), len(body))
        data += body + b"\0" * (-len(body) % 4)
    size = offset + len(data)
    header = struct.pack(">I", size) + b"\0\0\0\0" + struct.pack(">I", 0x02100000)
    header += classes + b"\0" * 12 + b"acsp" + b"\0" * 24
    header += struct.pack(">I", 0) + s15(0.9642) + s15(1.0) + s15(0.8249)
    header += b"\0" * (128 - len(header))
    return header + table + data


def rgb_icc_profile(gamma=2.2):
    """A small ICC version 2 RGB display profile (matrix and gamma curves, sRGB primaries
    adapted to D50), as colour-managed documents embed them in their ICCBased colour spaces."""
    import struct

    def s15(v):
        return struct.pack(">i", int(round(v * 65536)))

    def xyz(x, y, z):
        return b"XYZ \0\0\0\0" + s15(x) + s15(y) + s15(z)

    curve = b"curv\0\0\0\0" + struct.pack(">IH", 1, int(round(gamma * 256))) + b"\0\0"
    tags = [
        (b"wtpt", xyz(0.9642, 1.0, 0.8249)),
        (b"rXYZ", xyz(0.4361, 0.2225, 0.0139)),
        (b"gXYZ", xyz(0.3851, 0.7169, 0.0971)),
        (b"bXYZ", xyz(0.1431, 0.0606, 0.7141)),
        (b"rTRC", curve), (b"gTRC", curve), (b"bTRC", curve),
    ]
    return _icc_profile(b"mntrRGB XYZ ", tags)


def cmyk_icc_profile(grid):
    """An ICC version 2 CMYK output profile whose colours go to Lab through one 16-bit table
    (lut16, A2B0) of `grid` points a side: grid^4 x 3 x 2 bytes, as printers' profiles carry
    them (17 points: 0.5 MB; 25: 2.3 MB; 33: 7.1 MB)."""
    import struct

    def s15(v):
        return struct.pack(">i", int(round(v * 65536)))

    points = grid ** 4
    clut = bytearray(points * 6)
    at = 0
    for c in range(grid):
        for m in range(grid):
            for y in range(grid):
                for k in range(grid):
                    ink = min(1.0, (c + m + y) / (3.0 * (grid - 1)) + k / (grid - 1.0))
                    struct.pack_into(">HHH", clut, at, int(0xFF00 * (1 - ink)),
                                     0x8000 + 64 * (m - c), 0x8000 + 64 * (y - m))
                    at += 6
    ramp = struct.pack(">HH", 0, 0xFFFF)
    lut = (b"mft2\0\0\0\0" + bytes([4, 3, grid, 0])
           + s15(1) + s15(0) + s15(0) + s15(0) + s15(1) + s15(0) + s15(0) + s15(0) + s15(1)
           + struct.pack(">HH", 2, 2) + ramp * 4 + bytes(clut) + ramp * 3)
    tags = [(b"wtpt", b"XYZ \0\0\0\0" + s15(0.9642) + s15(1.0) + s15(0.8249)), (b"A2B0", lut)]
    return _icc_profile(b"prtrCMYKLab ", tags)


def jpx_codestream(width, height, pixel, gray=False):
    """A lossless JPEG 2000 codestream of width x height pixels made by opj_compress (Debian
    package libopenjp2-tools); pixel(x, y) gives (r, g, b), or the gray level when gray."""
    import tempfile

    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in.pgm" if gray else "in.ppm")
        dst = os.path.join(tmp, "out.j2k")
        with open(src, "wb") as f:
            f.write(b"%s\n%d %d\n255\n" % (b"P5" if gray else b"P6", width, height))
            for y in range(height):
                for x in range(width):
                    f.write(bytes([pixel(x, y)]) if gray else bytes(pixel(x, y)))
        subprocess.run(["opj_compress", "-i", src, "-o", dst, "-n", "1"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(dst, "rb") as f:
            return f.read()


# Colour-space pieces of the colour fixtures (DeviceN fan-outs, tints).


def star_path(cx, cy, rx, ry, tips, digits=2):
    """A closed star polygon of `tips` points (odd) round the ellipse, each tip joined to the one
    (tips - 1) / 2 further on: a row of it crosses many edges. Coordinates with `digits` places."""
    step = (tips - 1) // 2
    f = "%%.%df %%.%df" % (digits, digits)
    points = []
    for i in range(tips):
        a = 2 * math.pi * i * step / tips
        points.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    first = (f + " m") % points[0]
    return " ".join([first] + [(f + " l") % p for p in points[1:]]) + " h"


def colorant_names(count):
    """The names /c1 ... /c<count>."""
    return " ".join("/c%d" % i for i in range(1, count + 1))


def ramp(outputs):
    """A Type 2 function of one input and `outputs` outputs."""
    return ("<< /FunctionType 2 /Domain [0 1] /C0 [%s] /C1 [%s] /N 1 >>"
            % (" ".join(["0"] * outputs), " ".join(["1"] * outputs)))


def tint_to_cmyk(doc, inputs):
    """A calculator function of `inputs` inputs that keeps the last four as CMYK."""
    return doc.add_stream("<< /FunctionType 4 /Domain [%s] /Range [0 1 0 1 0 1 0 1] >>"
                          % " ".join(["0 1"] * inputs), "{ %s }" % " ".join(["pop"] * (inputs - 4)))


def device_n(count, alternate, tint, separation):
    """A DeviceN space of `count` colorants /c1 ..., each the Separation `separation`."""
    colorants = " ".join("/c%d %s" % (i, separation) for i in range(1, count + 1))
    return "[/DeviceN [%s] %s %s << /Colorants << %s >> >>]" % (colorant_names(count), alternate,
                                                                tint, colorants)
