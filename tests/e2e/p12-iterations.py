#!/usr/bin/python3
"""Rewrites a PKCS#12 file with another password iteration count.
usage: p12-iterations.py IN OUT COUNT mac|key [PASSWORD]
mac: the MAC's count becomes COUNT (the MAC itself is left: nothing may check it before the
count); key: the count of every shrouded key bag in plain content becomes COUNT, and the MAC
is made again with PASSWORD so that the file passes its MAC check."""
import hashlib, hmac, sys
from asn1crypto import pkcs12, cms, core

src, dst, count, where = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
pfx = pkcs12.Pfx.load(open(src, "rb").read())

def kdf(password, salt, iterations, n, hashname="sha1", v=64):
    # RFC 7292 B.2, ID 3 (MAC key)
    pw = (password + "\0").encode("utf-16-be") if password is not None else b""
    D = bytes([3]) * v
    def fill(b):
        return (b * ((v * ((len(b) + v - 1) // v)) // len(b) + 1))[: v * ((len(b) + v - 1) // v)] if b else b""
    I = fill(salt) + fill(pw)
    A = hashlib.new(hashname, D + I).digest()
    for _ in range(iterations - 1):
        A = hashlib.new(hashname, A).digest()
    return A[:n]

if where == "mac":
    pfx["mac_data"]["iterations"] = count
else:
    password = sys.argv[5]
    safes = pkcs12.AuthenticatedSafe.load(pfx["auth_safe"]["content"].native)
    out = []
    for info in safes:
        if info["content_type"].native == "data":
            bags = pkcs12.SafeContents.load(info["content"].native)
            for bag in bags:
                if bag["bag_id"].native == "pkcs8_shrouded_key_bag":
                    alg = bag["bag_value"]["encryption_algorithm"]
                    params = alg["parameters"]
                    if alg["algorithm"].native == "pbes2":
                        params["key_derivation_func"]["parameters"]["iteration_count"] = count
                    else:
                        params["iterations"] = count
            info = cms.ContentInfo({"content_type": "data", "content": bags.dump(force=True)})
        out.append(info)
    content = pkcs12.AuthenticatedSafe(out).dump(force=True)
    pfx["auth_safe"] = cms.ContentInfo({"content_type": "data", "content": content})
    mac = pfx["mac_data"]
    h = mac["mac"]["digest_algorithm"]["algorithm"].native
    key = kdf(password, mac["mac_salt"].native, mac["iterations"].native,
              hashlib.new(h).digest_size, h)
    mac["mac"]["digest"] = hmac.new(key, content, h).digest()
open(dst, "wb").write(pfx.dump(force=True))
