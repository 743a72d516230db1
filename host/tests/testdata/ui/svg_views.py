#!/usr/bin/python3
# Prints "class x y width height title" for every view group of an SVG picture of views (stdin),
# title "-" when the view has none; then "node TEXT" for every tree row shown.
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/2000/svg}"
root = ET.fromstring(sys.stdin.buffer.read())
for g in root.iter(NS + "g"):
    if g.get("class") == "view":
        rect = g.find(NS + "rect")
        print(g.get("data-class"), rect.get("x"), rect.get("y"), rect.get("width"),
              rect.get("height"), g.get("data-title") or "-")
    elif g.get("class") == "node":
        print("node", "".join(g.find(NS + "text").itertext()).strip())
