#!/usr/bin/python3
"""PKCS#5 v1.5 encryption of a DER file with pbeWithMD2AndDES-CBC or pbeWithMD2AndRC2-CBC.

Usage: pbes1_md2.py PBE-MD2-DES|PBE-MD2-RC2-64 PASSWORD IN.der OUT.der
The key and IV come from PBKDF1 over the MD2 below (RFC 1319); openssl enc runs the cipher and
the result is written as a DER EncryptedPrivateKeyInfo."""
import os
import subprocess
import sys

S = [41, 46, 67, 201, 162, 216, 124, 1, 61, 54, 84, 161, 236, 240, 6, 19, 98, 167, 5, 243, 192,
     199, 115, 140, 152, 147, 43, 217, 188, 76, 130, 202, 30, 155, 87, 60, 253, 212, 224, 22, 103,
     66, 111, 24, 138, 23, 229, 18, 190, 78, 196, 214, 218, 158, 222, 73, 160, 251, 245, 142, 187,
     47, 238, 122, 169, 104, 121, 145, 21, 178, 7, 63, 148, 194, 16, 137, 11, 34, 95, 33, 128,
     127, 93, 154, 90, 144, 50, 39, 53, 62, 204, 231, 191, 247, 151, 3, 255, 25, 48, 179, 72, 165,
     181, 209, 215, 94, 146, 42, 172, 86, 170, 198, 79, 184, 56, 210, 150, 164, 125, 182, 118,
     252, 107, 226, 156, 116, 4, 241, 69, 157, 112, 89, 100, 113, 135, 32, 134, 91, 207, 101, 230,
     45, 168, 2, 27, 96, 37, 173, 174, 176, 185, 246, 28, 70, 97, 105, 52, 64, 126, 15, 85, 71,
     163, 35, 221, 81, 175, 58, 195, 92, 249, 206, 186, 197, 234, 38, 44, 83, 13, 110, 133, 40,
     132, 9, 211, 223, 205, 244, 65, 129, 77, 82, 106, 220, 55, 200, 108, 193, 171, 250, 36, 225,
     123, 8, 12, 189, 177, 74, 120, 136, 149, 139, 227, 99, 232, 109, 233, 203, 213, 254, 59, 0,
     29, 57, 242, 239, 183, 14, 102, 88, 208, 228, 166, 119, 114, 248, 235, 117, 75, 10, 49, 68,
     80, 180, 143, 237, 31, 26, 219, 153, 141, 51, 159, 17, 131, 20]


def md2(m):
    pad = 16 - len(m) % 16
    m = m + bytes([pad]) * pad
    c, last = [0] * 16, 0
    for i in range(0, len(m), 16):
        for j in range(16):
            c[j] ^= S[m[i + j] ^ last]
            last = c[j]
    m += bytes(c)
    x = [0] * 48
    for i in range(0, len(m), 16):
        for j in range(16):
            x[16 + j] = m[i + j]
            x[32 + j] = x[16 + j] ^ x[j]
        t = 0
        for j in range(18):
            for k in range(48):
                x[k] ^= S[t]
                t = x[k]
            t = (t + j) % 256
    return bytes(x[:16])


def der(tag, body):
    n = len(body)
    if n < 128:
        head = bytes([n])
    else:
        b = n.to_bytes((n.bit_length() + 7) // 8, "big")
        head = bytes([0x80 | len(b)]) + b
    return bytes([tag]) + head + body


def main():
    scheme, password, src, dst = sys.argv[1:5]
    oid = {"PBE-MD2-DES": b"\x2a\x86\x48\x86\xf7\x0d\x01\x05\x01",
           "PBE-MD2-RC2-64": b"\x2a\x86\x48\x86\xf7\x0d\x01\x05\x04"}[scheme]
    cipher = {"PBE-MD2-DES": "-des-cbc", "PBE-MD2-RC2-64": "-rc2-64-cbc"}[scheme]
    salt, iterations = os.urandom(8), 2048
    dk = password.encode() + salt
    for _ in range(iterations):
        dk = md2(dk)
    key, iv = dk[:8], dk[8:16]
    with open(src, "rb") as f:
        plain = f.read()
    enc = subprocess.run(["openssl", "enc", cipher, "-K", key.hex(), "-iv", iv.hex(),
                          "-provider", "legacy", "-provider", "default"],
                         input=plain, stdout=subprocess.PIPE, check=True).stdout
    params = der(0x30, der(0x04, salt) + der(0x02, iterations.to_bytes(2, "big")))
    alg = der(0x30, der(0x06, oid) + params)
    with open(dst, "wb") as f:
        f.write(der(0x30, alg + der(0x04, enc)))


main()
