#!/usr/bin/env bash
# The trusted identities exported from the security menu with protection, for real: identities
# put into the profile's address book by tarvix prefs import, the export console's trusted
# identities, certificates (a recipient from a certificate file) or a password, the save and
# the certification with a digital ID the add-ID wizard made.  Certificates: the recipient's
# envelope opens with openssl cms -decrypt (a 20-byte seed and the permission word), tarvix
# decrypt opens the file with the recipient's key, and the certification's byte range passes
# openssl cms -verify.  Password: qpdf opens it with the password only (AES-256).  Either
# way the attached settings carry the book's identities with their trusts and policy, and
# imported into a fresh profile they land in its book as in the first: from the opened copy,
# and from the protected file itself (the recipient's login; the typed password through the
# security menu's import).
# Arguments: tarvix, the source folder.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
export TZ=UTC

# The certifier's digital ID, made by the add-ID wizard of the signing dialog.
pass=protect-pass-47
wizard_certifier_id "$pass"

# The recipient, and two identities for the book: a root with a policy restriction, and a
# signer trusted for JavaScript and two system operations.
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Rita Recipient/emailAddress=rita@example.com" \
  -addext "basicConstraints=critical,CA:FALSE" -addext "keyUsage=critical,digitalSignature,keyEncipherment" \
  -keyout rcpt.key -out rcpt.pem 2>/dev/null || exit 1
openssl x509 -in rcpt.pem -outform DER -out rcpt.cer || exit 1
for who in Ida Ivo; do
  openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=$who Identity" -keyout "$who.key" \
    -out "$who.pem" 2>/dev/null || exit 1
done
b64() { openssl x509 -in "$1" -outform DER | base64 -w0; }
cat >SecuritySettings.xml <<XML
<?xml version="1.0"?>
<SecuritySettings><TrustedIdentities>
<Identity><ImportAction>1</ImportAction><Certificate>$(b64 Ida.pem)</Certificate>
<Trust><Root>1</Root><CertifiedDocuments>1</CertifiedDocuments></Trust>
<PolicyRestrictions><Description>Ida &amp; "Policy"</Description>
<CertificatePolicies><OID>1.2.3.4</OID><OID>1.2.3.5</OID></CertificatePolicies></PolicyRestrictions>
</Identity>
<Identity><ImportAction>1</ImportAction><Certificate>$(b64 Ivo.pem)</Certificate>
<Trust><JavaScript>1</JavaScript><SystemOperations><WebLink>1</WebLink><ScriptInjection>1</ScriptInjection>
</SystemOperations></Trust></Identity>
</TrustedIdentities></SecuritySettings>
XML
qpdf --empty base.pdf && qpdf base.pdf --add-attachment SecuritySettings.xml --key=SecuritySettings.xml -- ids.pdf ||
  exit 1
printf 'alert "not trusted"\n    press "Yes"\nalert "anyway"\n    press "Yes"\n' >yes.script
out=$("$tarvix" prefs import ids.pdf --identities --script yes.script 2>err.txt)
[ "$out" = "imported" ] || bad "prefs import said '$out': $(cat err.txt)"

