#!/usr/bin/python3
"""Writes the FDF files of the server-settings import tests, byte for byte, with a classic
cross-reference table, then reads each back with pikepdf as a check.

Run from this folder: /usr/bin/python3 make_fdf.py
"""
import pikepdf

from raw_fdf import raw_fdf


def literal(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def server(name, url, extra=None):
    attr = {"URL": literal(url)}
    attr.update({k: literal(v) for k, v in (extra or {}).items()})
    attrs = " ".join("/%s %s" % kv for kv in attr.items())
    return ("<< /Name %s /Attr << %s >> /Type /DirSettings /SubType /Orvane.Timestamp.v0 >>"
            % (literal(name), attrs))


def write(path, objects):
    """objects: the bodies of objects 1, 2, ...; object 1 is the catalogue."""
    with open(path, "wb") as f:
        f.write(raw_fdf(objects))


def qvk(entries, kind="TimeStamp", more=""):
    """Catalogue, FDF dictionary and Qvk dictionary holding the servers of a kind."""
    return [
        "<< /FDF 2 0 R >>",
        "<< /Qvk 3 0 R >>",
        "<< /Type /Qvk /Ff 1 /V %d /R %d /Name (Server Admin) /EMail (admin@example.org)"
        " /%s [ %s ] %s >>" % (0x40009, 0x20016, kind, " ".join(entries), more),
    ]


TWO = [
    ("Company TSA", "http://tsa.example.com/rfc3161", None),
    ("Auth TSA", "https://auth.example.net/ts", {"Userid": "tsuser", "Password": "Pa55-in-FDF!"}),
]

write("tss-two.fdf", qvk([server(*s) for s in TWO]))
write("tss-one.fdf", qvk([server("One TSA", "http://one.example/ts")]))
# A signing server, alone and beside a time-stamp server.
ROAMING = "<< /Name (Roaming) /Attr << /URL (https://roam.example/ids) >> >>"
write("tqrv-one.fdf", qvk([ROAMING], "Tqrv"))
write("tss-and-tqrv.fdf", qvk([server(*TWO[0])], more="/Tqrv [ %s ]" % ROAMING))
# The second element is no dictionary.
write("tss-damaged.fdf", qvk([server(*TWO[0]), "42"]))
# A file of the right header whose body holds no document.
with open("tss-broken.fdf", "wb") as f:
    f.write(b"%FDF-1.2\n1 0 obj\n<< /FDF << /Qvk << /TimeStamp [ << /Name (x")
# An FDF of someone else: no Qvk dictionary.
write("not-ours.fdf", ["<< /FDF << /Fields [] >> >>"])

# The check: pikepdf reads the servers back as written.
with pikepdf.open("tss-two.fdf") as pdf:
    got = [(str(e.Name), str(e.Attr.URL)) for e in pdf.Root.FDF.Qvk.TimeStamp]
    assert got == [(n, u) for n, u, _ in TWO], got
    assert pdf.Root.FDF.Qvk.TimeStamp[1].SubType == "/Orvane.Timestamp.v0"
with pikepdf.open("tss-one.fdf") as pdf:
    assert [str(e.Name) for e in pdf.Root.FDF.Qvk.TimeStamp] == ["One TSA"]
with pikepdf.open("tss-and-tqrv.fdf") as pdf:
    assert str(pdf.Root.FDF.Qvk.Tqrv[0].Attr.URL) == "https://roam.example/ids"
    assert len(pdf.Root.FDF.Qvk.TimeStamp) == 1
with pikepdf.open("tss-damaged.fdf") as pdf:
    assert int(pdf.Root.FDF.Qvk.TimeStamp[1]) == 42
print("written and read back")
