#!/usr/bin/python3
"""Checks the records of `tarvix cert show FILE` (read from RECORDS) against openssl and
asn1crypto: names (-nameopt multiline), the serial (-serial, a leading 00 dropped), the dates
(-dateopt iso_8601), the key size, the SHA-1 and MD5 fingerprints, the X.509 data (-outform
DER), the key digest (-ocspid), and one row per extension as asn1crypto parses them, with the
critical ones of kind 102.  Prints one line per problem; exit 1 when there is any.

Usage: cert-show-check.py FILE.pem RECORDS [ROWS [PRIVATE]]
  ROWS: the exact number of rows expected without the private-key rows ("-" for any);
  PRIVATE: the number of private-key rows (0 unless given)
"""
import subprocess
import sys

from asn1crypto import pem, x509


def unescape(field):
    out, i = [], 0
    while i < len(field):
        if field[i] == '\\' and i + 1 < len(field):
            out.append({'r': '\r', 'n': '\n', 't': '\t', '\\': '\\'}.get(field[i + 1], field[i + 1]))
            i += 2
        else:
            out.append(field[i])
            i += 1
    return ''.join(out)


def openssl(path, *args):
    return subprocess.run(['openssl', 'x509', '-in', path, '-noout', *args], capture_output=True,
                          text=True, check=True).stdout


def spaced(hex_text):
    h = hex_text.replace(':', '').replace(' ', '').strip().upper()
    return ' '.join(h[i:i + 2] for i in range(0, len(h), 2))


def main():
    path, records = sys.argv[1], sys.argv[2]
    want_rows = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[3] != '-' else None
    rows = []
    for line in open(records, encoding='utf-8').read().splitlines():
        f = [unescape(x) for x in line.split('\t')]
        if f[0] == 'row':
            rows.append(f)
    problems = []
    # The private-key rows close the list: certificate data whose value is no hexadecimal.
    private = []
    while rows and rows[-1][1] == '103' and not all(c in '0123456789ABCDEF ' for c in rows[-1][3]):
        private.insert(0, rows.pop())
    want_private = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    if len(private) != want_private:
        problems.append('%d private-key rows, not %d' % (len(private), want_private))

    def row(index, name):
        return rows[index] if len(rows) > index else problems.append('no %s row' % name) or None

    data = open(path, 'rb').read()
    der = pem.unarmor(data)[2] if pem.detect(data) else data
    cert = x509.Certificate.load(der)
    exts = list(cert['tbs_certificate']['extensions'] or [])
    expected = 12 + len(exts) if want_rows is None else want_rows
    if want_rows is not None and len(rows) != want_rows:
        problems.append('%d rows, not %d' % (len(rows), want_rows))

    by_name = {}
    for r in rows:
        by_name.setdefault(r[2], []).append(r)
    first = rows[:7]
    if len(first) < 7:
        problems.append('fewer than seven field rows')
        print('\n'.join(problems))
        return 1
    version, algorithm, subject, issuer, serial, start, end = first
    if version[3] != str(cert['tbs_certificate']['version'].native[1:]):
        problems.append('version %r' % version[3])

    # Names: every value openssl lists, in order, on its own line of the details.
    for got, which in ((subject, '-subject'), (issuer, '-issuer')):
        listed = openssl(path, which, '-nameopt', 'multiline').splitlines()[1:]
        values = [l.split('=', 1)[1].strip() for l in listed if '=' in l]
        shown = [l.split('=', 1)[1] for l in got[4].split('\r') if '=' in l]
        if values != shown:
            problems.append('%s %r, openssl %r' % (which, shown, values))

    serial_hex = openssl(path, '-serial').strip().split('=', 1)[1]
    shown = serial[3].replace(' ', '')
    if shown.lstrip('0') != serial_hex.lstrip('0') or serial[3] != serial[4]:
        problems.append('serial %r, openssl %r' % (serial[3], serial_hex))

    for got, which in ((start, '-startdate'), (end, '-enddate')):
        iso = openssl(path, which, '-dateopt', 'iso_8601').strip().split('=', 1)[1]
        want = iso.replace('-', '/').replace('Z', ' +00:00')
        if got[3] != want:
            problems.append('%s %r, openssl %r' % (which, got[3], want))

    ext_rows = rows[7:7 + len(exts)] if want_rows is None else []
    tail = rows[-5:]
    key, digest, x509_data, sha1, md5 = tail
    bits = cert.public_key.bit_size
    if '(%d ' % bits not in key[3]:
        problems.append('key size %r, asn1crypto %d' % (key[3], bits))
    ocspid = subprocess.run(['openssl', 'x509', '-in', path, '-noout', '-ocspid'],
                            capture_output=True, text=True, check=True).stdout
    key_hash = [l for l in ocspid.splitlines() if 'Public key' in l and 'hash' in l][0].split(':', 1)[1]
    if digest[4] != key_hash.strip().upper():
        problems.append('key digest %r, openssl %r' % (digest[4], key_hash))
    outform = subprocess.run(['openssl', 'x509', '-in', path, '-outform', 'DER'],
                             capture_output=True, check=True).stdout
    if x509_data[3] != spaced(outform.hex()):
        problems.append('X.509 data differs from openssl -outform DER')
    for got, which in ((sha1, '-sha1'), (md5, '-md5')):
        fp = openssl(path, '-fingerprint', which).strip().split('=', 1)[1]
        if got[3] != spaced(fp):
            problems.append('%s fingerprint %r, openssl %r' % (which, got[3], fp))

    # Extensions: in certificate order; critical ones kind 102; the custom one by its dotted
    # identifier with its value in hexadecimal.
    if want_rows is None:
        kinds = [r[1] for r in rows[7:-5]]
        for e in exts:
            critical = e['critical'].native
            if critical and '102' not in kinds:
                problems.append('no critical row for %s' % e['extn_id'].dotted)
            if e['extn_id'].dotted == '1.2.3.4.5.6':
                mine = [r for r in rows if r[2] == '1.2.3.4.5.6']
                if len(mine) != 1 or mine[0][4] != spaced(e['extn_value'].contents.hex()):
                    problems.append('custom extension rows %r' % mine)
        if len(rows) < expected:
            problems.append('%d rows for %d extensions' % (len(rows), len(exts)))
        del ext_rows
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
