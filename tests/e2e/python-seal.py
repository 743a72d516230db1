#!/usr/bin/python3
# Encrypts a plain PDF for recipients without the host: the seed and permission mask enveloped
# for each recipient by openssl cms -encrypt -des3 -binary, the file key digested from the seed
# and the envelopes (SHA-1, 16 bytes), every string and stream of every object encrypted with
# AES-128 per object by python3-cryptography, and a crypt-filter encryption dictionary.  The
# input must have no object streams (pikepdf writes it so first).
#   python-seal.py IN.pdf OUT.pdf CERT.pem...
import hashlib
import os
import re
import subprocess
import sys
import tempfile

import pikepdf
from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

src, dst, certs = sys.argv[1], sys.argv[2], sys.argv[3:]
with tempfile.TemporaryDirectory() as d:
    flat = os.path.join(d, "flat.pdf")
    with pikepdf.open(src) as pdf:
        pdf.save(flat, object_stream_mode=pikepdf.ObjectStreamMode.disable, compress_streams=False,
                 qdf=False, static_id=True)
    data = open(flat, "rb").read()
    seed = os.urandom(20)
    open(d + "/content", "wb").write(seed + b"\xff\xff\xff\xff")
    envelopes = []
    for c in certs:
        subprocess.run(["openssl", "cms", "-encrypt", "-des3", "-binary", "-outform", "DER", "-in",
                        d + "/content", "-out", d + "/env.der", c], check=True)
        envelopes.append(open(d + "/env.der", "rb").read())
key = hashlib.sha1(seed + b"".join(envelopes)).digest()[:16]


def aes(num, gen, plain):
    k = hashlib.md5(key + num.to_bytes(3, "little") + gen.to_bytes(2, "little") + b"sAlT").digest()
    iv = os.urandom(16)
    p = padding.PKCS7(128).padder()
    e = Cipher(algorithms.AES(k), modes.CBC(iv)).encryptor()
    return iv + e.update(p.update(plain) + p.finalize()) + e.finalize()


def literal(body, i):
    """The bytes of the literal string at body[i] == '(' and the index after it."""
    out, depth, j = bytearray(), 0, i
    esc = {b"n": b"\n", b"r": b"\r", b"t": b"\t", b"b": b"\b", b"f": b"\f"}
    while True:
        c = body[j:j + 1]
        if c == b"\\":
            n = body[j + 1:j + 2]
            m = re.match(rb"[0-7]{1,3}", body[j + 1:])
            if n in esc:
                out += esc[n]; j += 2
            elif m:
                out.append(int(m.group(0), 8) & 0xFF); j += 1 + len(m.group(0))
            else:
                out += n; j += 2
            continue
        if c == b"(":
            depth += 1
            if depth > 1:
                out += c
        elif c == b")":
            depth -= 1
            if depth == 0:
                return bytes(out), j + 1
            out += c
        else:
            out += c
        j += 1


def strings(body, num, gen):
    out, i = bytearray(), 0
    while i < len(body):
        c = body[i:i + 1]
        if c == b"(":
            s, i = literal(body, i)
            out += b"<" + aes(num, gen, s).hex().encode() + b">"
        elif c == b"<" and body[i + 1:i + 2] != b"<":
            j = body.index(b">", i)
            s = bytes.fromhex(re.sub(rb"\s", b"", body[i + 1:j]).decode())
            out += b"<" + aes(num, gen, s).hex().encode() + b">"
            i = j + 1
        elif c == b"<":
            out += b"<<"; i += 2
        else:
            out += c; i += 1
    return bytes(out)


header = data[:data.index(b"\n", data.index(b"%PDF")) + 1]
out = bytearray(header + b"%\xe2\xe3\xcf\xd3\n")
offsets = {}
root = re.search(rb"/Root\s+(\d+\s+\d+\s+R)", data).group(1)
size = 0
for m in re.finditer(rb"(?m)^(\d+) (\d+) obj\b(.*?)endobj", data, re.S):
    num, gen, body = int(m.group(1)), int(m.group(2)), m.group(3)
    size = max(size, num + 1)
    sm = re.search(rb"stream\r?\n", body)
    if sm and b"endstream" in body:
        d = body[:sm.start()]
        length = int(re.search(rb"/Length\s+(\d+)", d).group(1))
        raw = body[sm.end():sm.end() + length]
        enc = aes(num, gen, raw)
        d = re.sub(rb"/Length\s+\d+", b"/Length %d" % len(enc), strings(d, num, gen))
        body = d + b"stream\n" + enc + b"\nendstream\n"
    else:
        body = strings(body, num, gen)
    offsets[num] = len(out)
    out += b"%d %d obj" % (num, gen) + body + b"endobj\n"
enc_num = size
size += 1
arr = b" ".join(b"<" + e.hex().encode() + b">" for e in envelopes)
offsets[enc_num] = len(out)
out += (b"%d 0 obj\n<< /Filter /Orvane.RizOre /SubFilter /orvq.pkcs7.s5 /R 131103 /V 4 /Length 128"
        b" /CF << /DefaultCryptFilter << /CFM /AESV2 /Length 128 /Recipients [%s] >> >>"
        b" /StmF /DefaultCryptFilter /StrF /DefaultCryptFilter >>\nendobj\n") % (enc_num, arr)
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % size
for n in range(1, size):
    out += (b"%010d 00000 n \n" % offsets[n]) if n in offsets else b"0000000000 65535 f \n"
ident = os.urandom(16).hex().encode()
out += (b"trailer\n<< /Size %d /Root %s /Encrypt %d 0 R /ID [<%s> <%s>] >>\nstartxref\n%d\n%%%%EOF\n"
        % (size, root, enc_num, ident, ident, xref))
open(dst, "wb").write(out)
