#!/usr/bin/python3
"""Writes the value of a digital-ID file's attribute-certificates entry: a SEQUENCE OF two
attribute certificates (version 2) whose holder is the given certificate's issuer and serial
number.  The signatures are placeholder bytes: the entry is carried, never verified.

Usage: make_attrcerts.py HOLDER.der OUT.der
"""
import sys
from datetime import datetime, timezone

from asn1crypto import core, cms, x509


class AttributeCertificates(core.SequenceOf):
    _child_spec = cms.AttributeCertificateV2


def one(holder, serial, role):
    issuer = x509.Name.build({'common_name': 'PFX Test Attribute Authority'})
    info = cms.AttributeCertificateInfoV2({
        'version': 'v2',
        'holder': {'base_certificate_id': {
            'issuer': [x509.GeneralName({'directory_name': holder.issuer})],
            'serial': holder.serial_number}},
        'issuer': cms.AttCertIssuer({'v2_form': {'issuer_name': [
            x509.GeneralName({'directory_name': issuer})]}}),
        'signature': {'algorithm': 'sha256_rsa'},
        'serial_number': serial,
        'att_cert_validity_period': {
            'not_before_time': datetime(2024, 1, 1, tzinfo=timezone.utc),
            'not_after_time': datetime(2034, 1, 1, tzinfo=timezone.utc)},
        'attributes': [{'type': 'role', 'values': [{'role_name': x509.GeneralName(
            {'uniform_resource_identifier': 'urn:role:' + role})}]}],
    })
    return cms.AttributeCertificateV2({
        'ac_info': info,
        'signature_algorithm': {'algorithm': 'sha256_rsa'},
        'signature': b'\x00' * 32,
    })


def main():
    holder = x509.Certificate.load(open(sys.argv[1], 'rb').read())
    certs = AttributeCertificates([one(holder, 101, 'signer'), one(holder, 102, 'approver')])
    with open(sys.argv[2], 'wb') as f:
        f.write(certs.dump())


if __name__ == '__main__':
    main()
