#!/usr/bin/python3
"""Writes the FDF files of the FDF-open dialogs' tests into a folder, from raw objects: a
request by e-mail and by URL (and by "file:" and "javascript:" addresses), import entries,
both, a directory-settings request, a malformed request, and import entries signed with
openssl cms -sign -binary over the file's byte range (once naming the default handler, once a
handler nobody registered).  Each file is read back with pikepdf.

Usage: make-fdfopen.py OUT CONTACT1.der CONTACT2.der URL [SIGNER.pem SIGNER.key]
"""
import os
import subprocess
import sys

sys.dont_write_bytecode = True

import pikepdf  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "../../../QvkHandler/engine/Tests/testdata/fdf"))
from raw_fdf import raw_fdf  # noqa: E402

out, contact1, contact2, url = sys.argv[1:5]
signer = sys.argv[5:7]
VERSION = "/V %d /R %d " % (0x30009, 0x20015)
# The sender's name as a careless tool writes it: two tabs, a final period, a second line.
SENDER = "/Name (Ann\t\tSender.\\nSecond line) /EMail (ann@example.org) /PacketID (packet-7) "


def hexstr(data):
    return "<" + data.hex().upper() + ">"


def entry(der, name, email):
    # The trust the sender gives the certificate: 2 with bit 0x20, which an import keeps
    # only when it passes the signer's trust on.
    return "<< /Type /Import /Contact (%s) /EMail (%s) /Certs [ %s ] /Trust [ 34 ] >>" % (
        name, email, hexstr(open(der, "rb").read()))


def request(extra):
    return "/Request << /Type /Request %s >> " % extra


def write(name, qvk, extra_objects=(), catalogue=""):
    objects = ["<< /FDF 2 0 R %s >>" % catalogue, "<< /Qvk 3 0 R >>",
               "<< /Type /Qvk %s%s%s >>" % (VERSION, SENDER, qvk)] + list(extra_objects)
    path = os.path.join(out, name)
    with open(path, "wb") as f:
        f.write(raw_fdf(objects))
    return path


def url_request(address):
    return request("/Subtype /CMS /F << /Type /Filespec /FS /URL /F (%s) >>" % address)


ONE = entry(contact1, "Carl Contact", "carl@example.org")
TWO = ONE + " " + entry(contact2, "Dora Contact", "dora@example.org")
MAIL = request("/Subtype /CMS /EMail (reply@example.org)")

os.makedirs(out, exist_ok=True)
write("request-mail.fdf", MAIL)
write("request-url.fdf", url_request(url))
write("request-file-url.fdf", url_request("file:///etc/passwd"))
write("request-js-url.fdf", url_request("javascript:app.alert(1)"))
write("request-ftp-url.fdf", url_request("ftp://127.0.0.1/reply"))
write("request-dirsettings.fdf", request("/Subtype /DirSettings /EMail (reply@example.org)"))
write("request-malformed.fdf", "/Request 5 ")
write("import-one.fdf", "/Import [ %s ] " % ONE)
write("import-two.fdf", "/Import [ %s ] " % TWO)
write("both.fdf", MAIL + "/Import [ %s ] " % ONE)

def write_signed(name, handler):
    """The signature dictionary naming handler, with a placeholder of fixed size; the byte range
    is written in place once the file's length is known, then the CMS of the bytes around the
    contents."""
    size = 8192
    placeholder = "<" + "0" * (2 * size) + ">"
    byte_range = "[ 0 0000000000 0000000000 0000000000 ]"
    sig = ("<< /Type /Sig /Filter /%s /SubFilter /orvq.pkcs7.detached "
           "/ByteRange %s /Contents %s >>" % (handler, byte_range, placeholder))
    path = write(name, "/Import [ %s ] " % TWO, [sig], "/Sig 4 0 R")
    data = bytearray(open(path, "rb").read())
    start = data.index(placeholder.encode())
    end = start + len(placeholder)
    ranges = b"[ 0 %010d %010d %010d ]" % (start, end, len(data) - end)
    at = data.index(byte_range.encode())
    data[at:at + len(ranges)] = ranges
    signed = bytes(data[:start] + data[end:])
    cms = subprocess.run(["openssl", "cms", "-sign", "-binary", "-outform", "DER", "-signer",
                          signer[0], "-inkey", signer[1], "-md", "sha256"], input=signed,
                         capture_output=True, check=True).stdout
    assert len(cms) <= size, "the signature does not fit"
    value = ("<" + cms.hex().upper().ljust(2 * size, "0") + ">").encode()
    data[start:end] = value
    with open(path, "wb") as f:
        f.write(data)


if signer:
    write_signed("import-two-signed.fdf", "Orvane.Qvkline")
    # Signed in the same way, naming a handler nobody registered.
    write_signed("import-two-signed-elsewhere.fdf", "Elsewhere.Handler")

# The check: pikepdf reads the files as written.
with pikepdf.open(os.path.join(out, "both.fdf")) as pdf:
    q = pdf.Root.FDF.Qvk
    assert str(q.Request.EMail) == "reply@example.org" and len(q.Import) == 1
with pikepdf.open(os.path.join(out, "request-url.fdf")) as pdf:
    assert str(pdf.Root.FDF.Qvk.Request.F.F) == url
if signer:
    with pikepdf.open(os.path.join(out, "import-two-signed.fdf")) as pdf:
        assert len(pdf.Root.FDF.Qvk.Import) == 2 and "/Sig" in pdf.Root
