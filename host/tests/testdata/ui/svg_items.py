#!/usr/bin/python3
# Prints "id x y width height" for every item group of an SVG dialog picture (stdin).
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/2000/svg}"
root = ET.fromstring(sys.stdin.buffer.read())
for g in root.iter(NS + "g"):
    if g.get("class") != "item":
        continue
    rect = g.find(NS + "rect")
    print(g.get("data-id"), rect.get("x"), rect.get("y"), rect.get("width"), rect.get("height"))
