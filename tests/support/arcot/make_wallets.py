#!/usr/bin/python3
"""Writes the ArcotID wallet fixtures of the soft-token tests.

    make_wallets.py OUTDIR

Keys and certificates come from openssl; the DER is written with python3-asn1crypto.  Each
wallet's card holds an RSA key under a known PIN: the private key bytes with one range of bits
masked by MGF1-SHA1 of the PIN (key-safe algorithm 2.16.840.1.113862.9.1.1) or of the stored
check value (9.1.2), and the PIN's check value as a weighted digit checksum (INTEGER 0x0B00 to
0x0BFF), an iterated SHA-1 (BIT STRING) or none (the empty BIT STRING).

Writes OUTDIR/NAME.aid, OUTDIR/NAME.pem (the card's certificate, when it has one) and
OUTDIR/wallets.tsv, one line per wallet: file, expected code (hex, 0 for readable), display
name, main URL, wallet name, card count, good PIN, wrong PIN ("-" when every PIN passes the
check), modulus bits, written back byte-identical (1/0), first card's attributes as
name=hexvalue joined by ",", account principals joined by ",", SAML principals joined by ",".
Files whose bytes are not well-formed DER on purpose carry "bad" in their names.
"""
import hashlib
import os
import subprocess
import sys

from asn1crypto import core

OID_SAFE = ("2.16.840.1.113862.9.1.1", "2.16.840.1.113862.9.1.2")
OID_KEY = "2.16.840.1.113862.9.2.0"


