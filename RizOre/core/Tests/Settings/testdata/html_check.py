#!/usr/bin/python3
"""Checks HTML documents of the settings summary with python3's html.parser.

Every non-void tag must close in order.  Prints, per file, one line per table: the shading of
its rows ("s" shaded, "-" plain), then the texts of the cells joined by "|"; a line "head:" with
the html element's attributes; "headings:" with the heading texts.  Exits 1 on a fault."""
import sys
from html.parser import HTMLParser

VOID = {"meta", "br", "img", "hr", "input", "link"}


class Checker(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.faults, self.tables, self.headings = [], [], [], []
        self.head, self.cell, self.heading = None, None, None

    def handle_starttag(self, tag, attrs):
        if tag == "html":
            self.head = attrs
        if tag not in VOID:
            self.stack.append(tag)
        if tag == "table":
            self.tables.append([])
        elif tag == "tr":
            shaded = ("bgcolor", "#eeeeee") in attrs
            self.tables[-1].append(["s" if shaded else "-"])
        elif tag == "td":
            self.cell = ""
        elif tag in ("h1", "h2", "h3", "h4"):
            self.heading = ""

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.stack or self.stack[-1] != tag:
            self.faults.append("</%s> closes %s" % (tag, self.stack[-1] if self.stack else "nothing"))
            return
        self.stack.pop()
        if tag == "td":
            self.tables[-1][-1].append(self.cell)
            self.cell = None
        elif tag in ("h1", "h2", "h3", "h4"):
            self.headings.append(self.heading)
            self.heading = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data
        if self.heading is not None:
            self.heading += data


fault = False
for path in sys.argv[1:]:
    c = Checker()
    with open(path, encoding="utf-8") as f:
        c.feed(f.read())
    c.close()
    if c.stack:
        c.faults.append("left open: " + " ".join(c.stack))
    for msg in c.faults:
        print("FAULT %s: %s" % (path, msg))
        fault = True
    print("head:", c.head)
    print("headings:", "|".join(c.headings))
    for t in c.tables:
        print("table:", "".join(r[0] for r in t), "||".join("|".join(r[1:]) for r in t))
sys.exit(1 if fault else 0)
