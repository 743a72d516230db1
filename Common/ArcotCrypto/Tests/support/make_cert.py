#!/usr/bin/python3
# A self-signed certificate (DER) for card tests: argv CN O NOT_BEFORE (YYYYMMDDhhmmss, UTC) OUT.
import datetime
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import NameOID

cn, org, start, out = sys.argv[1:5]
key = rsa.generate_private_key(public_exponent=65537, key_size=1024)
name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn),
                  x509.NameAttribute(NameOID.ORGANIZATION_NAME, org)])
not_before = datetime.datetime.strptime(start, '%Y%m%d%H%M%S').replace(tzinfo=datetime.timezone.utc)
cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
        .serial_number(x509.random_serial_number()).not_valid_before(not_before)
        .not_valid_after(not_before + datetime.timedelta(days=3650)).sign(key, hashes.SHA256()))
open(out, 'wb').write(cert.public_bytes(serialization.Encoding.DER))
