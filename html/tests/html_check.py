"""What a browser takes from an HTML page: scripts, event handlers, links, the title and text.

Prints one line per finding, "KIND<TAB>value", the value JSON-quoted (ASCII):
  SCRIPT   src and body of each script element, as {"src": ..., "body": ...}
  EVENT    every attribute whose name starts with "on", as "tag.attr=value"
  HREF     every href and src attribute value of a, area, link, img, frame, iframe, form
  ANCHOR   each a element, as "href|text" (text with blanks and line feeds as they stand)
  TITLE    the title element's text
  TEXT     the body's text, all of it in one value (character references resolved)
"""

import json
import sys
from html.parser import HTMLParser


class Checker(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.out = []
        self.script = None
        self.in_title = False
        self.title = ""
        self.text = []
        self.anchors = []  # open a elements: [href, text]

    def emit(self, kind, value):
        self.out.append(kind + "\t" + json.dumps(value, ensure_ascii=True))

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name.startswith("on"):
                self.emit("EVENT", "%s.%s=%s" % (tag, name, value or ""))
            if name in ("href", "src", "action", "formaction"):
                self.emit("HREF", value or "")
        if tag == "script":
            self.script = {"src": dict(attrs).get("src"), "body": ""}
        if tag == "title":
            self.in_title = True
        if tag == "a":
            self.anchors.append([dict(attrs).get("href") or "", ""])

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag == "script":
            self.handle_endtag(tag)

    def handle_endtag(self, tag):
        if tag == "script" and self.script is not None:
            self.emit("SCRIPT", self.script)
            self.script = None
        if tag == "title":
            self.in_title = False
        if tag == "a" and self.anchors:
            href, text = self.anchors.pop()
            self.emit("ANCHOR", "%s|%s" % (href, text))

    def handle_data(self, data):
        if self.script is not None:
            self.script["body"] += data
        elif self.in_title:
            self.title += data
        else:
            self.text.append(data)
            for a in self.anchors:
                a[1] += data


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read().decode("latin-1")
    c = Checker()
    c.feed(data)
    c.close()
    if c.script is not None:
        c.emit("SCRIPT", c.script)
    c.emit("TITLE", c.title)
    c.emit("TEXT", "".join(c.text))
    sys.stdout.write("\n".join(c.out) + "\n")


if __name__ == "__main__":
    main()
