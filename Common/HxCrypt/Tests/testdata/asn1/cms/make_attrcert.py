#!/usr/bin/python3
# Writes attrcert_v2.der (RFC 3281 form: holder with baseCertificateID and entityName, v2Form
# issuer) and attrcert_v1.der (1997 form: subject baseCertificateID, GeneralNames issuer).
# The signatures are placeholders: only the structure is read.
from datetime import datetime, timezone
from asn1crypto import cms, x509

issuer = x509.Name.build({'common_name': 'AA Fixture'})
names = [x509.GeneralName(name='directory_name', value=issuer)]
serial_ref = cms.IssuerSerial({'issuer': names, 'serial': 4660})
sha256rsa = {'algorithm': 'sha256_rsa'}
validity = {'not_before_time': datetime(2024, 1, 2, 3, 4, 5, tzinfo=timezone.utc),
            'not_after_time': datetime(2051, 1, 2, 3, 4, 5, tzinfo=timezone.utc)}
role = {'type': 'role', 'values': [{'role_name': x509.GeneralName(
    name='uniform_resource_identifier', value='urn:role:signer')}]}

v2 = cms.AttributeCertificateV2({
    'ac_info': {
        'version': 'v2',
        'holder': {'base_certificate_id': serial_ref,
                   'entity_name': [x509.GeneralName(name='rfc822_name', value='a@example.com')]},
        'issuer': cms.AttCertIssuer(name='v2_form', value={'issuer_name': names}),
        'signature': sha256rsa,
        'serial_number': 77,
        'att_cert_validity_period': validity,
        'attributes': [role],
    },
    'signature_algorithm': sha256rsa,
    'signature': b'\x01\x02\x03',
})
open('attrcert_v2.der', 'wb').write(v2.dump())

v1 = cms.AttributeCertificateV1({
    'ac_info': {
        'subject': cms.AttCertSubject(name='base_certificate_id', value=serial_ref),
        'issuer': names,
        'signature': sha256rsa,
        'serial_number': 78,
        'att_cert_validity_period': validity,
        'attributes': [{'type': '2.5.4.72', 'values': [
            x509.GeneralName(name='uniform_resource_identifier', value='urn:role:signer')]}],
    },
    'signature_algorithm': sha256rsa,
    'signature': b'\x04\x05',
})
open('attrcert_v1.der', 'wb').write(v1.dump())
