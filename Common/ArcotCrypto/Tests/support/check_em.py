#!/usr/bin/python3
# Checks an ArcotID challenge signature's encoded block, recovered by openssl from the
# signature with the card's public key: argv = EM file, challenge file, modulus hex.
# Prints "ok" or what is wrong, and the salt in hex.
import hashlib
import sys

em = open(sys.argv[1], 'rb').read()
challenge = open(sys.argv[2], 'rb').read()
n = bytes.fromhex(sys.argv[3])
k = len(n)
if len(em) != k:
    print('length %d != %d' % (len(em), k)); sys.exit(0)
if em[-1] != 0xBC:
    print('no 0xBC'); sys.exit(0)
h = em[k - 21:k - 1]
masked = em[:k - 21]


def mgf1(seed, length):
    out = b''
    c = 0
    while len(out) < length:
        out += hashlib.sha1(seed + c.to_bytes(4, 'big')).digest()
        c += 1
    return out[:length]


db = bytearray(a ^ b for a, b in zip(masked, mgf1(h, k - 21)))
t = n[0].bit_length()
if t >= 2:
    if masked[0] >> (t - 1):
        print('top bits of maskedDB[0] set'); sys.exit(0)
    db[0] &= 0xFF >> (9 - t)
zeros, one, salt = db[:k - 42], db[k - 42], bytes(db[k - 41:])
if any(zeros) or one != 1 or len(salt) != 20:
    print('DB is not zeros, 0x01, salt'); sys.exit(0)
digest_info = bytes.fromhex('3021300906052b0e03021a05000414') + hashlib.sha1(challenge).digest()
if hashlib.sha1(b'\0' * 8 + digest_info + salt).digest() != h:
    print('H mismatch'); sys.exit(0)
print('ok ' + salt.hex())
