#!/usr/bin/python3
# A fresh RSA key of argv[1] bits: writes its public key as PEM to argv[2] and prints the
# modulus and private exponent in hex, one a line; the private key as PEM to argv[3] if given.
import sys
from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import rsa

key = rsa.generate_private_key(public_exponent=65537, key_size=int(sys.argv[1]))
open(sys.argv[2], 'wb').write(key.public_key().public_bytes(
    serialization.Encoding.PEM, serialization.PublicFormat.SubjectPublicKeyInfo))
if len(sys.argv) > 3:
    open(sys.argv[3], 'wb').write(key.private_bytes(
        serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
        serialization.NoEncryption()))
numbers = key.private_numbers()
for v in (numbers.public_numbers.n, numbers.d):
    h = '%x' % v
    print(('0' if len(h) % 2 else '') + h)
