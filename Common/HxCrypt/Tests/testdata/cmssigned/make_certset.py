#!/usr/bin/python3
# Writes certset.der: detached.der with two attribute certificates added to its certificate
# set, a version 1 one as [1] and a version 2 one as [2]; and acv1.der, the [1] certificate
# under its own SEQUENCE tag.  The attribute certificates' signatures are placeholders.
# Run by make_fixtures.sh after it has made detached.der.
from datetime import datetime, timezone
from asn1crypto import cms, x509

issuer = x509.Name.build({'common_name': 'Test AA'})
names = [x509.GeneralName(name='directory_name', value=issuer)]
holder = cms.IssuerSerial({'issuer': names, 'serial': 0x1234})
alg = {'algorithm': 'sha256_rsa'}
validity = {'not_before_time': datetime(2024, 1, 2, 3, 4, 5, tzinfo=timezone.utc),
            'not_after_time': datetime(2044, 1, 2, 3, 4, 5, tzinfo=timezone.utc)}
role = x509.GeneralName(name='uniform_resource_identifier', value='urn:role:signer')

v1 = cms.AttributeCertificateV1({
    'ac_info': {
        'subject': cms.AttCertSubject(name='base_certificate_id', value=holder),
        'issuer': names,
        'signature': alg,
        'serial_number': 91,
        'att_cert_validity_period': validity,
        'attributes': [{'type': '2.5.4.72', 'values': [role]}],
    },
    'signature_algorithm': alg,
    'signature': b'\x01\x02',
})
v2 = cms.AttributeCertificateV2({
    'ac_info': {
        'version': 'v2',
        'holder': {'base_certificate_id': holder},
        'issuer': cms.AttCertIssuer(name='v2_form', value={'issuer_name': names}),
        'signature': alg,
        'serial_number': 92,
        'att_cert_validity_period': validity,
        'attributes': [{'type': 'role', 'values': [{'role_name': role}]}],
    },
    'signature_algorithm': alg,
    'signature': b'\x03\x04',
})

info = cms.ContentInfo.load(open('detached.der', 'rb').read())
signed = info['content']
choices = [c for c in signed['certificates']]
choices.append(cms.CertificateChoices(name='v1_attr_cert', value=v1))
choices.append(cms.CertificateChoices(name='v2_attr_cert', value=v2))
signed['certificates'] = choices
open('certset.der', 'wb').write(info.dump(force=True))
open('acv1.der', 'wb').write(v1.dump())
