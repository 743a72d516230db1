#!/usr/bin/python3
"""Extension and attribute values for the certificate viewer's fixtures, built with asn1crypto.

  viewer_values.py hex NAME        prints the DER of value NAME as hexadecimal (for an openssl
                                   configuration's "DER:" value)
  viewer_values.py ac HOLDER.pem ISSUER.pem ISSUER.key SERIAL OUT.der NAME...
                                   writes an attribute certificate for the holder, issued and
                                   signed (SHA-256 with RSA, by openssl) by the issuer, carrying
                                   the attributes NAME... (each a value set of the named value)
"""
import subprocess
import sys
from datetime import datetime, timezone

from asn1crypto import algos, cms, core, pem, x509


class Currency(core.Choice):
    _alternatives = [('alphabetic', core.PrintableString), ('numeric', core.Integer)]


class MonetaryValue(core.Sequence):
    _fields = [('currency', Currency), ('amount', core.Integer), ('exponent', core.Integer)]


class QCStatement(core.Sequence):
    _fields = [('statement_id', core.ObjectIdentifier),
               ('statement_info', core.Any, {'optional': True})]


class QCStatements(core.SequenceOf):
    _child_spec = QCStatement


class MonetaryLimit(core.Sequence):
    _fields = [('currency', core.PrintableString), ('amount', core.Integer),
               ('exponent', core.Integer)]


class SigningFor(core.Choice):
    _alternatives = [('third_person', x509.GeneralName), ('cert_ref', cms.IssuerSerial)]


class Procuration(core.Sequence):
    _fields = [('country', core.PrintableString, {'explicit': 1, 'optional': True}),
               ('type_of_substitution', x509.DirectoryString, {'explicit': 2, 'optional': True}),
               ('signing_for', SigningFor, {'explicit': 3})]


class NamingAuthority(core.Sequence):
    _fields = [('id', core.ObjectIdentifier, {'optional': True}),
               ('url', core.IA5String, {'optional': True}),
               ('text', x509.DirectoryString, {'optional': True})]


class DirectoryStrings(core.SequenceOf):
    _child_spec = x509.DirectoryString


class OIDs(core.SequenceOf):
    _child_spec = core.ObjectIdentifier


class ProfessionInfo(core.Sequence):
    _fields = [('naming_authority', NamingAuthority, {'explicit': 0, 'optional': True}),
               ('profession_items', DirectoryStrings),
               ('profession_oids', OIDs, {'optional': True}),
               ('registration_number', core.PrintableString, {'optional': True}),
               ('add_profession_info', core.OctetString, {'optional': True})]


class ProfessionInfos(core.SequenceOf):
    _child_spec = ProfessionInfo


class Admissions(core.Sequence):
    _fields = [('admission_authority', x509.GeneralName, {'explicit': 0, 'optional': True}),
               ('naming_authority', NamingAuthority, {'explicit': 1, 'optional': True}),
               ('profession_infos', ProfessionInfos)]


class AdmissionsList(core.SequenceOf):
    _child_spec = Admissions


class AdmissionSyntax(core.Sequence):
    _fields = [('admission_authority', x509.GeneralName, {'optional': True}),
               ('contents', AdmissionsList)]


class ValidityModel(core.Sequence):
    _fields = [('id', core.ObjectIdentifier)]


def limit(amount, exponent, currency='EUR'):
    return MonetaryValue({'currency': Currency({'alphabetic': currency}), 'amount': amount,
                          'exponent': exponent})


def qc(*statements):
    return QCStatements([QCStatement({'statement_id': oid, 'statement_info': info})
                         if info is not None else QCStatement({'statement_id': oid})
                         for oid, info in statements])


def retention(years):
    return core.Integer(years)


