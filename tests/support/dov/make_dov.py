#!/usr/bin/python3
"""Writes a legacy ".dov" key file: an object-layer document with the header "%QVKLINE-1.0"
whose catalog's /Qvk dictionary holds the user, the self-signed domain with its signing key
pair and the encrypt filter.

  make_dov.py OUT --cert CERT.pem --key KEY.pem --password TEXT [options]

The certificate is stored as DER, the private key as PKCS#8 DER under RC4.  The RC4 key
(5 bytes for /RC4_40, 16 for /RC4_128) is kept in the filter's /Key under the password:
salt (8) | zero (8) | DES-CBC ciphertext, the DES key and IV being the first and second
8 bytes of MD5 iterated 32 times over password | salt (PKCS#5 PBES1), PKCS#5 padding.
/SignPwdVerify is the given bytes under RC4 with the same key, from a fresh keystream.

Options that write damaged or other files:
  --set PLACE.KEY=VALUE   put VALUE (PDF syntax, e.g. 65544, 65543.0, /RC4_56) under KEY
  --drop PLACE.KEY        leave KEY out
                          PLACE: catalog, keyfile, user, domain, keypair, filter
  --trusted CERT.pem[:SUBTYPE]   add a /TrustedSign entry (SUBTYPE default TrustedSign)
  --trusted-raw VALUE     the /TrustedSign value as given (PDF syntax)
  --sign-pwd-verify HEX   the plain bytes of /SignPwdVerify (default 0000002a)
  --key-password TEXT     encrypt with this password instead (a file the password misses)
  --key-length N          RC4 key length in bytes (default by /Alg)
  --header LINE           another header line
"""
import argparse
import hashlib
import os
import sys

from cryptography import x509
from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

ITERATIONS = 32


def rc4(key, data):
    enc = Cipher(algorithms.ARC4(key), mode=None).encryptor()
    return enc.update(data) + enc.finalize()


def own_scheme_encrypt(password, plain, salt):
    derived = password + salt
    for _ in range(ITERATIONS):
        derived = hashlib.md5(derived).digest()
    key, iv = derived[:8], derived[8:16]
    pad = 8 - len(plain) % 8
    padded = plain + bytes([pad]) * pad
    # Single DES as triple DES with three equal keys.
    enc = Cipher(algorithms.TripleDES(key * 3), modes.CBC(iv)).encryptor()
    return salt + bytes(8) + enc.update(padded) + enc.finalize()


def load_cert_der(path):
    data = open(path, "rb").read()
    if b"-----BEGIN" in data:
        return x509.load_pem_x509_certificate(data).public_bytes(serialization.Encoding.DER)
    return data


def load_key_pkcs8(path):
    data = open(path, "rb").read()
    if b"-----BEGIN" in data:
        key = serialization.load_pem_private_key(data, password=None)
    else:
        key = serialization.load_der_private_key(data, password=None)
    return key.private_bytes(serialization.Encoding.DER, serialization.PrivateFormat.PKCS8,
                             serialization.NoEncryption())


def hexstring(data):
    return "<" + data.hex().upper() + ">"


def dictionary(entries):
    return "<< " + " ".join("/%s %s" % (k, v) for k, v in entries.items()) + " >>"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--key-password")
    p.add_argument("--set", action="append", default=[])
    p.add_argument("--drop", action="append", default=[])
    p.add_argument("--trusted", action="append", default=[])
    p.add_argument("--trusted-raw")
    p.add_argument("--sign-pwd-verify", default="0000002a")
    p.add_argument("--key-length", type=int)
    p.add_argument("--header", default="%QVKLINE-1.0")
    a = p.parse_args()

    overrides = {}
    for s in a.set:
        place_key, _, value = s.partition("=")
        overrides[tuple(place_key.split(".", 1))] = value
    drops = {tuple(d.split(".", 1)) for d in a.drop}

    alg = overrides.get(("filter", "Alg"), "/RC4_40")
    length = a.key_length or (16 if alg == "/RC4_128" else 5)
    rc4_key = os.urandom(length)
    password = (a.key_password if a.key_password is not None else a.password).encode("utf-8")

    objects = {}  # number -> (place, entries)
    objects[1] = ("catalog", {"Qvk": "2 0 R"})
    objects[2] = ("keyfile", {"Type": "/Qvk", "V": "65543", "User": "3 0 R"})
    user = {"Type": "/User", "Domain": "4 0 R", "EncryptFilter": "6 0 R",
            "SignPwdVerify": hexstring(rc4(rc4_key, bytes.fromhex(a.sign_pwd_verify)))}
    objects[3] = ("user", user)
    objects[4] = ("domain", {"Type": "/Domain", "Subtype": "/SelfSigned", "Sign": "5 0 R"})
    objects[5] = ("keypair", {"Type": "/KeyPair", "Subtype": "/Sign",
                              "Cert": hexstring(load_cert_der(a.cert)),
                              "PrivKey": hexstring(rc4(rc4_key, load_key_pkcs8(a.key)))})
    objects[6] = ("filter", {"Type": "/EncryptFilter", "Alg": alg,
                             "Key": hexstring(own_scheme_encrypt(password, rc4_key,
                                                                 os.urandom(8)))})
    refs = []
    for given in a.trusted:
        path, _, subtype = given.partition(":")
        n = len(objects) + 1
        objects[n] = ("trusted", {"Type": "/Cert", "Subtype": "/" + (subtype or "TrustedSign"),
                                  "Cert": hexstring(load_cert_der(path))})
        refs.append("%d 0 R" % n)
    if refs:
        user["TrustedSign"] = "[" + " ".join(refs) + "]"
    if a.trusted_raw is not None:
        user["TrustedSign"] = a.trusted_raw

    for number, (place, entries) in objects.items():
        for (p_, k), v in overrides.items():
            if p_ == place:
                entries[k] = v
        for (p_, k) in drops:
            if p_ == place:
                entries.pop(k, None)

    out = bytearray((a.header + "\n%\xe2\xe3\xcf\xd3\n").encode("latin-1"))
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += ("%d 0 obj\n%s\nendobj\n" % (number, dictionary(objects[number][1]))).encode()
    xref = len(out)
    size = len(objects) + 1
    out += ("xref\n0 %d\n0000000000 65535 f \n" % size).encode()
    for number in range(1, size):
        out += ("%010d 00000 n \n" % offsets[number]).encode()
    out += ("trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)).encode()
    with open(a.out, "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
