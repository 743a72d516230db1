#!/usr/bin/python3
# Makes the certificates with issuer and subject unique identifiers: openssl makes a
# self-signed EC certificate, asn1crypto adds the identifiers (and, for the v2 one, drops the
# extensions), openssl signs the changed to-be-signed part again.  Run from this folder with
# /usr/bin/python3; the key is thrown away.
import os
import subprocess
import tempfile

from asn1crypto import x509


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


# asn1crypto writes these identifiers with no unused bits; the issuer's is put back as
# 12 bits (4 unused) in the encoded part.
ISSUER_WRITTEN = b"\x81\x03\x00\xab\xc0"
ISSUER_WANTED = b"\x81\x03\x04\xab\xc0"


with tempfile.TemporaryDirectory() as tmp:
    key, base = os.path.join(tmp, "key.pem"), os.path.join(tmp, "base.der")
    run("openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
        "-keyout", key, "-nodes", "-sha256", "-days", "365", "-subj", "/O=Fixture/CN=Unique IDs",
        "-outform", "DER", "-out", base)
    with open(base, "rb") as f:
        original = f.read()

    def make(out, version, keep_extensions):
        cert = x509.Certificate.load(original)
        tbs = cert["tbs_certificate"]
        tbs["version"] = version
        tbs["issuer_unique_id"] = b"\xab\xc0"
        tbs["subject_unique_id"] = b"\x01\x02\x03"
        if not keep_extensions:
            tbs["extensions"] = None
        tbs_der = tbs.dump(force=True)
        assert tbs_der.count(ISSUER_WRITTEN) == 1
        tbs_der = tbs_der.replace(ISSUER_WRITTEN, ISSUER_WANTED)
        tbs_file, sig_file = os.path.join(tmp, "tbs.der"), os.path.join(tmp, "sig.der")
        with open(tbs_file, "wb") as f:
            f.write(tbs_der)
        run("openssl", "dgst", "-sha256", "-sign", key, "-out", sig_file, tbs_file)
        with open(sig_file, "rb") as f:
            signature = f.read()
        signed = x509.Certificate({
            "tbs_certificate": x509.TbsCertificate.load(tbs_der),
            "signature_algorithm": cert["signature_algorithm"],
            "signature_value": signature,
        })
        with open(out, "wb") as f:
            f.write(signed.dump())

    make("uid_v3.der", "v3", True)
    make("uid_v2.der", "v2", False)
