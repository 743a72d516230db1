#!/usr/bin/python3
# Makes the seed corpus of the PDF fuzz target: small hostile files written here by hand
# (loops, deep and shared nesting, repeated keys, numbers at the ends of the 64-bit range)
# and three files of independent producers from the host's document-layer fixtures.
# Run from anywhere; writes into pdf-corpus/ beside this script.
import os
import shutil
import zlib

here = os.path.dirname(os.path.abspath(__file__))
out_dir = os.path.join(here, "pdf-corpus")
fixtures = os.path.join(here, "..", "..", "host", "tests", "testdata")
os.makedirs(out_dir, exist_ok=True)

BIG = "9223372036854775807"
SMALL = "-9223372036854775808"


def pdf(bodies, trailer="", first=0, count=None, startxref=None, eof=True):
    """A classic file of the object bodies, numbered from 1; object 1 is the catalog."""
    out = b"%PDF-1.7\n"
    offsets = []
    for k, body in enumerate(bodies):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (k + 1) + body.encode("latin-1") + b"\nendobj\n"
    xref = len(out)
    n = len(bodies) + 1
    out += b"xref\n%d %s\n" % (first, (count or str(n)).encode())
    out += b"0000000000 65535 f \n"
    for o in offsets:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root 1 0 R %s >>\n" % (n, trailer.encode())
    out += b"startxref\n%s\n" % (startxref or str(xref)).encode()
    if eof:
        out += b"%%EOF\n"
    return out


CATALOG = "<< /Type /Catalog /Pages 2 0 R >>"
PAGES = "<< /Type /Pages /Kids [] /Count 0 >>"


def xref_stream(bodies, index=None, size=None, widths=(1, 4, 1)):
    """A file whose cross-reference section is a stream; index and size may be extreme."""
    out = b"%PDF-1.7\n"
    offsets = []
    for k, body in enumerate(bodies):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (k + 1) + body.encode("latin-1") + b"\nendobj\n"
    me = len(bodies) + 1
    x = len(out)
    rows = [(0, 0, 255)] + [(1, o, 0) for o in offsets] + [(1, x, 0)]
    data = b"".join(
        t.to_bytes(widths[0], "big") + f.to_bytes(widths[1], "big") + g.to_bytes(widths[2], "big")
        for t, f, g in rows)
    z = zlib.compress(data)
    ix = index or "0 %d" % (me + 1)
    out += (b"%d 0 obj\n<< /Type /XRef /Size %s /W [%d %d %d] /Index [%s] /Root 1 0 R "
            b"/Filter /FlateDecode /Length %d >>\nstream\n" %
            (me, (size or str(me + 1)).encode(), widths[0], widths[1], widths[2], ix.encode(),
             len(z)))
    out += z + b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % x
    return out


def chain(n):
    bodies = [CATALOG[:-2] + "/Chain 3 0 R >>", PAGES]
    for k in range(n):
        bodies.append("[%d 0 R]" % (k + 4) if k + 1 < n else "[(end)]")
    return bodies


def shared(n):
    bodies = [CATALOG[:-2] + "/Tree 3 0 R >>", PAGES]
    for k in range(n):
        ref = "%d 0 R" % (k + 4)
        bodies.append("[%s %s << /R %s >>]" % (ref, ref, ref) if k + 1 < n else "[1 (x) /N]")
    return bodies


def shared_eof():
    """An update whose section has no %%EOF of its own: two sections end at one mark."""
    first = pdf([CATALOG, PAGES])
    base_xref = first.rfind(b"\nxref\n") + 1
    out = first
    at = len(out)
    out += b"3 0 obj\n(three)\nendobj\n"
    middle = len(out)
    out += b"xref\n3 1\n%010d 00000 n \ntrailer\n<< /Size 4 /Root 1 0 R /Prev %d >>\n" % (
        at, base_xref)
    at = len(out)
    out += b"4 0 obj\n(four)\nendobj\n"
    x = len(out)
    out += b"xref\n4 1\n%010d 00000 n \ntrailer\n<< /Size 5 /Root 1 0 R /Prev %d >>\n" % (
        at, middle)
    out += b"startxref\n%d\n%%%%EOF\n" % x
    return out