VALUES = {
    # Compliance, retention 1 and 10 years, a limit value that fits and one of 5 amount bytes.
    'qc': lambda: qc(('0.4.0.1862.1.1', None), ('0.4.0.1862.1.3', retention(1)),
                     ('0.4.0.1862.1.3', retention(10)), ('0.4.0.1862.1.2', limit(100, 0)),
                     ('0.4.0.1862.1.2', limit(0x0100000000, 0)), ('0.4.0.1862.1.4', None)),
    'admission': lambda: AdmissionSyntax({
        'admission_authority': x509.GeneralName({'uniform_resource_identifier':
                                                 'http://chamber.example/'}),
        'contents': [Admissions({
            'naming_authority': NamingAuthority({'url': 'http://register.example/'}),
            'profession_infos': [ProfessionInfo({
                'profession_items': [x509.DirectoryString({'utf8_string': 'Rechtsanwalt'}),
                                     x509.DirectoryString({'printable_string': 'Notar'})],
                'profession_oids': ['1.3.36.8.4.1'],
                'registration_number': '12345',
                'add_profession_info': b'\x01\x02'})]})]}),
    'procuration': lambda: Procuration({
        'country': 'DE',
        'type_of_substitution': x509.DirectoryString({'utf8_string': 'Prokura'}),
        'signing_for': SigningFor({'third_person': x509.GeneralName(
            {'directory_name': x509.Name.build({'common_name': 'Erika Mustermann'})})})}),
    'procuration_ref': lambda: Procuration({'signing_for': SigningFor({'cert_ref': {
        'issuer': [x509.GeneralName({'directory_name': x509.Name.build(
            {'common_name': 'Ref CA'})})], 'serial': 0x0A1B}})}),
    'monetary': lambda: MonetaryLimit({'currency': 'EUR', 'amount': 250, 'exponent': 2}),
    'monetary_huge': lambda: MonetaryLimit({'currency': 'EUR', 'amount': 1, 'exponent': 400}),
    'restriction': lambda: core.PrintableString('Only for tests'),
    'additional': lambda: core.UTF8String('Zusatz'),
    'validity_chain': lambda: ValidityModel({'id': '1.3.6.1.4.1.8301.3.5.1'}),
    'liability': lambda: core.Boolean(True),
    'majority': lambda: core.Integer(18).retag({'implicit': 0}),
    'limit_value': lambda: limit(5, 3, 'USD'),
}


def value(name):
    return VALUES[name]()


# Attribute names: identifier and value.
ATTRIBUTES = {
    'procuration': ('1.3.36.8.3.2', 'procuration'),
    'procuration_ref': ('1.3.36.8.3.2', 'procuration_ref'),
    'monetary': ('1.3.36.8.3.4', 'monetary'),
    'restriction': ('1.3.36.8.3.8', 'restriction'),
    'additional': ('1.3.36.8.3.15', 'additional'),
    'admission': ('1.3.36.8.3.3', 'admission'),
    'limit_value': ('0.4.0.1862.1.2', 'limit_value'),
    'majority': ('1.3.36.8.3.5', 'majority'),
}


def load_cert(path):
    data = open(path, 'rb').read()
    if pem.detect(data):
        _, _, data = pem.unarmor(data)
    return x509.Certificate.load(data)


class AnyAttribute(core.Sequence):
    # The value set is kept as its DER: SET { value }.
    _fields = [('type', core.ObjectIdentifier), ('values', core.Any)]


class AnyAttributes(core.SequenceOf):
    _child_spec = AnyAttribute


class ACInfo(core.Sequence):
    # The fields of version 2 attribute certificates, attributes of any type.
    _fields = [f if f[0] != 'attributes' else ('attributes', AnyAttributes)
               for f in cms.AttributeCertificateInfoV2._fields]


class AttributeCertificate(core.Sequence):
    _fields = [('ac_info', ACInfo), ('signature_algorithm', algos.SignedDigestAlgorithm),
               ('signature', core.OctetBitString)]


def value_set(v):
    inner = v.dump(force=True)
    return b'\x31' + der_length(len(inner)) + inner


def der_length(n):
    if n < 0x80:
        return bytes([n])
    out = n.to_bytes((n.bit_length() + 7) // 8, 'big')
    return bytes([0x80 | len(out)]) + out


def attribute_certificate(holder, issuer, key, serial, names):
    info = ACInfo({
        'version': 'v2',
        'holder': {'base_certificate_id': {
            'issuer': [x509.GeneralName({'directory_name': holder.issuer})],
            'serial': holder.serial_number}},
        'issuer': cms.AttCertIssuer({'v2_form': {'issuer_name': [
            x509.GeneralName({'directory_name': issuer.subject})]}}),
        'signature': {'algorithm': 'sha256_rsa'},
        'serial_number': serial,
        'att_cert_validity_period': {
            'not_before_time': datetime(2024, 1, 1, tzinfo=timezone.utc),
            'not_after_time': datetime(2034, 1, 1, tzinfo=timezone.utc)},
        'attributes': [{'type': ATTRIBUTES[n][0],
                        'values': core.Any.load(value_set(value(ATTRIBUTES[n][1])))}
                       for n in names],
    })
    signature = subprocess.run(['openssl', 'dgst', '-sha256', '-sign', key],
                               input=info.dump(), capture_output=True,
                               check=True).stdout
    return AttributeCertificate({'ac_info': info,
                                 'signature_algorithm': {'algorithm': 'sha256_rsa'},
                                 'signature': signature}).dump()


def main():
    if sys.argv[1] == 'hex':
        print(value(sys.argv[2]).dump(force=True).hex().upper())
        return
    holder, issuer = load_cert(sys.argv[2]), load_cert(sys.argv[3])
    der = attribute_certificate(holder, issuer, sys.argv[4], int(sys.argv[5]), sys.argv[7:])
    with open(sys.argv[6], 'wb') as f:
        f.write(der)


if __name__ == '__main__':
    main()
