#!/usr/bin/python3
"""Writes a signed FDF of time-stamp servers: the catalogue's /Sig names the plug-in's handler,
and `openssl cms -sign -binary` signs the bytes of the byte range (the whole file but the
/Contents string) with the given certificate and key.

usage: signed-fdf.py OUT CERT KEY [--request] [--tamper]
  --request  the Qvk dictionary also carries a request for the user's data
  --tamper   one byte inside the signed range changes after signing
"""
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, sys.path[0] + "/../../QvkHandler/engine/Tests/testdata/fdf")
from raw_fdf import raw_fdf  # noqa: E402

CONTENTS = 8192  # hex digits kept for the signature value
WIDTH = 10       # digits of each byte-range number


def main(out, cert, key, request=False, tamper=False):
    placeholder = " ".join(["0" * WIDTH] * 4)
    more = " /Request 4 0 R" if request else ""
    objects = [
        "<< /FDF 2 0 R /Sig 5 0 R >>",
        "<< /Qvk 3 0 R >>",
        "<< /Type /Qvk /Ff 2 /V %d /R %d /Name (Signed Admin) /EMail (signed@example.org)"
        " /TimeStamp [ << /Name (Signed TSA) /Attr << /URL (http://signed.example/ts) >>"
        " /Type /DirSettings /SubType /Orvane.Timestamp.v0 >> ]%s >>" % (0x40009, 0x20016, more),
        "<< /Type /Request /Subtype /CMS /EMail (ask@example.org) >>",
        "<< /Type /Sig /Filter /Orvane.Qvkline /SubFilter /orvq.pkcs7.detached"
        " /ByteRange [%s] /Contents <%s> >>" % (placeholder, "0" * CONTENTS),
    ]
    data = bytearray(raw_fdf(objects))
    start = data.index(b"/Contents <") + len(b"/Contents ")
    end = start + CONTENTS + 2
    ranges = b" ".join(b"%0*d" % (WIDTH, n) for n in (0, start, end, len(data) - end))
    at = data.index(placeholder.encode())
    data[at:at + len(ranges)] = ranges
    signed = bytes(data[:start] + data[end:])
    with tempfile.NamedTemporaryFile() as content:
        content.write(signed)
        content.flush()
        der = subprocess.run(
            ["openssl", "cms", "-sign", "-binary", "-in", content.name, "-signer", cert,
             "-inkey", key, "-outform", "DER", "-md", "sha256"],
            check=True, capture_output=True).stdout
    value = der.hex().upper().encode()
    assert len(value) <= CONTENTS, "the signature does not fit"
    data[start + 1:start + 1 + len(value)] = value
    if tamper:
        at = data.index(b"(Signed TSA)") + 1
        data[at:at + 1] = b"X"
    with open(out, "wb") as f:
        f.write(data)
    m = re.search(rb"/ByteRange \[(\d+) (\d+) (\d+) (\d+)\]", data)
    assert [int(n) for n in m.groups()] == [0, start, end, len(data) - end]


if __name__ == "__main__":
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 3:
        sys.exit(__doc__)
    main(*args, request="--request" in sys.argv, tamper="--tamper" in sys.argv)
