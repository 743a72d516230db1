#!/usr/bin/python3
"""Judges a file tarvix signed, with pikepdf and asn1crypto.

usage: sign-check.py SIGNED.pdf FIELD OUTDIR [key=value]...

Checks the field's signature dictionary: /ByteRange covers the whole file but the /Contents
string (first range from 0, the second to the end, the gap exactly the string); writes the
signed bytes to OUTDIR/ranges.bin and the value's DER to OUTDIR/sig.der; the form's /SigFlags
says that signatures exist and that changes append (bits 1 and 2).  Expectations:
  subfilter=NAME   the /SubFilter
  reason=TEXT      the /Reason
  certify=P        /Perms /DocMDP is this dictionary with /P P
  rect=X1,Y1,X2,Y2 the widget's /Rect, with a normal appearance
  invisible=1      the widget's /Rect has no area
  digest=NAME      the CMS signer's digest algorithm (asn1crypto's name: sha256, ...)
  version=V        the catalogue's /Version (none: no /Version)
  timestamp=N      the CMS signer carries N time-stamp tokens; one is written to
                   OUTDIR/token.der, the signature value it stamps to OUTDIR/stamped.bin
Prints what failed and exits 1, or exits 0.
"""
import os
import sys

import pikepdf
from asn1crypto import cms

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from der_value import der_element  # noqa: E402

path, field_name, out = sys.argv[1], sys.argv[2], sys.argv[3]
want = dict(a.split("=", 1) for a in sys.argv[4:])
problems = []
data = open(path, "rb").read()
pdf = pikepdf.open(path)


def full_name(f):
    parts = []
    while f is not None:
        if "/T" in f:
            parts.append(str(f.T))
        f = f.get("/Parent")
    return ".".join(reversed(parts))


def walk(fields):
    for f in fields:
        if "/Kids" in f and any("/T" in k for k in f.Kids):
            yield from walk(f.Kids)
        else:
            yield f


field = next((f for f in walk(pdf.Root.AcroForm.Fields) if full_name(f) == field_name), None)
if field is None or "/V" not in field:
    print(f"no signed field {field_name}")
    sys.exit(1)
sig = field.V
flags = int(pdf.Root.AcroForm.get("/SigFlags", 0))
if flags & 3 != 3:
    problems.append(f"/AcroForm /SigFlags {flags}, without bits 1 and 2")
a, b, c, d = [int(x) for x in sig.ByteRange]
if a != 0 or c + d != len(data) or b <= 0 or c <= b:
    problems.append(f"/ByteRange {[a, b, c, d]} for a file of {len(data)} bytes")
gap = data[b:c]
contents = bytes(sig.Contents)
if gap[:1] != b"<" or gap[-1:] != b">" or bytes.fromhex(gap[1:-1].decode()) != contents:
    problems.append("the gap of /ByteRange is not the /Contents string")
open(f"{out}/ranges.bin", "wb").write(data[a : a + b] + data[c : c + d])
# The DER element at the start of the placeholder (zeros follow it).
try:
    der = der_element(contents)
except ValueError as e:
    print(f"/Contents: {e}")
    sys.exit(1)
open(f"{out}/sig.der", "wb").write(der)
if any(contents[len(der):]):
    problems.append("bytes after the value's DER element")

if "subfilter" in want and str(sig.get("/SubFilter")) != "/" + want["subfilter"]:
    problems.append(f"/SubFilter {sig.get('/SubFilter')}")
if "reason" in want and str(sig.get("/Reason", "")) != want["reason"]:
    problems.append(f"/Reason {sig.get('/Reason')!r}")
if "certify" in want:
    mdp = pdf.Root.get("/Perms", {}).get("/DocMDP")
    if mdp is None or mdp.objgen != sig.objgen:
        problems.append("/Perms /DocMDP is not the signature")
    else:
        p = int(sig.Reference[0].TransformParams.get("/P", 2))
        if p != int(want["certify"]):
            problems.append(f"/DocMDP /P {p}")
elif "/Perms" in pdf.Root and "/DocMDP" in pdf.Root.Perms:
    problems.append("an approval signature with /Perms /DocMDP")
rect = [float(x) for x in field.get("/Rect", [0, 0, 0, 0])]
if "rect" in want:
    if rect != [float(x) for x in want["rect"].split(",")]:
        problems.append(f"/Rect {rect}")
    if "/AP" not in field or "/N" not in field.AP:
        problems.append("no normal appearance")
if want.get("invisible") and (rect[2] - rect[0]) * (rect[3] - rect[1]) != 0:
    problems.append(f"an invisible widget with /Rect {rect}")
if "digest" in want:
    info = cms.ContentInfo.load(der)["content"]["signer_infos"][0]
    name = info["digest_algorithm"]["algorithm"].native
    if name != want["digest"]:
        problems.append(f"digest {name}")
if "version" in want:
    have = str(pdf.Root.get("/Version", "/none"))[1:]
    if have != want["version"]:
        problems.append(f"catalogue /Version {have}")
if "timestamp" in want:
    info = cms.ContentInfo.load(der)["content"]["signer_infos"][0]
    tokens = [
        a["values"][0]
        for a in (info["unsigned_attrs"] or [])
        if a["type"].native == "signature_time_stamp_token"
    ]
    if len(tokens) != int(want["timestamp"]):
        problems.append(f"{len(tokens)} time-stamp tokens")
    elif tokens:
        open(f"{out}/token.der", "wb").write(tokens[0].dump())
        open(f"{out}/stamped.bin", "wb").write(info["signature"].native)
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