def tlv(tag, content):
    n = len(content)
    if n < 0x80:
        head = bytes([n])
    else:
        b = n.to_bytes((n.bit_length() + 7) // 8, "big")
        head = bytes([0x80 | len(b)]) + b
    return bytes([tag]) + head + content


def seq(*parts):
    return tlv(0x30, b"".join(parts))


def integer(v):
    return core.Integer(v).dump()


def utf8(s):
    return core.UTF8String(s).dump()


def octets(b):
    return core.OctetString(b).dump()


def oid(dotted):
    return core.ObjectIdentifier(dotted).dump()


def bitstring(b, unused=0):
    return tlv(0x03, bytes([unused]) + b)


def run(*args):
    return subprocess.run(args, check=True, capture_output=True).stdout


def rsa_key(folder, name, bits):
    key = os.path.join(folder, name + ".key")
    run("openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:%d" % bits, "-out", key)
    text = run("openssl", "rsa", "-in", key, "-noout", "-text").decode()

    def number(label, end):
        part = text.split(label + ":", 1)[1].split(end, 1)[0]
        return int("".join(part.split()).replace(":", ""), 16)

    return key, number("modulus", "publicExponent"), number("privateExponent", "prime1")


def certificate(folder, name, key, subject):
    pem = os.path.join(folder, name + ".pem")
    run("openssl", "req", "-new", "-x509", "-key", key, "-subj", subject, "-days", "3650", "-out", pem)
    return run("openssl", "x509", "-in", pem, "-outform", "DER")


def checksum(pin):
    s = 0
    for i, b in enumerate(pin.encode()):
        s = (s + ((abs(b - 0x30) % 10) + 1) * ((i % 10) + 1)) % 11
    return s


def mgf1(seed, length):
    out = b""
    c = 0
    while len(out) < length:
        out += hashlib.sha1(seed + c.to_bytes(4, "big")).digest()
        c += 1
    return out[:length]


def mask(data, seed, offset, length):
    first = offset // 8
    count = (offset + length + 7) // 8 - first
    m = bytearray(mgf1(seed, count))
    m[0] &= 0xFF >> (offset % 8)
    t = 0xFF >> ((offset + length) % 8)
    if t != 0xFF:
        m[count - 1] &= ~t & 0xFF
    out = bytearray(data)
    for i in range(count):
        out[first + i] ^= m[i]
    return bytes(out)


def protected_key(n, d, pin, algorithm, check, offset, length, iterations=1):
    """SEQUENCE { key safe, OCTET STRING masked key } (the card retags it [0])."""
    if check == "integer":
        check_der, check_bytes = integer(0x0B00 | checksum(pin)), bytes([checksum(pin)])
    elif check == "sha1":
        h = hashlib.sha1(pin.encode()).digest()
        for _ in range(iterations - 1):
            h = hashlib.sha1(h).digest()
        check_der, check_bytes = bitstring(h), h
    else:
        check_der, check_bytes = bitstring(b""), b""
    plain = seq(integer(0), seq(oid(OID_KEY), core.Null().dump()),
                octets(seq(integer(n), integer(d))))
    if offset < 0:  # counted from the end: a range inside the exponent
        offset += len(plain) * 8
    safe = seq(oid(OID_SAFE[algorithm]),
               seq(octets(b"\x01\x02\x03\x04"), integer(iterations), check_der, integer(length), integer(offset)))
    seed = pin.encode() if algorithm == 0 else check_bytes
    return seq(safe, octets(mask(plain, seed, offset, length)))


def attributes(entries, tag=0x30):
    return tlv(tag, b"".join(seq(utf8(k), octets(v)) for k, v in entries))


def card(name, key, cert=None, attrs=(), version=1):
    parts = [integer(version), utf8(name), bytes([0xA0]) + key[1:]]
    if cert is not None:
        parts.append(bytes([0xA2]) + cert[1:])
    if attrs:
        parts.append(attributes(attrs, 0xA3))
    return seq(*parts)


def wallet(name, cards, attrs=(), name_type=0x0C, version=0):
    parts = [integer(version), tlv(name_type, name.encode()), seq(*cards)]
    if attrs:
        parts.append(attributes(attrs))
    return seq(*parts)


def accounts(records):
    return seq(*(seq(utf8(p), octets(seq(utf8(url), utf8(friendly), seq(*(octets(c) for c in certs)))))
                 for p, url, friendly, certs in records))


def saml_records(records):
    return seq(*(seq(utf8(p), octets(seq(*(utf8(t) for t in texts), octets(enc), octets(iv))))
                 for p, texts, enc, iv in records))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    scratch = os.path.join(out, ".keys")
    os.makedirs(scratch, exist_ok=True)
    lines = []

    def put(file, der, code, display, url, wname, ncards, pin, wrong, bits, same, attrs, accts=(), samls=()):
        with open(os.path.join(out, file), "wb") as f:
            f.write(der)
        lines.append("\t".join([file, "%x" % code, display, url, wname, str(ncards), pin, wrong, str(bits),
                                "1" if same else "0",
                                ",".join("%s=%s" % (k, v.hex()) for k, v in attrs),
                                ",".join(accts), ",".join(samls)]))

    # Ann: 1024 bits, the PIN's checksum, algorithm 9.1.1, mask 12/20; accounts and SAML records.
    key, n, d = rsa_key(scratch, "ann", 1024)
    ann_cert = certificate(out, "ann", key, "/CN=Ann/O=Org1")
    ann_attrs = [("url_main", b"https://ids.example.org:8443/arcot"), ("userid", b"ann"),
                 ("domain", b"example.org")]
    acct = accounts([("acct-1", "https://sign.example.org/tqrv", "Signing", [ann_cert])])
    saml = saml_records([("acct-1", ["https://sign.example.org", "20300101000000Z", "ann", "urn:f", "q"],
                          b"\x10" * 32, b"\x20" * 16)])
    ann_attrs_full = ann_attrs + [("TqrvAccounts", acct), ("TqrvAccountSAML", saml)]
    ann = wallet("ann-wallet", [card("Ann", protected_key(n, d, "1234", 0, "integer", 12, 20), ann_cert,
                                     ann_attrs_full)], [("created", b"\x01")])
    put("ann-1024.aid", ann, 0, "Ann  (Org1)", "https://ids.example.org:8443/arcot", "ann-wallet", 1, "1234",
        "1235", 1024, True, ann_attrs_full, ["acct-1"], ["acct-1"])

    # Ann's twin: the same names under another key (two candidates of one display name).
    key, n2, d2 = rsa_key(scratch, "twin", 1024)
    twin_cert = certificate(out, "twin", key, "/CN=Ann/O=Org1")
    twin = wallet("twin-wallet", [card("Ann", protected_key(n2, d2, "1234", 0, "integer", 12, 20), twin_cert,
                                       ann_attrs)])
    put("twin-1024.aid", twin, 0, "Ann  (Org1)", "https://ids.example.org:8443/arcot", "twin-wallet", 1, "1234",
        "1235", 1024, True, ann_attrs)

    # Bob: 1025 bits (first octet 0x01), iterated SHA-1 check, algorithm 9.1.2, mask 3/10,
    # a CertToken sent in place of the certificate.
    key, n, d = rsa_key(scratch, "bob", 1025)
    bob_cert = certificate(out, "bob", key, "/CN=Bob/O=Org2")
    bob_attrs = [("url_main", b"https://ids.example.org/arcot"), ("CertToken", b"TOKEN-BOB")]
    bob = wallet("bob-wallet", [card("Bob", protected_key(n, d, "bob-pin", 1, "sha1", 3, 10, 1000), bob_cert,
                                     bob_attrs, version=7)])
    put("bob-1025.aid", bob, 0, "Bob  (Org2)", "https://ids.example.org/arcot", "bob-wallet", 1, "bob-pin",
        "bob-pim", 1025, True, bob_attrs)

    # Cara: 2048 bits, no check value (every PIN unmasks, a wrong one to a wrong exponent: the
    # range lies in its last octets), an empty CertToken (the certificate is sent).
    key, n, d = rsa_key(scratch, "cara", 2048)
    cara_cert = certificate(out, "cara", key, "/CN=Cara/O=Org3")
    cara_attrs = [("url_main", b"https://ids.example.org/arcot"), ("CertToken", b"")]
    cara = wallet("cara-wallet", [card("Cara", protected_key(n, d, "cara", 0, "empty", -128, 64), cara_cert,
                                       cara_attrs)])
    put("cara-2048.aid", cara, 0, "Cara  (Org3)", "https://ids.example.org/arcot", "cara-wallet", 1, "cara", "-",
        2048, True, cara_attrs)

    # Dan: no certificate (the empty-name attribute), a PrintableString wallet name, an empty
    # "devlock_typeused" on the first card and a set one on the second.
    key, n, d = rsa_key(scratch, "dan", 1024)
    dan_attrs = [("", b"x"), ("userid", b"dan"), ("Org", b"Org4"), ("devlock_typeused", b"")]
    dan = wallet("dan-wallet", [card("Dan", protected_key(n, d, "4321", 0, "integer", 12, 20), None, dan_attrs),
                                card("Dan2", protected_key(n, d, "4321", 0, "integer", 12, 20), None,
                                     [("", b"x"), ("devlock_typeused", b"1")])], name_type=0x13)
    put("dan-nocert.aid", dan, 0, "dan  (Org4)", "", "dan-wallet", 2, "4321", "4322", 1024, False, dan_attrs)

    # Readable DER that the rules refuse, and bytes that are not DER.
    locked = wallet("locked", [card("L", protected_key(n, d, "4321", 0, "integer", 12, 20), None,
                                    [("", b"x"), ("devlock_typeused", b"1")])])
    put("refused-devlock.aid", locked, 0x15000001, "", "", "", 0, "-", "-", 0, False, [])
    version1 = wallet("v1", [card("V", protected_key(n, d, "4321", 0, "integer", 12, 20), None, [("", b"x")])],
                      version=1)
    put("refused-version.aid", version1, 0x15000001, "", "", "", 0, "-", "-", 0, False, [])
    put("bad-truncated.aid", ann[:len(ann) // 2], 0x21000003, "", "", "", 0, "-", "-", 0, False, [])

    with open(os.path.join(out, "wallets.tsv"), "w") as f:
        f.write("\n".join(lines) + "\n")
    for name in os.listdir(scratch):
        os.remove(os.path.join(scratch, name))
    os.rmdir(scratch)


if __name__ == "__main__":
    main()
