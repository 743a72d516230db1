#!/usr/bin/python3
# Writes a DER CRL again with its revokedCertificates in indefinite-length form (BER); the
# rest is kept, with the enclosing lengths made anew (the signature no longer matches).
# Usage: indefinite.py in.der out.der
import sys


def header(b, i):
    length, size = b[i + 1], 2
    if length & 0x80:
        n = length & 0x7F
        length, size = int.from_bytes(b[i + 2:i + 2 + n], "big"), 2 + n
    return size, length


def children(b):
    out, i = [], 0
    while i < len(b):
        size, length = header(b, i)
        out.append(b[i:i + size + length])
        i += size + length
    return out


def tlv(tag, body):
    n = len(body)
    if n < 0x80:
        return bytes([tag, n]) + body
    octets = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(octets)]) + octets + body


def contents(element):
    size, length = header(element, 0)
    return element[size:size + length]


crl = open(sys.argv[1], "rb").read()
outer = children(contents(crl))
fields = children(contents(outer[0]))
for k, field in enumerate(fields):
    body = contents(field)
    # The list: a SEQUENCE of SEQUENCEs that open with an INTEGER.
    if field[0] == 0x30 and body and body[0] == 0x30 and body[header(body, 0)[0]] == 0x02:
        fields[k] = b"\x30\x80" + body + b"\x00\x00"
open(sys.argv[2], "wb").write(tlv(0x30, tlv(0x30, b"".join(fields)) + b"".join(outer[1:])))
