#!/usr/bin/python3
# Documents for tarvix_certify_changes.sh, made without the system.
#   certify-changes.py base OUT
#     a one-page form written by hand: the page tree carries the page's /Resources (the form
#     XObject X1 it draws, "Form text", and X2, "Replaced text", which nothing draws) and
#     /MediaBox; a text field Name and an empty signature field Sig1.
#   certify-changes.py sign IN OUT FIELD LEVEL CERT KEY
#     an independent signer: the signature dictionary built with pikepdf (a DocMDP reference
#     at LEVEL 1 to 3; 0 for an approval), appended as an incremental update written here,
#     its value made by openssl cms over the byte range.
#   certify-changes.py change IN OUT KIND
#     one incremental update (or appended bytes) made after the signatures: form, annot,
#     content, resources, rotate, redefine, tail.  Objects are found with pikepdf.
import datetime
import io
import os
import subprocess
import sys
import tempfile

import pikepdf
from pikepdf import Dictionary, Name

# The fixtures' own update writer and placeholders.
fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                        "../../RizOre/core/Tests/testdata/make-signed-fixtures.py")
code = open(fixtures).read()
steps = {}
exec(compile(code[:code.index('form = open("form.pdf"')], fixtures, "exec"), steps)
PLACEHOLDER, VALUE_BYTES, with_entry = steps["PLACEHOLDER"], steps["VALUE_BYTES"], steps["with_entry"]


def stream(data, entries=b""):
    return (b"<< " + entries + b" /Length %d >>\nstream\n" % len(data) + data +
            b"\nendstream")


def form(resources, data):
    return stream(data, b"/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Resources " +
                  resources)


def text(y, words):
    return b"BT /F1 12 Tf 20 %d Td (%s) Tj ET" % (y, words)


def size_of(data):
    with pikepdf.open(io.BytesIO(data), inherit_page_attributes=False) as pdf:
        return int(pdf.trailer.Size)


def append_update(data, objects, size=None):
    """data with one more revision holding objects {number: body}, and their offsets."""
    size = max([size or size_of(data)] + [n + 1 for n in objects])
    return steps["append_update"](data, objects, size)


def base():
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R] >> >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources 10 0 R /MediaBox [0 0 300 300] >>",
        3: b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots [5 0 R 6 0 R] >>",
        4: stream(b"q /X1 Do Q " + text(200, b"Signed text")),
        5: b"<< /FT /Tx /T (Name) /V (Alice) /DA (/F1 10 Tf 0 g) /Type /Annot /Subtype /Widget"
           b" /F 4 /Rect [20 250 220 270] /P 3 0 R /AP << /N 8 0 R >> >>",
        6: b"<< /FT /Sig /T (Sig1) /Type /Annot /Subtype /Widget /F 132 /Rect [0 0 0 0]"
           b" /P 3 0 R >>",
        8: stream(b"BT /F1 10 Tf 2 5 Td (Alice) Tj ET",
                  b"/Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources"
                  b" << /Font << /F1 9 0 R >> >>"),
        9: b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
        10: b"<< /Font << /F1 11 0 R >> /XObject << /X1 12 0 R /X2 13 0 R >> >>",
        11: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        12: form(b"<< /Font << /F1 11 0 R >> >>", text(100, b"Form text")),
        13: form(b"<< /Font << /F1 11 0 R >> >>", text(100, b"Replaced text")),
    }
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for num in sorted(objects):
        offsets[num] = len(out)
        out += b"%d 0 obj\n" % num + objects[num] + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (max(objects) + 1)
    for num in range(1, max(objects) + 1):
        if num in offsets:
            out += b"%010d 00000 n \n" % offsets[num]
        else:
            out += b"0000000000 00001 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        max(objects) + 1, xref)
    return bytes(out)


def field_named(pdf, name):
    for f in pdf.Root.AcroForm.Fields:
        if str(f.get("/T", "")) == name:
            return f
    raise SystemExit("no field " + name)


