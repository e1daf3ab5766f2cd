#!/usr/bin/env python3
"""What a real browser makes of a page set, for the html tests. The page set is served over http
on 127.0.0.1 (a free port, for the time of one browser run) and loaded by headless Chromium with
a fresh profile; a probe page of the same origin reads the frames and writes what it found into
its own document, which Chromium dumps.

    browser_probe.py measure SITE PAGE   one line per positioned text block of the page file:
                                         left, top, width, height (CSS pixels), text
    browser_probe.py navigate SITE       key=value lines: the frameset after loading, after the
                                         next-page button, and after choosing 200 in the zoom list
    browser_probe.py pdflines PDF PAGE   the PDF's text lines (pdftotext -bbox-layout) in pixels
                                         at 100 dpi: left, top, width, height, text
    browser_probe.py dark SITE PAGE X0,Y0,X1,Y1 ...
                                         the page file as the browser shows it (a screenshot);
                                         per rectangle (CSS pixels, ends excluded) one line:
                                         its near-black pixels and all its pixels

Exit status 3 when no Chromium is installed."""
import html
import http.server
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import zlib

BROWSER_SECONDS = 90  # one browser run, at most
BROWSER_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--no-first-run",
                 "--window-size=1400,1600", "--virtual-time-budget=30000", "--dump-dom"]

MEASURE = """<html><head><title>measure</title></head><body>
<iframe id="f" src="%(page)s" width="1300" height="1500"></iframe>
<script>
window.onload = function () {
    var d = document.getElementById('f').contentDocument;
    var out = [];
    var divs = d.getElementsByTagName('div');
    for (var i = 0; i < divs.length; i++) {
        var div = divs[i];
        if (div.getElementsByTagName('img').length)
            continue; // the page picture
        var r = d.createRange();
        r.selectNodeContents(div);
        var b = r.getBoundingClientRect();
        var text = div.textContent.replace(/\\s+/g, ' ').replace(/^ | $/g, '');
        out.push([b.left, b.top, b.width, b.height, text].join('\\t'));
    }
    var pre = document.createElement('pre');
    pre.id = 'result';
    pre.textContent = out.join('\\n');
    document.body.appendChild(pre);
};
</script></body></html>
"""

NAVIGATE = """<html><head><title>navigate</title></head><body>
<iframe id="f" src="index.html" width="1300" height="1500"></iframe>
<script>
var f = document.getElementById('f');
var log = [];
function note(k, v) { log.push(k + '=' + v); }
function finish() {
    var pre = document.createElement('pre');
    pre.id = 'result';
    pre.textContent = log.join('\\n');
    document.body.appendChild(pre);
}
function win(name) { return f.contentWindow && f.contentWindow.frames[name]; }
function loaded(w, file) {
    try {
        return w && w.document.readyState == 'complete' &&
               w.location.pathname.slice(-file.length) == file;
    } catch (e) { return false; }
}
function waitFor(what, cond, then, tries) {
    if (tries === undefined) tries = 400;
    if (cond()) { setTimeout(then, 100); return; }
    if (tries <= 0) { note('timeout', what); finish(); return; }
    setTimeout(function () { waitFor(what, cond, then, tries - 1); }, 50);
}
function positions(w) {
    var d = w.document, out = [];
    var img = d.getElementsByTagName('img')[0];
    out.push('img:' + img.getBoundingClientRect().width + 'x' + img.getBoundingClientRect().height);
    var divs = d.getElementsByTagName('div');
    for (var i = 0; i < divs.length; i++) {
        if (!/^_/.test(divs[i].id))
            continue;
        var r = divs[i].getBoundingClientRect();
        out.push(divs[i].id + '@' + r.left + ',' + r.top);
    }
    return out.join(' ');
}
waitFor('first page', function () {
    return loaded(win('text'), 'page_001.html') && loaded(win('nav'), 'nav.html') &&
           loaded(win('menu'), 'bookmark.html');
}, function () {
    note('first', win('text').location.pathname);
    note('title', f.contentWindow.document.title);
    note('zoom100', positions(win('text')));
    win('nav').document.images['np'].parentNode.click();
    waitFor('next page', function () { return loaded(win('text'), 'page_002.html'); }, function () {
        note('next', win('text').location.pathname);
        note('title2', f.contentWindow.document.title);
        note('curpage', win('nav').curpage);
        note('prevbutton', win('nav').document.images['pp'].src.replace(/.*\\//, ''));
        note('p2zoom100', positions(win('text')));
        var list = win('nav').document.zoomfield.zoomlevel;
        list.value = '200';
        list.dispatchEvent(new Event('change'));
        waitFor('zoom', function () { return win('text').zoomlevel == 200; }, function () {
            note('p2zoom200', positions(win('text')));
            note('zoominbutton', win('nav').document.images['zi'].src.replace(/.*\\//, ''));
            finish();
        });
    });
});
</script></body></html>
"""


