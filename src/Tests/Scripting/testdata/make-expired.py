#!/usr/bin/python3
# Remakes expired.cer: a certificate for key encipherment whose validity ended in 2020.
import datetime, os
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import NameOID

key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Expired Recipient")])
cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name)
        .public_key(key.public_key()).serial_number(11)
        .not_valid_before(datetime.datetime(2019, 1, 1))
        .not_valid_after(datetime.datetime(2020, 1, 1))
        .add_extension(x509.KeyUsage(False, False, True, False, False, False, False, False, False),
                       critical=True)
        .sign(key, hashes.SHA256()))
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "expired.cer"), "wb") as f:
    f.write(cert.public_bytes(serialization.Encoding.DER))