def sign(data, field, level, cert, key):
    with pikepdf.open(io.BytesIO(data), inherit_page_attributes=False) as pdf:
        f = field_named(pdf, field)
        num = f.objgen[0]
        size = int(pdf.trailer.Size)
        sig = Dictionary(Type=Name.Sig, Filter=Name("/Orvane.Qvkline"),
                         SubFilter=Name("/orvq.pkcs7.detached"),
                         M=datetime.datetime.now(datetime.timezone.utc).strftime(
                             "D:%Y%m%d%H%M%SZ"),
                         Reason="made by pikepdf and openssl")
        objects = {num: with_entry(f.unparse(resolved=True), b" /V %d 0 R" % size)}
        if level:
            sig.Reference = pikepdf.Array([Dictionary(
                Type=Name.SigRef, TransformMethod=Name.DocMDP,
                TransformParams=Dictionary(Type=Name.TransformParams, P=level,
                                           V=Name("/1.2")))])
            root = pdf.Root
            objects[root.objgen[0]] = with_entry(root.unparse(resolved=True),
                                                 b" /Perms << /DocMDP %d 0 R >>" % size)
        objects[size] = with_entry(sig.unparse(resolved=True), b" /ByteRange " + PLACEHOLDER +
                                   b" /Contents <" + b"0" * (2 * VALUE_BYTES) + b">")
    out, offsets = append_update(data, objects, size + 1)
    out = bytearray(out)
    at = out.index(b"/Contents <", offsets[size]) + len(b"/Contents ")
    end = out.index(b">", at) + 1
    range_at = out.index(PLACEHOLDER, offsets[size])
    ranges = b"[0 %d %d %d" % (at, end, len(out) - end)
    out[range_at:range_at + len(PLACEHOLDER)] = ranges.ljust(len(PLACEHOLDER) - 1, b" ") + b"]"
    with tempfile.NamedTemporaryFile() as signed:
        signed.write(bytes(out[:at] + out[end:]))
        signed.flush()
        value = subprocess.run(["openssl", "cms", "-sign", "-binary", "-in", signed.name,
                                "-signer", cert, "-inkey", key, "-outform", "DER", "-md",
                                "sha256"], check=True, capture_output=True).stdout
    out[at + 1:end - 1] = value.hex().encode().ljust(2 * VALUE_BYTES, b"0")
    return bytes(out)


def change(data, kind):
    with pikepdf.open(io.BytesIO(data), inherit_page_attributes=False) as pdf:
        # Not through pdf.pages, which moves the inherited attributes down to the pages.
        tree = pdf.Root.Pages
        page = tree.Kids[0]
        contents = page.Contents.objgen[0]
        resources = tree.Resources
        if kind == "form":
            f = field_named(pdf, "Name")
            f.V = pikepdf.String("Bob")
            ap = f.AP.N
            return append_update(data, {
                f.objgen[0]: f.unparse(resolved=True),
                ap.objgen[0]: stream(b"BT /F1 10 Tf 2 5 Td (Bob) Tj ET",
                                     b"/Type /XObject /Subtype /Form /BBox [0 0 200 20]"
                                     b" /Resources " + ap.Resources.unparse(resolved=True)),
            })[0]
        if kind == "annot":
            new = size_of(data)
            annots = b"[" + b" ".join(b"%d 0 R" % a.objgen[0] for a in page.Annots) + (
                b" %d 0 R]" % new)
            objects = {new: b"<< /Type /Annot /Subtype /Text /Rect [250 250 270 270]"
                            b" /Contents (a note added later) >>"}
            if page.Annots.is_indirect:
                objects[page.Annots.objgen[0]] = annots
            else:
                page.Annots = Name("/AnnotsHere")
                objects[page.objgen[0]] = page.unparse(resolved=True).replace(b"/AnnotsHere", annots)
            return append_update(data, objects)[0]
        if kind == "content":
            return append_update(data, {contents: stream(text(200, b"Changed text"))})[0]
        if kind == "resources":
            resources.XObject.X1 = resources.XObject.X2
            return append_update(data, {resources.objgen[0]: resources.unparse(resolved=True)})[0]
        if kind == "rotate":
            tree.Rotate = 90
            return append_update(data, {tree.objgen[0]: tree.unparse(resolved=True)})[0]
        if kind == "redefine":
            x1 = resources.XObject.X1
            return append_update(data, {x1.objgen[0]: form(
                x1.Resources.unparse(resolved=True), text(100, b"Redefined text"))})[0]
        if kind == "tail":
            return (data + b"%d 0 obj\n" % contents + stream(text(200, b"Appended text")) +
                    b"\nendobj\n" + b"%padding\n" * 300)
    raise SystemExit("no change " + kind)


if sys.argv[1] == "base":
    open(sys.argv[2], "wb").write(base())
elif sys.argv[1] == "sign":
    src, dst, field, level, cert, key = sys.argv[2:8]
    open(dst, "wb").write(sign(open(src, "rb").read(), field, int(level), cert, key))
elif sys.argv[1] == "change":
    open(sys.argv[3], "wb").write(change(open(sys.argv[2], "rb").read(), sys.argv[4]))
else:
    raise SystemExit("usage: certify-changes.py base|sign|change ...")
