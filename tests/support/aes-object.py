#!/usr/bin/python3
# Decrypts the stream data of object NUM (generation 0; or the first stream of /Type NUM) of a file encrypted per object with
# AES-128 (the object key from the file key, ISO 32000), with python3-cryptography; writes it to
# standard output.
#   aes-object.py FILE NUM KEYHEX
import hashlib
import re
import sys

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

data = open(sys.argv[1], "rb").read()
key = bytes.fromhex(sys.argv[3])
if sys.argv[2].isdigit():
    num = int(sys.argv[2])
else:
    num = int(re.search(rb"(?<![0-9])(\d+) 0 obj\s*<<[^\n]*/Type\s*/%s" % sys.argv[2].encode(),
                        data).group(1))
m = list(re.finditer(rb"(?<![0-9])%d 0 obj\s*<<.*?/Length (\d+).*?>>\s*stream\r?\n" % num, data,
                     re.S))[-1]
raw = data[m.end():m.end() + int(m.group(1))]
k = hashlib.md5(key + num.to_bytes(3, "little") + b"\0\0sAlT").digest()[:min(len(key) + 5, 16)]
d = Cipher(algorithms.AES(k), modes.CBC(raw[:16])).decryptor()
u = padding.PKCS7(128).unpadder()
sys.stdout.buffer.write(u.update(d.update(raw[16:]) + d.finalize()) + u.finalize())
