#!/usr/bin/python3
# The DER of a wallet's account list ("accounts") or SAML record list ("saml"), written with
# python3-asn1crypto from the JSON records on standard input; printed as hex.
#   accounts: [{"principal", "url", "name", "certs": [hex DER, ...]}, ...]
#   saml:     [{"principal", "source", "expiration", "value", "format", "qualifier",
#               "encrypted": hex, "iv": hex}, ...]
import json
import sys

from asn1crypto.core import OctetString, Sequence, SequenceOf, UTF8String


class Certs(SequenceOf):
    _child_spec = OctetString


class Account(Sequence):
    _fields = [('url', UTF8String), ('name', UTF8String), ('certs', Certs)]


class Saml(Sequence):
    _fields = [('source', UTF8String), ('expiration', UTF8String), ('value', UTF8String),
               ('format', UTF8String), ('qualifier', UTF8String), ('encrypted', OctetString),
               ('iv', OctetString)]


class Record(Sequence):
    _fields = [('principal', UTF8String), ('body', OctetString)]


class Records(SequenceOf):
    _child_spec = Record


def body(kind, r):
    if kind == 'accounts':
        return Account({'url': r['url'], 'name': r['name'],
                        'certs': [bytes.fromhex(c) for c in r['certs']]}).dump()
    return Saml({k: r[k] for k in ('source', 'expiration', 'value', 'format', 'qualifier')} |
                {'encrypted': bytes.fromhex(r['encrypted']), 'iv': bytes.fromhex(r['iv'])}).dump()


kind = sys.argv[1]
records = json.load(sys.stdin)
print(Records([{'principal': r['principal'], 'body': body(kind, r)} for r in records]).dump().hex())