def find_browser():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve_and_run(site, page, flags, drop=()):
    """Serves SITE, opens PAGE of it in Chromium with the extra flags (in place of the usual ones
    of the same name, and without those named in drop); Chromium's run."""
    browser = find_browser()
    if browser is None:
        sys.stderr.write("no chromium installed\n")
        sys.exit(3)
    handler = lambda *a, **k: QuietHandler(*a, directory=site, **k)  # noqa: E731
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    profile = tempfile.mkdtemp(prefix="lmx-chromium-")
    try:
        url = "http://127.0.0.1:%d/%s" % (server.server_address[1], page)
        named = {f.split("=")[0] for f in flags} | set(drop)
        base = [f for f in BROWSER_FLAGS if f.split("=")[0] not in named]
        return subprocess.run([browser] + base + flags +
                              ["--user-data-dir=" + profile, url],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              timeout=BROWSER_SECONDS)
    finally:
        server.shutdown()
        server.server_close()
        shutil.rmtree(profile, ignore_errors=True)


def browse(site, probe_name, probe_text):
    """Serves SITE with the probe page in it, loads the probe in Chromium; the probe's result."""
    with open(os.path.join(site, probe_name), "w") as f:
        f.write(probe_text)
    try:
        run = serve_and_run(site, probe_name, [])
    finally:
        os.remove(os.path.join(site, probe_name))
    dom = run.stdout.decode("utf-8", "replace")
    m = re.search(r'<pre id="result">(.*?)</pre>', dom, re.S)
    if not m:
        sys.stderr.write("the probe wrote no result\n")
        sys.exit(2)
    return html.unescape(m.group(1))


def pdf_lines(pdf, page):
    out = subprocess.run(["pdftotext", "-bbox-layout", "-f", page, "-l", page, pdf, "-"],
                         stdout=subprocess.PIPE, check=True).stdout.decode("utf-8")
    scale = 100.0 / 72.0
    rows = []
    for m in re.finditer(r'<line xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" '
                         r'yMax="([\d.]+)">(.*?)</line>', out, re.S):
        x0, y0, x1, y1 = (float(m.group(i)) * scale for i in range(1, 5))
        words = [html.unescape(w) for w in re.findall(r"<word[^>]*>(.*?)</word>", m.group(5))]
        rows.append("%.2f\t%.2f\t%.2f\t%.2f\t%s" % (x0, y0, x1 - x0, y1 - y0, " ".join(words)))
    return "\n".join(rows)


NEAR_BLACK = 64  # every channel below this: a near-black pixel
SHOT = (640, 480)  # the screenshot's size in CSS pixels: the top left of a page


def png_pixels(path):
    """Width, height and the rows of (red, green, blue) of an 8-bit RGB or RGBA PNG file."""
    with open(path, "rb") as f:
        data = f.read()
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise ValueError("PNG of depth %d, colour type %d" % (depth, colour))
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    bpp = 3 if colour == 2 else 4
    raw, stride, rows, prev = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def dark_pixels(site, page, rects):
    shot_dir = tempfile.mkdtemp(prefix="lmx-shot-")
    shot = os.path.join(shot_dir, "page.png")
    try:
        serve_and_run(site, page, ["--screenshot=" + shot, "--hide-scrollbars",
                                   "--force-device-scale-factor=1", "--window-size=%d,%d" % SHOT],
                      drop=["--dump-dom"])
        if not os.path.exists(shot):
            sys.stderr.write("the browser wrote no screenshot\n")
            sys.exit(2)
        width, height, rows = png_pixels(shot)
    finally:
        shutil.rmtree(shot_dir, ignore_errors=True)
    out = []
    for rect in rects:
        x0, y0, x1, y1 = (int(v) for v in rect.split(","))
        inside = [rows[y][x] for y in range(max(y0, 0), min(y1, height))
                  for x in range(max(x0, 0), min(x1, width))]
        dark = sum(1 for px in inside if max(px) < NEAR_BLACK)
        out.append("%d %d" % (dark, len(inside)))
    return "\n".join(out)


def main(argv):
    if len(argv) == 4 and argv[1] == "measure":
        print(browse(argv[2], "lmx-measure-probe.html", MEASURE % {"page": argv[3]}))
    elif len(argv) == 3 and argv[1] == "navigate":
        print(browse(argv[2], "lmx-navigate-probe.html", NAVIGATE))
    elif len(argv) == 4 and argv[1] == "pdflines":
        print(pdf_lines(argv[2], argv[3]))
    elif len(argv) >= 5 and argv[1] == "dark":
        print(dark_pixels(argv[2], argv[3], argv[4:]))
    else:
        sys.stderr.write(__doc__)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
