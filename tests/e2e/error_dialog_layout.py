"""Checks the layout of an error dialog picture: the window is as high as its lowest shown item
plus the margin of 10, and OK lies inside its row.  Prints one line per fault; exit 1 on any."""
import sys
import xml.dom.minidom

MARGIN = 10


def rect_of(group):
    for child in group.childNodes:
        if child.nodeType == child.ELEMENT_NODE and child.tagName == "rect":
            x, y = float(child.getAttribute("x")), float(child.getAttribute("y"))
            return (y, x, y + float(child.getAttribute("height")),
                    x + float(child.getAttribute("width")))
    return None


def check(path):
    faults = []
    doc = xml.dom.minidom.parse(path)
    svg = doc.documentElement
    top = float(svg.getAttribute("viewBox").split()[1])  # the title bar stands above 0
    window = float(svg.getAttribute("height")) + top
    items = [g for g in doc.getElementsByTagName("g") if g.getAttribute("class") == "item"]
    leaves = [g for g in items
              if not any(c.getAttribute("class") == "item"
                         for c in g.getElementsByTagName("g"))]
    lowest = max(rect_of(g)[2] for g in leaves)
    if window != lowest + MARGIN:
        faults.append(f"{path}: window {window:g} high, lowest item ends at {lowest:g}")
    ok = [g for g in items if g.getAttribute("data-id") == "1"]
    if len(ok) != 1:
        return faults + [f"{path}: {len(ok)} OK buttons"]
    # Items stand side by side in the picture: OK's row is the group as wide as OK and
    # standing where it stands across (the row holds OK alone).
    o = rect_of(ok[0])
    rows = [rect_of(g) for g in items
            if g.getAttribute("data-type") == "Rtk Item Group Type"
            and (rect_of(g)[1], rect_of(g)[3]) == (o[1], o[3])]
    if len(rows) != 1:
        return faults + [f"{path}: {len(rows)} rows for OK"]
    r = rows[0]
    if not (r[0] <= o[0] and o[2] <= r[2]):
        faults.append(f"{path}: OK {o} outside its row {r}")
    return faults


faults = [f for p in sys.argv[1:] for f in check(p)]
print("\n".join(faults))
sys.exit(1 if faults else 0)
