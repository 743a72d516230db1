#!/usr/bin/python3
"""Prints what asn1crypto reads in a DER certificate (or, with --crl, a CRL), one fact a line:
   name <issuer|subject> <rdn> <type dotted> <value DER hex>
   der <issuer|subject> <Name DER hex>
   algorithm <tbs|outer|key> <AlgorithmIdentifier DER hex>
   version <1-based>        serial <INTEGER contents hex>
   time <field> <YYYYmmddHHMMSS>
   extension <where> <type dotted> <0|1 critical> <extnValue contents hex>
   entry <serial contents hex> <YYYYmmddHHMMSS>"""
import sys
from asn1crypto import crl, x509


def contents(value):
    return value.contents.hex().upper()


def extensions(where, exts):
    for ext in exts or []:
        print('extension', where, ext['extn_id'].dotted, int(bool(ext['critical'].native)),
              contents(ext['extn_value']))


def when(t):
    return t.native.strftime('%Y%m%d%H%M%S')


if sys.argv[1] == '--crl':
    lst = crl.CertificateList.load(open(sys.argv[2], 'rb').read())
    tbs = lst['tbs_cert_list']
    print('der issuer', tbs['issuer'].dump().hex().upper())
    print('time this_update', when(tbs['this_update']))
    if tbs['next_update'].native is not None:
        print('time next_update', when(tbs['next_update']))
    for entry in tbs['revoked_certificates']:
        print('entry', contents(entry['user_certificate']), when(entry['revocation_date']))
        extensions('entry', entry['crl_entry_extensions'])
    extensions('crl', tbs['crl_extensions'])
    sys.exit(0)

cert = x509.Certificate.load(open(sys.argv[1], 'rb').read())
tbs = cert['tbs_certificate']
for which in ('issuer', 'subject'):
    name = tbs[which]
    print('der', which, name.dump().hex().upper())
    for i, rdn in enumerate(name.chosen):
        for atv in rdn:
            print('name', which, i, atv['type'].dotted, atv['value'].dump().hex().upper())
print('algorithm tbs', tbs['signature'].dump().hex().upper())
print('algorithm outer', cert['signature_algorithm'].dump().hex().upper())
print('algorithm key', tbs['subject_public_key_info']['algorithm'].dump().hex().upper())
print('version', {'v1': 1, 'v2': 2, 'v3': 3}[tbs['version'].native])
print('serial', contents(tbs['serial_number']))
print('time not_before', when(tbs['validity']['not_before']))
print('time not_after', when(tbs['validity']['not_after']))
extensions('cert', tbs['extensions'])
