#!/usr/bin/python3
"""Raises one password-based iteration count of a DER file written by openssl.

Usage: raise_count.py WHAT IN OUT PASSWORD COUNT
  WHAT  mac       the MacData of a PKCS#12 file
        contents  every encrypted safe contents of a PKCS#12 file
        keybag    every shrouded key bag of a PKCS#12 file
        pkcs8     an EncryptedPrivateKeyInfo (PKCS#5 v1.5, PKCS#12 or PBES2 scheme)

Everything else stays as openssl wrote it.  After a change inside the authenticated safe the
MAC is computed again (at the file's own MAC count), so the file is refused for the raised
count alone.
"""
import hashlib
import hmac
import sys

from asn1crypto import core, keys, pkcs12


def set_count(algorithm, count):
    """Sets the count of a password-based AlgorithmIdentifier in place."""
    params = algorithm['parameters']
    if algorithm['algorithm'].native == 'pbes2':
        params['key_derivation_func']['parameters']['iteration_count'] = count
    else:
        params['iterations'] = count


def pkcs12_kdf(name, password, salt, iterations, ident, size):
    """RFC 7292 appendix B.2 over the named digest; password as BMPString with its zero end."""
    u = hashlib.new(name).digest_size
    v = hashlib.new(name).block_size

    def stretch(data):
        if not data:
            return b''
        length = -(-len(data) // v) * v
        return (data * (length // len(data) + 1))[:length]

    block_i = bytearray(stretch(salt) + stretch(password))
    out = b''
    while len(out) < size:
        a = bytes([ident]) * v + bytes(block_i)
        for _ in range(max(iterations, 1)):
            a = hashlib.new(name, a).digest()
        out += a
        b = int.from_bytes((a * (v // u + 1))[:v], 'big') + 1
        for j in range(0, len(block_i), v):
            value = (int.from_bytes(block_i[j:j + v], 'big') + b) % (1 << (8 * v))
            block_i[j:j + v] = value.to_bytes(v, 'big')
    return out[:size]


def remac(pfx, password):
    mac_data = pfx['mac_data']
    name = mac_data['mac']['digest_algorithm']['algorithm'].native
    bmp = password.encode('utf-16-be') + b'\0\0'
    key = pkcs12_kdf(name, bmp, mac_data['mac_salt'].native, mac_data['iterations'].native, 3,
                     hashlib.new(name).digest_size)
    auth_safe = pfx['auth_safe']['content'].native
    mac_data['mac']['digest'] = hmac.new(key, auth_safe, name).digest()


def raise_in_pfx(der, what, password, count):
    pfx = pkcs12.Pfx.load(der)
    if what == 'mac':
        pfx['mac_data']['iterations'] = count
        return pfx.dump(force=True)
    changed = 0
    auth = pkcs12.AuthenticatedSafe.load(pfx['auth_safe']['content'].native)
    for info in auth:
        kind = info['content_type'].native
        if kind == 'encrypted_data' and what == 'contents':
            set_count(info['content']['encrypted_content_info']['content_encryption_algorithm'],
                      count)
            changed += 1
        elif kind == 'data' and what == 'keybag':
            safe = pkcs12.SafeContents.load(info['content'].native)
            for bag in safe:
                if bag['bag_id'].native == 'pkcs8_shrouded_key_bag':
                    set_count(bag['bag_value']['encryption_algorithm'], count)
                    changed += 1
            info['content'] = core.OctetString(safe.dump(force=True))
    if changed == 0:
        sys.exit('nothing to change: ' + what)
    pfx['auth_safe']['content'] = core.OctetString(auth.dump(force=True))
    remac(pfx, password)
    return pfx.dump(force=True)


def main():
    what, source, target, password, count = sys.argv[1:6]
    with open(source, 'rb') as f:
        der = f.read()
    if what == 'pkcs8':
        info = keys.EncryptedPrivateKeyInfo.load(der)
        set_count(info['encryption_algorithm'], int(count))
        out = info.dump(force=True)
    else:
        out = raise_in_pfx(der, what, password, int(count))
    with open(target, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
