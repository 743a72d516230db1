#!/usr/bin/python3
# The file key of a certificate-encrypted document, derived as an independent reader would:
# the /Recipients strings pulled from the raw file, the recipient's envelope opened with
# openssl cms -decrypt (seed and permission mask), and the digest (SHA-1 for keys up to 16
# bytes, SHA-256 above) of the seed, every envelope as the file stores it and, when metadata
# stays clear, FF FF FF FF.  Prints the key in hex, then the mask in hex, then per envelope
# whether this recipient could open it (1) or not (0).
#   recipients-key.py FILE CERT.pem KEY.pem [FOLDER]
# With FOLDER, each envelope is also written there as env-N.der.
import hashlib
import re
import subprocess
import sys
import tempfile

data = open(sys.argv[1], "rb").read()
enc = re.search(rb"/Filter\s*/Orvane\.RizOre(.*?)endobj", data, re.S).group(1)


def pdf_string(s):
    if s.startswith(b"<"):
        return bytes.fromhex(s[1:-1].decode())
    out, i, depth = bytearray(), 1, 1
    esc = {b"n": b"\n", b"r": b"\r", b"t": b"\t", b"b": b"\b", b"f": b"\f"}
    while i < len(s):
        c = s[i:i + 1]
        if c == b"\\":
            n = s[i + 1:i + 2]
            if n in esc:
                out += esc[n]; i += 2
            elif n.isdigit():
                m = re.match(rb"[0-7]{1,3}", s[i + 1:]).group(0)
                out.append(int(m, 8) & 0xFF); i += 1 + len(m)
            else:
                out += n; i += 2
            continue
        if c == b"(":
            depth += 1
        elif c == b")":
            depth -= 1
            if depth == 0:
                break
        out += c; i += 1
    return bytes(out)


def recipients(text):
    """The strings of the /Recipients array, read past any ']' inside a string."""
    i = re.search(rb"/Recipients\s*\[", text).end()
    out = []
    while i < len(text):
        c = text[i:i + 1]
        if c == b"]":
            return out
        if c == b"<":
            j = text.index(b">", i)
            out.append(pdf_string(text[i:j + 1])); i = j + 1
        elif c == b"(":
            depth, j = 0, i
            while j < len(text):
                if text[j:j + 1] == b"\\":
                    j += 2; continue
                if text[j:j + 1] == b"(":
                    depth += 1
                elif text[j:j + 1] == b")":
                    depth -= 1
                    if depth == 0:
                        break
                j += 1
            out.append(pdf_string(text[i:j + 1])); i = j + 1
        else:
            i += 1
    sys.exit("the /Recipients array does not end")


envelopes = recipients(enc)
if len(sys.argv) > 4:
    for k, e in enumerate(envelopes):
        open("%s/env-%d.der" % (sys.argv[4], k), "wb").write(e)
length = 16
lm = re.search(rb"/CFM\s*/AESV3", enc)
if lm:
    length = 32
else:
    l = re.search(rb"/DefaultCryptFilter\s*<<[^>]*?/Length\s+(\d+)", enc) or re.search(rb"/Length\s+(\d+)", enc)
    if l:
        length = int(l.group(1)) // 8
clear_meta = re.search(rb"/EncryptMetadata\s+false", enc) is not None
seed = mask = None
opened = []
with tempfile.TemporaryDirectory() as d:
    for k, e in enumerate(envelopes):
        open(d + "/env.der", "wb").write(e)
        r = subprocess.run(["openssl", "cms", "-decrypt", "-binary", "-inform", "DER", "-in", d + "/env.der",
                            "-recip", sys.argv[2], "-inkey", sys.argv[3]], capture_output=True)
        ok = r.returncode == 0 and len(r.stdout) in (20, 24)
        opened.append("1" if ok else "0")
        if ok and seed is None:
            seed, mask = r.stdout[:20], r.stdout[20:]
if seed is None:
    sys.exit("no envelope opens for this recipient")
h = hashlib.sha256() if length > 16 else hashlib.sha1()
h.update(seed)
for e in envelopes:
    h.update(e)
if clear_meta:
    h.update(b"\xff\xff\xff\xff")
print(h.digest()[:length].hex())
print(mask.hex())
print("".join(opened))
