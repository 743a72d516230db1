"""The bytes of an FDF file of raw objects with a classic cross-reference table, shared by the
scripts that write the FDF fixtures of this folder."""


def raw_fdf(objects, xref=True):
    """objects: the bodies of objects 1, 2, ...; object 1 is the catalogue.  Without xref the
    offsets in the table are wrong (7 bytes past each object)."""
    out = bytearray(b"%FDF-1.2\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body.encode("latin-1"))
    start = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for o in offsets:
        out += b"%010d 00000 n \n" % (o if xref else o + 7)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, start)
    return bytes(out)
