#!/usr/bin/python3
# Writes ac-signer.der and ac-other.der: version 2 attribute certificates whose holders are
# signer.der and rsa2048.der (named by issuer and serial number).  Their signatures are
# placeholders.  Run by make_sig_fixtures.sh after it has made the certificates.
from datetime import datetime, timezone
from asn1crypto import cms, x509

aa = [x509.GeneralName(name='directory_name', value=x509.Name.build({'common_name': 'Sig AA'}))]
alg = {'algorithm': 'sha256_rsa'}
validity = {'not_before_time': datetime(2024, 1, 2, 3, 4, 5, tzinfo=timezone.utc),
            'not_after_time': datetime(2044, 1, 2, 3, 4, 5, tzinfo=timezone.utc)}
role = x509.GeneralName(name='uniform_resource_identifier', value='urn:role:signer')

for serial, (holder, out) in enumerate([('signer.der', 'ac-signer.der'),
                                        ('rsa2048.der', 'ac-other.der')], start=1):
    cert = x509.Certificate.load(open(holder, 'rb').read())
    issuer = [x509.GeneralName(name='directory_name', value=cert.issuer)]
    ac = cms.AttributeCertificateV2({
        'ac_info': {
            'version': 'v2',
            'holder': {'base_certificate_id': {'issuer': issuer, 'serial': cert.serial_number}},
            'issuer': cms.AttCertIssuer(name='v2_form', value={'issuer_name': aa}),
            'signature': alg,
            'serial_number': serial,
            'att_cert_validity_period': validity,
            'attributes': [{'type': 'role', 'values': [{'role_name': role}]}],
        },
        'signature_algorithm': alg,
        'signature': b'\x05\x06',
    })
    open(out, 'wb').write(ac.dump())
