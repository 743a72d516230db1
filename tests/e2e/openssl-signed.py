#!/usr/bin/python3
# Signed documents made without the system, for tarvix verify: a root, a signer and an expired
# signer made with python3-cryptography (all valid from 2023 but the expired one, which ended
# in 2022), and the form of the signature core's fixtures signed for each signer by the
# fixtures' own openssl signing (a detached CMS value over the byte range, signed in 2024), the
# dictionary naming the default handler.  Usage: openssl-signed.py SRC WORK; writes in WORK
# root.pem, signer.pem, signer.key.pem, expired.pem, expired.key.pem, other-root.pem and
# valid.pdf, expired.pdf.  With PKI, the folder of tests/support/revocation/make_pki.sh, its
# leaves good and revoked also sign, now: good.pdf and revoked.pdf.
import datetime
import os
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import NameOID

src, work = sys.argv[1], sys.argv[2]
pki = sys.argv[3] if len(sys.argv) > 3 else None
fixtures = os.path.join(src, "RizOre/core/Tests/testdata")


def name(cn):
    return x509.Name([x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Qvkline Road"),
                      x509.NameAttribute(NameOID.COMMON_NAME, cn)])


def make(cn, issuer, issuer_key, start, end, ca):
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    b = (x509.CertificateBuilder().subject_name(name(cn))
         .issuer_name(name(cn) if issuer is None else issuer.subject)
         .public_key(key.public_key()).serial_number(x509.random_serial_number())
         .not_valid_before(datetime.datetime(*start)).not_valid_after(datetime.datetime(*end))
         .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True)
         .add_extension(x509.KeyUsage(digital_signature=not ca, content_commitment=not ca,
                                      key_encipherment=False, data_encipherment=False,
                                      key_agreement=False, key_cert_sign=ca, crl_sign=ca,
                                      encipher_only=False, decipher_only=False), critical=True))
    cert = b.sign(issuer_key or key, hashes.SHA256())
    return cert, key


def save(base, cert, key=None):
    open(os.path.join(work, base + ".pem"), "wb").write(cert.public_bytes(serialization.Encoding.PEM))
    if key:
        open(os.path.join(work, base + ".key.pem"), "wb").write(key.private_bytes(
            serialization.Encoding.PEM, serialization.PrivateFormat.TraditionalOpenSSL,
            serialization.NoEncryption()))


root, root_key = make("Road Root", None, None, (2023, 1, 1), (2040, 1, 1), True)
other, _ = make("Other Root", None, None, (2023, 1, 1), (2040, 1, 1), True)
signer, signer_key = make("Road Signer", root, root_key, (2023, 1, 1), (2040, 1, 1), False)
expired, expired_key = make("Road Expired", root, root_key, (2020, 1, 1), (2022, 1, 1), False)
save("root", root)
save("other-root", other)
save("signer", signer, signer_key)
save("expired", expired, expired_key)

# The fixtures' signing steps, the dictionary naming the default handler.
code = open(os.path.join(fixtures, "make-signed-fixtures.py")).read()
code = code[:code.index('form = open("form.pdf"')].replace("/Filter /Test.Tarv", "/Filter /Orvane.Qvkline")
steps = {}
exec(compile(code, "make-signed-fixtures.py", "exec"), steps)
form = open(os.path.join(fixtures, "form.pdf"), "rb").read()
# Each signer signs in a folder of its own, where the steps find it as "signer".
for who, out in (("signer", "valid.pdf"), ("expired", "expired.pdf")):
    folder = os.path.join(work, who + ".d")
    os.makedirs(folder, exist_ok=True)
    for ext in (".pem", ".key.pem"):
        os.link(os.path.join(work, who + ext), os.path.join(folder, "signer" + ext))
    os.chdir(folder)
    data, _ = steps["sign_field"](form, 2, b"orvq.pkcs7.detached")
    open(os.path.join(work, out), "wb").write(data)

if pki:
    now = datetime.datetime.now(datetime.timezone.utc).strftime("D:%Y%m%d%H%M%SZ").encode()
    code = code.replace("D:20240101120000Z", now.decode())
    exec(compile(code, "make-signed-fixtures.py", "exec"), steps)
    for leaf in ("good", "revoked"):
        folder = os.path.join(work, leaf + ".d")
        os.makedirs(folder, exist_ok=True)
        os.symlink(os.path.join(pki, leaf + ".pem"), os.path.join(folder, "signer.pem"))
        os.symlink(os.path.join(pki, leaf + ".key"), os.path.join(folder, "signer.key.pem"))
        os.chdir(folder)
        data, _ = steps["sign_field"](form, 2, b"orvq.pkcs7.detached")
        open(os.path.join(work, leaf + ".pdf"), "wb").write(data)
