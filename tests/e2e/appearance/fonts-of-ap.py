# The base fonts the text of a widget's normal appearance is shown in: every Tf followed by a
# text-showing operator, in the appearance and the forms it draws, resolved through the
# resources of the stream that names the font.  Prints one base font a line.
import sys

import pikepdf

SHOW = {"Tj", "TJ", "'", '"'}


def walk(stream, seen, out):
    if stream.objgen in seen and stream.objgen != (0, 0):
        return
    seen.add(stream.objgen)
    res = stream.get("/Resources", pikepdf.Dictionary())
    fonts = res.get("/Font", pikepdf.Dictionary())
    xobjects = res.get("/XObject", pikepdf.Dictionary())
    font = None
    for operands, op in pikepdf.parse_content_stream(stream):
        op = str(op)
        if op == "Tf":
            f = fonts.get(str(operands[0]))
            font = str(f.BaseFont) if f is not None and "/BaseFont" in f else "?" + str(operands[0])
        elif op in SHOW:
            out.add(font or "none")
        elif op == "Do":
            x = xobjects.get(str(operands[0]))
            if x is not None and x.get("/Subtype") == "/Form":
                walk(x, seen, out)


pdf = pikepdf.open(sys.argv[1])
out = set()
for annot in pdf.pages[0].get("/Annots", []):
    if annot.get("/FT") == "/Sig" or (annot.get("/Parent") and annot.Parent.get("/FT") == "/Sig"):
        walk(annot.AP.N, set(), out)
for name in sorted(out):
    print(name.lstrip("/"))
