#!/usr/bin/python3
# Prints what asn1crypto reads in a CMS file, one fact a line, for the CMS structure tests.
import sys
from asn1crypto import cms

info = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())
print('type', info['content_type'].dotted)
c = info['content']
if info['content_type'].native == 'signed_data':
    print('version', int(c['version'].native[1:]))
    for a in c['digest_algorithms']:
        print('digest', a['algorithm'].dotted)
    print('certificates', len(c['certificates']) if c['certificates'].native else 0)
    print('crls', len(c['crls']) if c['crls'].native else 0)
    for s in c['signer_infos']:
        print('signer', '%X' % s['sid'].chosen['serial_number'].native,
              s['signature'].native.hex().upper())
        attrs = s['signed_attrs']
        for a in attrs if attrs.native else []:
            print('signed', a['type'].dotted)
elif info['content_type'].native == 'enveloped_data':
    for r in c['recipient_infos']:
        k = r.chosen
        print('recipient', '%X' % k['rid'].chosen['serial_number'].native,
              k['encrypted_key'].native.hex().upper())
    e = c['encrypted_content_info']
    print('content', e['content_type'].dotted, e['content_encryption_algorithm']['algorithm'].dotted,
          e['encrypted_content'].native.hex().upper())
