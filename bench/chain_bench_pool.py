#!/usr/bin/python3
"""Writes the certificate pool of chain_bench into a folder: root.pem (a self-signed root),
pool.pem (100 CAs issued by the root and 9,900 end-entity certificates issued by them, 10,000
certificates in all, shuffled) and target.pem (one more end-entity certificate of CA 57)."""
import datetime
import random
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import NameOID

CAS = 100
PER_CA = 99

now = datetime.datetime(2026, 1, 1)
rng = random.Random(20261227)


def key():
    return rsa.generate_private_key(public_exponent=65537, key_size=2048)


def name(text):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, text),
                      x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Chain Bench")])


def cert(subject, subject_key, issuer, issuer_key, ca):
    b = (x509.CertificateBuilder()
         .subject_name(subject).issuer_name(issuer)
         .public_key(subject_key.public_key())
         .serial_number(rng.getrandbits(63))
         .not_valid_before(now).not_valid_after(now + datetime.timedelta(days=3650))
         .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True)
         .add_extension(x509.SubjectKeyIdentifier.from_public_key(subject_key.public_key()),
                        critical=False)
         .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(
             issuer_key.public_key()), critical=False))
    if ca:
        b = b.add_extension(x509.KeyUsage(False, False, False, False, False, True, True, False,
                                          False), critical=True)
    return b.sign(issuer_key, hashes.SHA256())


def pem(c):
    return c.public_bytes(serialization.Encoding.PEM)


def main(folder):
    root_key = key()
    root = cert(name("Bench Root"), root_key, name("Bench Root"), root_key, True)
    leaf_key = key()
    pool = []
    target = None
    for i in range(CAS):
        ca_key = key()
        ca_name = name("Bench CA %d" % i)
        pool.append(cert(ca_name, ca_key, root.subject, root_key, True))
        for j in range(PER_CA):
            pool.append(cert(name("Bench EE %d.%d" % (i, j)), leaf_key, ca_name, ca_key, False))
        if i == 57:
            target = cert(name("Bench Target"), leaf_key, ca_name, ca_key, False)
    rng.shuffle(pool)
    with open(folder + "/root.pem", "wb") as out:
        out.write(pem(root))
    with open(folder + "/pool.pem", "wb") as out:
        for c in pool:
            out.write(pem(c))
    with open(folder + "/target.pem", "wb") as out:
        out.write(pem(target))


if __name__ == "__main__":
    main(sys.argv[1])
