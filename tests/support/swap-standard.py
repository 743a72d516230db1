#!/usr/bin/python3
# Appends an update to a document encrypted by a crypt handler of its own that replaces its
# encryption dictionary by a Standard one with the same methods and lengths, so that a reader
# given the file key itself (qpdf --password-is-hex-key) can decrypt it.  The password entries
# are zeros: they are never used when the key is given.  With MASK (a recipient's permission
# mask in hex, as recipients-key.py prints it) /P carries its permission bits; without, -4.
#   swap-standard.py IN OUT [MASK]
import re
import sys

data = open(sys.argv[1], "rb").read()
start = int(re.findall(rb"startxref\s+(\d+)", data)[-1])
tail = data[start:]
trailer = re.search(rb"trailer\s*<<(.*?)>>\s*startxref", tail, re.S).group(1)
num = int(re.search(rb"/Encrypt\s+(\d+)\s+0\s+R", trailer).group(1))
root = re.search(rb"/Root\s+(\d+\s+\d+\s+R)", trailer).group(1)
ids = re.search(rb"/ID\s*(\[[^\]]*\])", trailer).group(1)
size = int(re.search(rb"/Size\s+(\d+)", trailer).group(1))
m = list(re.finditer(rb"(?<![0-9])%d 0 obj(.*?)endobj" % num, data, re.S))[-1]
enc = m.group(1)
v = int(re.search(rb"/V\s+(\d+)", enc).group(1))
length = int(re.search(rb"/Length\s+(\d+)", enc).group(1))
meta = b"/EncryptMetadata false" if re.search(rb"/EncryptMetadata\s+false", enc) else b""
perms = -4
if len(sys.argv) > 3:
    p = (int(sys.argv[3], 16) & 0xF3C) | 0xFFFFF0C0
    perms = p - (1 << 32) if p & 0x80000000 else p
zeros = lambda n: b"<" + b"00" * n + b">"
if v in (1, 2, 3):
    d = b"<< /Filter /Standard /V %d /R %d /Length %d /O %s /U %s /P %d >>" % (
        v, 2 if v == 1 else 3, length, zeros(32), zeros(32), perms)
else:
    filters = []
    # Each crypt filter's dictionary begins with its /CFM.
    for name, cfm in re.findall(rb"/(\w+)\s*<<\s*/CFM\s*/(\w+)", enc):
        if cfm == b"AESV1":
            cfm = b"AESV2"
        flen = 32 if cfm == b"AESV3" else 16
        filters.append(b"/%s << /CFM /%s /AuthEvent /DocOpen /Length %d >>" % (name, cfm, flen))
    keys = [b"StmF", b"StrF", b"EFF"]
    named = b" ".join(b"/%s /%s" % (k, re.search(rb"/%s\s*/(\w+)" % k, enc).group(1))
                      for k in keys if re.search(rb"/%s\s*/" % k, enc))
    if v == 5:
        pw = b"/R 6 /O %s /U %s /OE %s /UE %s /Perms %s" % (
            zeros(48), zeros(48), zeros(32), zeros(32), zeros(16))
    else:
        pw = b"/R 4 /O %s /U %s" % (zeros(32), zeros(32))
    d = b"<< /Filter /Standard /V %d %s /Length %d /P %d /CF << %s >> %s %s >>" % (
        v, pw, length, perms, b" ".join(filters), named, meta)
out = bytearray(data)
if not out.endswith(b"\n"):
    out += b"\n"
off = len(out)
out += b"%d 0 obj\n%s\nendobj\n" % (num, d)
xref = len(out)
out += b"xref\n%d 1\n%010d 00000 n \n" % (num, off)
out += b"trailer\n<< /Size %d /Root %s /Encrypt %d 0 R /ID %s /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (
    size, root, num, ids, start, xref)
open(sys.argv[2], "wb").write(out)