# The certificate entries of a profile's book as pikepdf reads them, one line each: the
# subject's CN, the trust, the policy identifiers and the policy name.
book() {
  $PY - "$1/User/Security/addressbook.tarvdata" <<'PYEOF'
import pikepdf, sys
from cryptography import x509
pdf = pikepdf.open(sys.argv[1])
for e in pdf.Root.Qvk.User.AddressBook.Entries:
    if int(e.ABEType) != 1: continue
    cert = x509.load_der_x509_certificate(bytes(e.Cert))
    cn = cert.subject.get_attributes_for_oid(x509.NameOID.COMMON_NAME)
    oids = [str(pikepdf.String(bytes(o))) for o in e.get('/PolicyOID', [])]
    print(cn[0].value if cn else '-', hex(int(e.Trust)), ','.join(oids), str(e.get('/PolicyUFName', '')))
PYEOF
}
book "$TARVIX_HOME" | grep "Identity" >book-before.txt
[ "$(cat book-before.txt)" = 'Ida Identity 0x62 1.2.3.4,1.2.3.5 Ida & "Policy"
Ivo Identity 0x1430  ' ] || bad "the book after the import: $(cat book-before.txt)"

# The export of the trusted identities alone, protected as $1 ('opt1' or 'opt2'), into $2.
export_script() {
  cat <<EOS
menu "qvkline:SecureUITaskExportSecuritySettings"
dialog "CRtkExportSecSettings"
    press 'dAll'
    tick 'TruS'
    press 1
window "SecuritySettingsExportConsole"
    tool "Qvkline:ExportDMBNewToolBar" "Qvkline:ExportSettings"
dialog "CRtkEncryptSecSettings"
    tick '$1'
    press 1
EOS
  if [ "$1" = opt2 ]; then
    # The user's own encryption certificates are recipients already; the picker adds one.
    cat <<EOS
dialog "rtkRecipientPicker"
    press 'Brws'
    press 1
file "open"
    choose "$work/rcpt.cer"
EOS
  else
    printf 'dialog "Password Security"\n    type %s "%s"\n    press 1\n' "'upw_'" "open-47-pw"
  fi
  certified_save_script "$work/$2" "$pass"
}

# The identities of an attached settings file, one line each: the certificate's CN, the trusts
# written, the policy.
identities() {
  $PY - "$1" <<'PYEOF'
import base64, sys, xml.etree.ElementTree as ET
from cryptography import x509
root = ET.parse(sys.argv[1]).getroot()
for i in root.iter('Identity'):
    cert = x509.load_der_x509_certificate(base64.b64decode(i.findtext('Certificate')))
    cn = cert.subject.get_attributes_for_oid(x509.NameOID.COMMON_NAME)[0].value
    if not cn.endswith('Identity'): continue
    trust = i.find('Trust')
    on = [e.tag for e in trust.iter() if e.text == '1'] if trust is not None else []
    policy = i.find('PolicyRestrictions')
    desc = policy.findtext('Description') if policy is not None else ''
    oids = [o.text for o in policy.iter('OID')] if policy is not None else []
    print(cn, i.findtext('ImportAction'), ','.join(on), desc, ','.join(oids))
PYEOF
}
expected_ids='Ida Identity 1 Root,CertifiedDocuments Ida & "Policy" 1.2.3.4,1.2.3.5
Ivo Identity 1 JavaScript,WebLink,ScriptInjection  '

# The settings of a plain file $1 (its attachment) imported into a fresh profile $2: its
# book must then hold the identities as the first profile's does.
import_into_fresh() {
  local home=$work/$2
  mkdir -p "$home"
  TARVIX_HOME=$home "$tarvix" prefs import "$1" --identities --script yes.script >import-$2.txt 2>&1 ||
    bad "$2: prefs import: $(cat import-$2.txt)"
  book "$home" | grep "Identity" >book-$2.txt
  cmp -s book-before.txt book-$2.txt || bad "$2: the fresh book differs: $(diff book-before.txt book-$2.txt)"
}

# Certificates.
failed=0
export_script opt2 cert.pdf >cert.script
out=$("$tarvix" open --script cert.script 2>&1) || bad "certificate export: $out"
[ -s cert.pdf ] || { echo "FAIL: no settings file: $out"; exit 1; }
# The envelope of the recipient and the certification's value, read from the file's bytes.
PYTHONPATH=$src/tests/support $PY - cert.pdf <<'PYEOF' || bad "the file's encryption or certification cannot be read"
import re, sys
from der_value import der_element
data = open(sys.argv[1], 'rb').read()

def literal(at):
    # A PDF literal string starting at data[at] == '(': its bytes and the end.
    out, depth, i = bytearray(), 0, at
    esc = {b'n': 10, b'r': 13, b't': 9, b'b': 8, b'f': 12}
    while True:
        c = data[i:i + 1]
        if c == b'\\':
            n = data[i + 1:i + 2]
            if n in esc: out.append(esc[n]); i += 2
            elif n.isdigit():
                m = re.match(rb'[0-7]{1,3}', data[i + 1:i + 4]); out.append(int(m.group(0), 8) & 255)
                i += 1 + len(m.group(0))
            elif n in (b'\r', b'\n'): i += 2
            else: out += n; i += 2
            continue
        if c == b'(':
            depth += 1
            if depth > 1: out += c
        elif c == b')':
            depth -= 1
            if depth == 0: return bytes(out), i + 1
            out += c
        else:
            out += c
        i += 1

enc = data.rfind(b'/Filter /Orvane.RizOre')
assert enc > 0, 'no certificate security'
# One envelope per permission group: the user's own, and the recipient's.
at = data.index(b'/Recipients', enc)
end = data.index(b']', at)
at = data.index(b'(', at)
count = 0
while at < end:
    envelope, after = literal(at)
    count += 1
    open('envelope-%d.der' % count, 'wb').write(envelope)
    end = data.index(b']', after)
    nxt = data.find(b'(', after)
    if nxt < 0 or nxt > end: break
    at = nxt
sig = data.rfind(b'/ByteRange')
r = [int(x) for x in re.match(rb'/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)', data[sig:]).groups()]
open('signed.bin', 'wb').write(data[r[0]:r[0] + r[1]] + data[r[2]:r[2] + r[3]])
open('sig.der', 'wb').write(der_element(bytes.fromhex(data[r[0] + r[1] + 1:r[2] - 1].decode())))
PYEOF
opened=0
for envelope in envelope-*.der; do
  openssl cms -decrypt -inform DER -in "$envelope" -inkey rcpt.key -recip rcpt.pem -out seed.bin \
    >cms.log 2>&1 && { opened=1; break; }
done
[ $opened = 1 ] || bad "openssl cms -decrypt of the recipient's envelope: $(cat cms.log)"
[ "$(stat -c %s seed.bin 2>/dev/null)" = 24 ] || bad "the envelope holds $(stat -c %s seed.bin 2>/dev/null) bytes"
openssl cms -verify -binary -inform DER -in sig.der -content signed.bin -CAfile cora.pem \
  -purpose any -out /dev/null >verify.log 2>&1 || bad "openssl cms -verify: $(cat verify.log)"
"$tarvix" decrypt cert.pdf -o cert-plain.pdf --cert rcpt.pem --key rcpt.key >dec.log 2>&1 ||
  bad "tarvix decrypt with the recipient's key: $(cat dec.log)"
qpdf --show-attachment=SecuritySettings.xml cert-plain.pdf >cert.xml 2>qpdf.log || bad "the attachment: $(cat qpdf.log)"
xmllint --noout cert.xml || bad "the settings are no XML"
[ "$(identities cert.xml)" = "$expected_ids" ] || bad "the certificate file's identities: $(identities cert.xml)"
# Another key does not open it.
"$tarvix" decrypt cert.pdf -o wrong.pdf --cert Ida.pem --key Ida.key >/dev/null 2>&1 &&
  bad "a key that is no recipient's opens the file"
import_into_fresh cert-plain.pdf fresh-cert
# The recipient herself installs the protected file: her digital ID, known to her profile from
# a first signing run, opens it at her login.
openssl pkcs12 -export -legacy -in rcpt.pem -inkey rcpt.key -name "Rita Recipient" \
  -passout pass:rita-pass-47 -out rita.p12 >/dev/null 2>&1 || bad "the recipient's digital ID"
printf 'rita-pass-47\n' >rita.password
chmod 600 rita.password
mkdir -p "$work/rita"
TARVIX_HOME=$work/rita "$tarvix" sign form.pdf -o rita-first.pdf --id rita.p12 \
  --password-file rita.password >rita.log 2>&1 || bad "the recipient's first run: $(cat rita.log)"
{
  printf 'dialog "Log In"\n    type %s "rita-pass-47"\n    press default\n' "'cpwd'"
  cat yes.script
} >rita.script
out=$(TARVIX_HOME=$work/rita "$tarvix" prefs import cert.pdf --identities --script rita.script 2>&1)
[ "$out" = "imported" ] || bad "the recipient's import of the protected file said: $out"
book "$work/rita" | grep "Identity" >book-rita.txt
cmp -s book-before.txt book-rita.txt || bad "the recipient's book differs: $(diff book-before.txt book-rita.txt)"
[ $failed -eq 0 ] && echo "ok: certificate protection: envelope, certification, identities"

# A password.
failed=0
export_script opt1 pw.pdf >pw.script
out=$("$tarvix" open --script pw.script 2>&1) || bad "password export: $out"
[ -s pw.pdf ] || { echo "FAIL: no password file: $out"; exit 1; }
qpdf --requires-password pw.pdf; [ $? -eq 0 ] || bad "the password file opens without a password"
enc=$(qpdf --password=open-47-pw --show-encryption pw.pdf 2>&1)
has "$enc" "R = 6" || bad "the encryption: $enc"
qpdf --password=open-47-pw --decrypt pw.pdf pw-plain.pdf 2>qpdf.log || bad "qpdf --decrypt: $(cat qpdf.log)"
qpdf --show-attachment=SecuritySettings.xml pw-plain.pdf >pw.xml 2>qpdf.log || bad "the attachment: $(cat qpdf.log)"
[ "$(identities pw.xml)" = "$expected_ids" ] || bad "the password file's identities: $(identities pw.xml)"
holds_secret "open-47-pw" "$TARVIX_HOME" && bad "the password is in the profile"
import_into_fresh pw-plain.pdf fresh-pw
# The protected file itself, installed from the security menu once its password is typed.
mkdir -p "$work/typed"
cat >typed.script <<EOS
menu "qvkline:SecureUITaskImportSecuritySettings"
file "open"
    choose "$work/pw.pdf"
dialog "Password"
    type 'pswd' "open-47-pw"
    press "OK"
window "SecuritySettingsImportConsole"
    tool "Qvkline:ImportDMBNewToolBar" "Qvkline:ImportSettings"
alert "is not trusted"
    press 1
alert "install the settings anyway"
    press 1
alert "were installed"
    press 1
EOS
out=$(TARVIX_HOME=$work/typed "$tarvix" open --script typed.script 2>&1) || bad "the import of the password file: $out"
book "$work/typed" | grep "Identity" >book-typed.txt
cmp -s book-before.txt book-typed.txt || bad "the typed profile's book differs: $(diff book-before.txt book-typed.txt)"
[ $failed -eq 0 ] && echo "ok: password protection: qpdf opens it with the password, identities"

# No temporary protection policy is left in the profile.
holds_secret "EncryptForExportSecuritySettings" "$TARVIX_HOME" && bad "a temporary policy was left"
exit $fail
