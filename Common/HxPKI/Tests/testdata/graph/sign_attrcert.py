#!/usr/bin/python3
"""Writes a signed attribute certificate (RFC 3281 v2): sign_attrcert.py ISSUER_CERT.der
ISSUER_KEY.pem HOLDER_CERT.der OUT.der.  The issuer is named by its subject (v2Form), the
holder by the issuer and serial of its certificate; SHA-256 with RSA."""
import sys
from datetime import datetime, timezone

from asn1crypto import cms, x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding

issuer = x509.Certificate.load(open(sys.argv[1], 'rb').read())
key = serialization.load_pem_private_key(open(sys.argv[2], 'rb').read(), password=None)
holder = x509.Certificate.load(open(sys.argv[3], 'rb').read())
names = [x509.GeneralName(name='directory_name', value=issuer.subject)]
holder_names = [x509.GeneralName(name='directory_name', value=holder.issuer)]
sha256rsa = {'algorithm': 'sha256_rsa'}
info = cms.AttributeCertificateInfoV2({
    'version': 'v2',
    'holder': {'base_certificate_id': {'issuer': holder_names, 'serial': holder.serial_number}},
    'issuer': cms.AttCertIssuer(name='v2_form', value={'issuer_name': names}),
    'signature': sha256rsa,
    'serial_number': 77,
    'att_cert_validity_period': {
        'not_before_time': datetime(2024, 1, 2, 3, 4, 5, tzinfo=timezone.utc),
        'not_after_time': datetime(2051, 1, 2, 3, 4, 5, tzinfo=timezone.utc)},
    'attributes': [{'type': 'role', 'values': [{'role_name': x509.GeneralName(
        name='uniform_resource_identifier', value='urn:role:signer')}]}],
})
signature = key.sign(info.dump(), padding.PKCS1v15(), hashes.SHA256())
ac = cms.AttributeCertificateV2({'ac_info': info, 'signature_algorithm': sha256rsa,
                                 'signature': signature})
open(sys.argv[4], 'wb').write(ac.dump())
