#!/usr/bin/env python3
"""Writes a one-page PDF whose catalogue holds a stream of SIZE bytes of zeros, as a sparse
file (the stream's bytes are a hole, so a document of any size is made at once).

usage: large-pdf.py OUT SIZE
"""
import sys

out, size = sys.argv[1], int(sys.argv[2])
objects = [
    b"<< /Type /Catalog /Pages 2 0 R /Data 4 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
]
with open(out, "wb") as f:
    f.write(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for num, body in enumerate(objects, 1):
        offsets.append(f.tell())
        f.write(b"%d 0 obj\n%s\nendobj\n" % (num, body))
    offsets.append(f.tell())
    f.write(b"4 0 obj\n<< /Length %d >>\nstream\n" % size)
    f.seek(size, 1)  # the hole: zeros that take no room
    f.write(b"\nendstream\nendobj\n")
    xref = f.tell()
    f.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(offsets) + 1))
    for at in offsets:
        f.write(b"%010d 00000 n \n" % at)
    f.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" %
            (len(offsets) + 1, xref))
