#!/usr/bin/python3
# Writes the holder-test fixtures: attribute certificates whose holders are two issuer names
# (holder_two_issuers.der), a base certificate with an issuerUID (holder_uid.der) and an entity
# name only (holder_entity.der), and a certificate with an empty subject and an rfc822Name
# subjectAltName, with and without that extension (san_cert.der, nosan_cert.der).  The
# signatures are placeholders: only the structures are read.  Needs signer.der beside it.
from datetime import datetime, timezone
from asn1crypto import cms, core, x509

aa = x509.Name.build({'common_name': 'AA Fixture'})
bb = x509.Name.build({'common_name': 'BB Fixture'})
sha256rsa = {'algorithm': 'sha256_rsa'}
validity = {'not_before_time': datetime(2024, 1, 2, 3, 4, 5, tzinfo=timezone.utc),
            'not_after_time': datetime(2034, 1, 2, 3, 4, 5, tzinfo=timezone.utc)}


def directory(name):
    return x509.GeneralName(name='directory_name', value=name)


def attr_cert(holder, path):
    cert = cms.AttributeCertificateV2({
        'ac_info': {
            'version': 'v2',
            'holder': holder,
            'issuer': cms.AttCertIssuer(name='v2_form', value={'issuer_name': [directory(aa)]}),
            'signature': sha256rsa,
            'serial_number': 90,
            'att_cert_validity_period': validity,
            'attributes': [],
        },
        'signature_algorithm': sha256rsa,
        'signature': b'\x01',
    })
    open(path, 'wb').write(cert.dump())


attr_cert({'base_certificate_id': {'issuer': [directory(aa), directory(bb)], 'serial': 4660}},
          'holder_two_issuers.der')
attr_cert({'base_certificate_id': {'issuer': [directory(aa)], 'serial': 4660,
                                   'issuer_uid': b'\xaa'}},
          'holder_uid.der')
attr_cert({'entity_name': [x509.GeneralName(name='rfc822_name', value='other@example.com'),
                           x509.GeneralName(name='rfc822_name', value='h@example.com')]},
          'holder_entity.der')

key = x509.Certificate.load(open('signer.der', 'rb').read())['tbs_certificate']
for path, extensions in (('san_cert.der', [{'extn_id': 'subject_alt_name', 'critical': True,
                          'extn_value': [x509.GeneralName(name='rfc822_name',
                                                          value='h@example.com')]}]),
                         ('nosan_cert.der', [])):
    tbs = {
        'version': 'v3', 'serial_number': 4661, 'signature': sha256rsa, 'issuer': aa,
        'validity': {'not_before': x509.Time(name='utc_time', value=validity['not_before_time']),
                     'not_after': x509.Time(name='utc_time', value=validity['not_after_time'])},
        'subject': x509.Name.build({}), 'subject_public_key_info': key['subject_public_key_info'],
    }
    if extensions:
        tbs['extensions'] = extensions
    cert = x509.Certificate({'tbs_certificate': tbs, 'signature_algorithm': sha256rsa,
                             'signature_value': b'\x01'})
    open(path, 'wb').write(cert.dump())
