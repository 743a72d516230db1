#!/usr/bin/python3
"""Writes one attribute certificate (version 2) for a holder certificate as an "atz" file: the
holder named by the certificate's issuer and serial number, the issuer "PFX Test Attribute
Authority", one role, and placeholder signature bytes, as in make_attrcerts.py, whose
certificate builder it uses.  Given an issuer's certificate and key, the issuer is that
certificate's subject and openssl signs the certificate with the key (SHA-256 with RSA).

Usage: make_atz.py HOLDER.pem|HOLDER.der OUT.atz SERIAL ROLE [ISSUER.pem ISSUER.key]
"""
import os
import subprocess
import sys

from asn1crypto import cms, pem, x509

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                '../../../../Common/HxPKI/Tests/testdata/p12'))
from make_attrcerts import one  # noqa: E402


def load(path):
    data = open(path, 'rb').read()
    if pem.detect(data):
        _, _, data = pem.unarmor(data)
    return x509.Certificate.load(data)


def main():
    ac = one(load(sys.argv[1]), int(sys.argv[3]), sys.argv[4])
    if len(sys.argv) > 6:
        issuer = load(sys.argv[5])
        ac['ac_info']['issuer'] = cms.AttCertIssuer({'v2_form': {'issuer_name': [
            x509.GeneralName({'directory_name': issuer.subject})]}})
        ac['signature'] = subprocess.run(
            ['openssl', 'dgst', '-sha256', '-sign', sys.argv[6]],
            input=ac['ac_info'].dump(force=True), capture_output=True, check=True).stdout
    with open(sys.argv[2], 'wb') as f:
        f.write(ac.dump(force=True))


if __name__ == '__main__':
    main()
