#!/usr/bin/python3
"""Writes objstm-self.pdf and objstm-pair.pdf into the folder given: PDF files whose
cross-reference stream puts object streams inside object streams (one inside itself, two
inside each other)."""
import struct, sys, zlib, os

def objstm(num, inner):
    z = zlib.compress(inner)
    return (b"%d 0 obj\n<< /Type /ObjStm /N 1 /First 4 /Filter /FlateDecode /Length %d >>\nstream\n"
            % (num, len(z)) + z + b"\nendstream\nendobj\n")

def make(pairs):
    """pairs: {object stream number: the object stream number its entry names}"""
    f = b"%PDF-1.7\n"
    offs = {}
    offs[1] = len(f); f += b"1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
    offs[2] = len(f); f += b"2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"
    for num in sorted(pairs):
        f += objstm(num, b"%d 0 << /A 1 >>" % num)
    size = max(pairs) + 2
    xref = size - 1
    x = len(f)
    rows = b""
    for n in range(size):
        if n == 0: rows += struct.pack(">BIB", 0, 0, 255)
        elif n in offs: rows += struct.pack(">BIB", 1, offs[n], 0)
        elif n in pairs: rows += struct.pack(">BIB", 2, pairs[n], 0)
        elif n == xref: rows += struct.pack(">BIB", 1, x, 0)
        else: rows += struct.pack(">BIB", 0, 0, 0)
    f += (b"%d 0 obj\n<< /Type /XRef /Size %d /W [1 4 1] /Root 1 0 R /Length %d >>\nstream\n"
          % (xref, size, len(rows)) + rows + b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % x)
    return f

out = sys.argv[1] if len(sys.argv) > 1 else "."
for name, pairs in (("objstm-self.pdf", {3: 3}), ("objstm-pair.pdf", {3: 4, 4: 3})):
    with open(os.path.join(out, name), "wb") as fh:
        fh.write(make(pairs))
