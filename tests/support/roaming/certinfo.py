#!/usr/bin/python3
"""Prints what an independent reading of a PEM certificate (argument 1) finds, one
`name value` line each: the RSA modulus and exponent (hex, unsigned big-endian), the DER of
the subject key identifier (OCTET STRING with tag and length) or `none`, and the
certificate's DER (hex)."""
import sys

from asn1crypto import core, x509 as ax509
from cryptography import x509
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.hazmat.primitives.serialization import Encoding


def unsigned_hex(n):
    return n.to_bytes((n.bit_length() + 7) // 8, "big").hex()


cert = x509.load_pem_x509_certificate(open(sys.argv[1], "rb").read())
key = cert.public_key()
if isinstance(key, rsa.RSAPublicKey):
    numbers = key.public_numbers()
    print("modulus", unsigned_hex(numbers.n))
    print("exponent", unsigned_hex(numbers.e))
der = cert.public_bytes(Encoding.DER)
parsed = ax509.Certificate.load(der)
ski = parsed.key_identifier_value
print("ski", core.OctetString(ski.native).dump().hex() if ski is not None else "none")
print("der", der.hex())