def objstm(n, first, offsets):
    inner = " ".join("%d %s" % (k + 3, o) for k, o in enumerate(offsets)) + " << /A 1 >> [2]"
    z = zlib.compress(inner.encode())
    return xref_stream([CATALOG, PAGES, "<< /Type /ObjStm /N %s /First %s /Filter /FlateDecode "
                        "/Length %d >>\nstream\n" % (n, first, len(z)) +
                        z.decode("latin-1") + "\nendstream"])


seeds = {
    "self-reference.pdf": pdf([CATALOG[:-2] + "/Data 3 0 R >>", PAGES,
                               "<< /Self 3 0 R /Name (three) /List [3 0 R 7] >>"]),
    "parent-kids-loop.pdf": pdf([CATALOG, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"]),
    "page-tree-cycle.pdf": pdf([CATALOG, "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
                                "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>"]),
    "indirect-chain.pdf": pdf(chain(80)),
    "shared-many-times.pdf": pdf(shared(8)),
    "direct-nesting.pdf": pdf([CATALOG[:-2] + "/Deep 3 0 R >>", PAGES,
                               "[" * 70 + "]" * 70]),
    "repeated-keys.pdf": pdf([CATALOG[:-2] + "/Contents 3 0 R /Contents 4 0 R /K (a) /K >>",
                              PAGES, "(first)", "(second)"]),
    "shared-eof.pdf": shared_eof(),
    "subsection-first-top.pdf": pdf([CATALOG, PAGES], first=int(BIG), count="1"),
    "subsection-count-top.pdf": pdf([CATALOG, PAGES], first=1, count=BIG),
    "index-top.pdf": xref_stream([CATALOG, PAGES], index=BIG + " 1"),
    "index-count-top.pdf": xref_stream([CATALOG, PAGES], index="1 " + BIG),
    "xref-size-top.pdf": xref_stream([CATALOG, PAGES], size=BIG),
    "xref-wide-fields.pdf": xref_stream([CATALOG, PAGES], widths=(8, 8, 8)),
    "startxref-top.pdf": pdf([CATALOG, PAGES], startxref=BIG),
    "startxref-bottom.pdf": pdf([CATALOG, PAGES], startxref=SMALL),
    "prev-top.pdf": pdf([CATALOG, PAGES], trailer="/Prev " + BIG + " /XRefStm " + BIG),
    "size-top.pdf": pdf([CATALOG, PAGES], trailer="/Size " + BIG),
    "numbers-at-the-ends.pdf": pdf([
        CATALOG[:-2] + "/N [%s %s %s 0 R 1 %s R] /R [%s.5 1%s.0 -%s0]"
        " /Len 3 0 R >>" % (BIG, SMALL, BIG, BIG, BIG, "0" * 400, BIG), PAGES,
        "<< /Length %s >>\nstream\nabc\nendstream" % BIG]),
    "page-count-top.pdf": pdf([CATALOG, "<< /Type /Pages /Kids [] /Count %s >>" % BIG]),
    "object-number-top.pdf": pdf([CATALOG, PAGES]).replace(b"2 0 obj", BIG.encode() + b" 0 obj"),
    "objstm-extremes.pdf": objstm(BIG, BIG, ["0", BIG]),
    "objstm-offsets.pdf": objstm("2", "10", [BIG, SMALL]),
}
for name, data in seeds.items():
    with open(os.path.join(out_dir, name), "wb") as f:
        f.write(data)
for name in ("gs.pdf", "qpdf-objstm.pdf", "small.fdf"):
    shutil.copyfile(os.path.join(fixtures, name), os.path.join(out_dir, name))
