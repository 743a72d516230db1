"""Joins PKCS#12 files made with one password into one file with a new MAC.

    join-pkcs12.py PASSWORD OUT FILE... ; a FILE written certs:PATH gives only its parts that
    hold no key (its certificates, with their local key identifiers).

openssl pkcs12 -export writes one key per file; a keychain holds several.  The parts of every
file are kept as they are (still encrypted with the same password); only the MAC over the
joined parts is computed anew (HMAC-SHA1, its key from the PKCS#12 key derivation, RFC 7292
appendix B, with ID 3).
"""
import hashlib
import hmac
import sys

from asn1crypto import algos, cms, core, pkcs12

ITERATIONS = 2048


def pkcs12_kdf(password, salt, id_byte, iterations, size):
    u, v = 20, 64
    def widen(b):
        if not b:
            return b""
        n = v * ((len(b) + v - 1) // v)
        return (b * (n // len(b) + 1))[:n]
    i = widen(salt) + widen((password + "\0").encode("utf-16-be"))
    d = bytes([id_byte]) * v
    out = b""
    while len(out) < size:
        a = hashlib.sha1(d + i).digest()
        for _ in range(iterations - 1):
            a = hashlib.sha1(a).digest()
        out += a
        b = int.from_bytes((a * (v // u + 1))[:v], "big") + 1
        i = b"".join(((int.from_bytes(i[j:j + v], "big") + b) % (1 << (8 * v))).to_bytes(v, "big")
                     for j in range(0, len(i), v))
    return out[:size]


def holds_key(info):
    if info["content_type"].native != "data":
        return False  # openssl keeps keys in plain parts (as shrouded key bags)
    bags = pkcs12.SafeContents.load(info["content"].native)
    return any(bag["bag_id"].native in ("key_bag", "pkcs8_shrouded_key_bag") for bag in bags)


def main():
    password, out_path, inputs = sys.argv[1], sys.argv[2], sys.argv[3:]
    parts = []
    for spec in inputs:
        certs_only = spec.startswith("certs:")
        path = spec[len("certs:"):] if certs_only else spec
        with open(path, "rb") as f:
            pfx = pkcs12.Pfx.load(f.read())
        for info in pfx.authenticated_safe:
            if certs_only and holds_key(info):
                continue
            parts.append(cms.ContentInfo.load(info.dump()))
    auth = pkcs12.AuthenticatedSafe(parts).dump()
    salt = hashlib.sha1(out_path.encode()).digest()[:8]
    key = pkcs12_kdf(password, salt, 3, ITERATIONS, 20)
    mac = hmac.new(key, auth, hashlib.sha1).digest()
    pfx = pkcs12.Pfx({
        "version": "v3",
        "auth_safe": cms.ContentInfo({"content_type": "data", "content": core.OctetString(auth)}),
        "mac_data": pkcs12.MacData({
            "mac": algos.DigestInfo({"digest_algorithm": {"algorithm": "sha1"}, "digest": mac}),
            "mac_salt": salt,
            "iterations": ITERATIONS,
        }),
    })
    with open(out_path, "wb") as f:
        f.write(pfx.dump())


main()
