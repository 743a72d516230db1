#!/usr/bin/python3
"""Writes the FDF files that tarvix open hands to the plug-in's open state, byte for byte
from raw objects, into open/: the version table, the disposal table, damaged data and
hostile files.  Each whole file is read back with pikepdf as a check.

Run from this folder: /usr/bin/python3 make_open_fdf.py
With --many FILE it writes only the FDF of 100,000 import entries, to FILE (too large to keep).
"""
import os
import sys

sys.dont_write_bytecode = True  # the tests run it from the source folder

import pikepdf  # noqa: E402

from raw_fdf import raw_fdf  # noqa: E402

OUT = "open"


def write(name, objects, xref=True, cut=None, folder=OUT):
    """Without xref the offsets in the table are wrong; cut keeps only that many bytes."""
    out = raw_fdf(objects, xref)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(out[:cut] if cut else out)


def qvk(entries, catalogue=""):
    return ["<< /FDF 2 0 R %s >>" % catalogue, "<< /Qvk 3 0 R >>",
            "<< /Type /Qvk /Name (Ann Sender) %s >>" % entries]


DIR = "/DirSettings [ << /Type /DirSettings /Name (Directory) >> ]"
OK = "/V %d /R %d " % (0x30009, 0x20015)

JUNK = "<< /Type /Import /Certs [ (this is no certificate) ] >>"
if sys.argv[1:2] == ["--many"]:
    many = os.path.abspath(sys.argv[2])
    write(os.path.basename(many), qvk(OK + "/Import [ " + " ".join([JUNK] * 100000) + " ]"),
          folder=os.path.dirname(many))
    sys.exit(0)

os.makedirs(OUT, exist_ok=True)
# The version table, each with one directory-settings entry.
VERSIONS = {
    "v-20001": (0x20001, None), "v-20003": (0x20003, None), "v-30000": (0x30000, None),
    "v-30006": (0x30006, None), "v-60000": (0x60000, None), "r-20018": (0x30009, 0x20018),
    "v-30009-r-20015": (0x30009, 0x20015), "r-20017": (0x50009, 0x20017),
}
for name, (v, r) in VERSIONS.items():
    write(name + ".fdf", qvk("/V %d %s %s" % (v, "/R %d" % r if r else "", DIR)))
# Ours and the others.
write("directory-data.fdf", ["<< /FDF << >> /DirectoryData << /Servers [] >> >>"])
write("empty.fdf", qvk(OK))
write("request-not-dictionary.fdf", qvk(OK + "/Request 5"))
write("import-not-array.fdf", qvk(OK + "/Import << /Type /Import >>"))
write("ff-not-integer.fdf", qvk(OK + DIR + " /Ff (one)"))
# The disposal table: the Qvk "Ff", else the catalogue's.
DISPOSAL = {"no-ff": ("", ""), "qvk-ff-2": ("/Ff 2", ""), "qvk-ff-1": ("/Ff 1", "/Ff 2"),
            "root-ff-2": ("", "/Ff 2"), "root-ff-1": ("", "/Ff 1"), "root-ff-7": ("", "/Ff 7"),
            "root-ff-3": ("", "/Ff 3")}
for name, (own, catalogue) in DISPOSAL.items():
    write(name + ".fdf", qvk(OK + DIR + " " + own, catalogue))
# Hostile files (and, with --many, 100,000 import entries).
write("self-import.fdf", qvk(OK + "/Import 4 0 R") + ["[ 4 0 R ]"])
deep = "[ " * 70 + "(deep)" + " ]" * 70
write("deep-import.fdf", qvk(OK + "/Import [ << /Type /Import /Certs %s >> %s ]" % (deep, JUNK)))
write("junk-certificate.fdf", qvk(OK + "/Import [ %s ]" % JUNK))
write("broken-xref.fdf", qvk(OK + "/Import [ %s ]" % JUNK), xref=False)
write("truncated.fdf", qvk(OK + "/Import [ %s ]" % JUNK), cut=140)

# The check: pikepdf reads the whole files as written.
with pikepdf.open(os.path.join(OUT, "v-30006.fdf")) as pdf:
    assert int(pdf.Root.FDF.Qvk.V) == 0x30006
    assert str(pdf.Root.FDF.Qvk.DirSettings[0].Name) == "Directory"
with pikepdf.open(os.path.join(OUT, "root-ff-2.fdf")) as pdf:
    assert int(pdf.Root.Ff) == 2 and "/Ff" not in pdf.Root.FDF.Qvk
with pikepdf.open(os.path.join(OUT, "self-import.fdf")) as pdf:
    assert pdf.Root.FDF.Qvk.Import[0].objgen == pdf.Root.FDF.Qvk.Import.objgen
print("written and read back")
