#!/usr/bin/env python3
"""What an HTML parser sees in a page file, one item a line, for the html tests:

    title TEXT           the title's text, references resolved
    script src=NAME      a script element that loads a file
    script inline        a script element with its own text
    pagetitle TEXT       the value of the inline script's pagetitle string, as JavaScript reads it
    event TAG ATTR       an event handler attribute (on...)
    href URL             a link target
    anchor URL|TEXT      an a element with its target and its text as it stands (at its end tag)
    text TEXT            the text of the body, references resolved, blanks joined

Usage: html_items.py FILE"""
import re
import sys
from html.parser import HTMLParser


def js_string(literal):
    """The value of a double-quoted JavaScript string literal's body."""
    out, i = [], 0
    simple = {"n": "\n", "r": "\r", "t": "\t", "b": "\b", "f": "\f", "v": "\v", "0": "\0"}
    while i < len(literal):
        c = literal[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        e = literal[i + 1]
        if e == "x":
            out.append(chr(int(literal[i + 2:i + 4], 16)))
            i += 4
        elif e == "u":
            out.append(chr(int(literal[i + 2:i + 6], 16)))
            i += 6
        else:
            out.append(simple.get(e, e))
            i += 2
    return "".join(out)


class ItemReader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.items, self.where, self.text = [], [], []
        self.title = None
        self.anchors = []  # open a elements: [href, text]

    def handle_starttag(self, tag, attrs):
        self.where.append(tag)
        for name, value in attrs:
            if name.startswith("on"):
                self.items.append("event %s %s" % (tag, name))
            if name == "href":
                self.items.append("href %s" % value)
        if tag == "script":
            src = dict(attrs).get("src")
            self.items.append("script src=%s" % src if src else "script inline")
        if tag == "a":
            self.anchors.append([dict(attrs).get("href") or "", ""])

    def handle_endtag(self, tag):
        if tag == "a" and self.anchors:
            self.items.append("anchor %s|%s" % tuple(self.anchors.pop()))
        if tag == "title" and self.title is not None:
            self.items.append("title %s" % self.title)
            self.title = None
        if tag in self.where:
            while self.where and self.where.pop() != tag:
                pass

    def handle_data(self, data):
        top = self.where[-1] if self.where else ""
        if top == "title":
            self.title = (self.title or "") + data
        elif top == "script":
            m = re.search(r'var pagetitle="((?:[^"\\]|\\.)*)";', data)
            if m:
                self.items.append("pagetitle %s" % js_string(m.group(1)))
        elif top != "style":
            self.text.append(data)
            for a in self.anchors:
                a[1] += data


def main():
    with open(sys.argv[1], encoding="latin-1") as f:
        p = ItemReader()
        p.feed(f.read())
        p.close()
    for item in p.items:
        print(item)
    print("text " + " ".join(" ".join(p.text).split()))


if __name__ == "__main__":
    main()
