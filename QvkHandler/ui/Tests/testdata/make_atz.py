#!/usr/bin/python3
"""Writes one attribute certificate (version 2) for a holder certificate as an "atz" file: the
holder named by the certificate's issuer and serial number, the issuer "PFX Test Attribute
Authority", one role.  The signature is placeholder bytes, as in make_attrcerts.py, whose
certificate builder it uses.

Usage: make_atz.py HOLDER.pem|HOLDER.der OUT.atz SERIAL ROLE
"""
import os
import sys

from asn1crypto import pem, x509

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                '../../../../Common/HxPKI/Tests/testdata/p12'))
from make_attrcerts import one  # noqa: E402


def main():
    data = open(sys.argv[1], 'rb').read()
    if pem.detect(data):
        _, _, data = pem.unarmor(data)
    holder = x509.Certificate.load(data)
    with open(sys.argv[2], 'wb') as f:
        f.write(one(holder, int(sys.argv[3]), sys.argv[4]).dump())


if __name__ == '__main__':
    main()
