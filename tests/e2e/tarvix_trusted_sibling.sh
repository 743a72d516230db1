#!/usr/bin/env bash
# Another handler's signature through tarvix: the host's sibling signature handler
# ("Tarvix.Sibling", --handler sibling) signs with a PKCS#12 ID that openssl made.  Through the
# signing dialog a wrong password is asked again and the handler's password callback gets what
# was typed under "password"; the signed file passes qpdf --check and openssl cms -verify of
# its value over the byte range.  A password given by file signs without the dialog, a wrong
# one writes nothing.  tarvix open shows that signature in the single-page properties, whose
# "Add to Trusted Identities" puts the signer into the address book, where pikepdf finds it
# and the certificate read back is the signer's; validated again, the signer is trusted.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
form=$src/RizOre/core/Tests/testdata/form.pdf

openssl req -x509 -newkey rsa:2048 -nodes -keyout sib.key -out sib.pem -days 30 \
  -subj "/O=Sibling Tests/CN=Sibling Signer" \
  -addext "keyUsage=critical,digitalSignature,nonRepudiation" >openssl.log 2>&1 &&
  openssl pkcs12 -export -certpbe NONE -in sib.pem -inkey sib.key -name "Sibling Signer" \
    -passout pass:sib-pass -out sib.p12 >>openssl.log 2>&1 || { cat openssl.log; bad "the ID"; exit 1; }
printf 'sib-pass\n' >password
printf 'not-it\n' >wrong
chmod 600 password wrong

# The signed file judged by qpdf, its filter by pikepdf, and its value by openssl over the
# bytes of its byte range, the signer's certificate as the trust anchor.
judge() {
  local file=$1 what=$2
  qpdf --check "$file" >qpdf.log 2>&1 || { cat qpdf.log; bad "$what: qpdf --check"; }
  PYTHONPATH=$src/tests/support $PY - "$file" <<'PYEOF' || bad "$what: the signature dictionary"
import pikepdf, sys
from der_value import der_element
data = open(sys.argv[1], "rb").read()
pdf = pikepdf.open(sys.argv[1])
v = [f for f in pdf.Root.AcroForm.Fields if str(f.T) == "Sig1"][0].V
assert str(v.Filter) == "/Tarvix.Sibling", v.Filter
assert str(v.SubFilter) == "/orvq.pkcs7.detached", v.SubFilter
a, b, c, d = [int(x) for x in v.ByteRange]
assert a == 0 and c + d == len(data), v.ByteRange
open("signed-bytes", "wb").write(data[a:b] + data[c:c + d])
open("value.der", "wb").write(der_element(bytes(v.Contents)))
PYEOF
  openssl cms -verify -binary -inform DER -in value.der -content signed-bytes -CAfile sib.pem \
    -purpose any -out /dev/null >cms.log 2>&1 || { cat cms.log; bad "$what: openssl cms -verify"; }
}

# Through the signing dialog: the wrong password refused and asked again, the right one signs.
cat >sign.script <<'S'
alert "The password is not correct."
    press 1
alert "The document was signed."
    press 1
dialog "rtkGetSigningParams"
    type 'idPW' "wrong-pass"
    press "Sign"
    type 'idPW' "sib-pass"
    press "Sign"
S
out=$("$tarvix" sign "$form" -o dialog.pdf --handler sibling --id sib.p12 --field Sig1 \
  --script sign.script 2>err.txt)
[ $? -eq 0 ] || bad "signing through the dialog: $out $(cat err.txt)"
want='Tarvix.Sibling password login 1: cabinet {"password"}, flags 0: refused
Tarvix.Sibling password login 2: cabinet {"password"}, flags 0: accepted
Tarvix.Sibling password login 3: no cabinet, flags 1: accepted'
[ "$(printf '%s\n' "$out" | grep '^Tarvix.Sibling')" = "$want" ] ||
  bad "the password callback was handed: $out"
has "$out" "signed Sig1 of $form into dialog.pdf" || bad "signing through the dialog said: $out"
[ -f dialog.pdf ] && judge dialog.pdf "through the dialog"

# A password file logs the handler in first: no dialog, one call; a wrong one writes nothing.
out=$("$tarvix" sign "$form" -o file.pdf --handler sibling --id sib.p12 --field Sig1 \
  --password-file password 2>err.txt)
[ $? -eq 0 ] || bad "signing with a password file: $out $(cat err.txt)"
[ -f file.pdf ] && judge file.pdf "with a password file"
out=$("$tarvix" sign "$form" -o none.pdf --handler sibling --id sib.p12 --field Sig1 \
  --password-file wrong 2>err.txt)
s=$?
[ $s -eq 1 ] || bad "a wrong password file: status $s"
has "$(cat err.txt)" "the password is not correct" || bad "a wrong password file: $(cat err.txt)"
[ -e none.pdf ] && bad "a wrong password file wrote none.pdf"
# An ID whose certificate is encrypted cannot show its signer before the log-in.
openssl pkcs12 -export -in sib.pem -inkey sib.key -passout pass:sib-pass -out sealed.p12 \
  >>openssl.log 2>&1 || bad "the sealed ID"
"$tarvix" sign "$form" -o sealed.pdf --handler sibling --id sealed.p12 --password-file password \
  >/dev/null 2>err.txt
s=$?
[ $s -eq 1 ] && has "$(cat err.txt)" "certificate is encrypted" || bad "a sealed ID: $s $(cat err.txt)"
"$tarvix" sign "$form" -o x.pdf --handler other --id sib.p12 >/dev/null 2>err.txt
[ $? -eq 2 ] || bad "--handler other is not refused as a wrong command line"

# The single-page properties of that signature, validated first: "Validate Signature" asks
# its handler again, "Add to Trusted Identities" asks to confirm the trust and shows the
# contact; OK puts it into the book.
cat >import.script <<'S'
validate "Sig1"
dialog "rtkValidateAlert"
    dump 'Note' "before.txt"
    press 'Okay'
properties "Sig1"
dialog "rtkSigProp"
    snapshot
    dump 'name' "signer.txt"
    dump 'filt' "method.txt"
    press 'ValB'
    dump 'ValT' "revalidated.txt"
    press 'impo'
    press 'Okay'
alert "Trusting certificates from a document is a risk"
    press 1
dialog "Import Contact Settings"
    snapshot
    press 1
dialog "rtkImportLog"
    dump 'List' "import-log.txt"
    press 1
S
rm -rf snaps
out=$("$tarvix" open dialog.pdf --handler sibling --script import.script --snapshots snaps 2>err.txt)
[ $? -eq 0 ] || bad "tarvix open: $out $(cat err.txt)"
[ "$(cat signer.txt 2>/dev/null)" = "Sibling Signer" ] || bad "the properties' signer: $(cat signer.txt)"
has "$(cat method.txt 2>/dev/null)" "Tarvix.Sibling" || bad "the properties' method: $(cat method.txt)"
has "$(cat import-log.txt 2>/dev/null)" "1 new" || bad "the import log: $(cat import-log.txt)"
# "Validate Signature" asks the handler that signed again.
has "$(cat revalidated.txt 2>/dev/null)" "by Sibling Signer is unknown" ||
  bad "validated again: $(cat revalidated.txt)"
book=$(find "$TARVIX_HOME" -name addressbook.tarvdata | head -1)
[ -n "$book" ] || bad "no address book in the profile"
# The book's contact that carries the signer's certificate, read back with openssl.
[ -n "$book" ] && $PY - "$book" <<'PYEOF' >book.txt || bad "the book: $(cat book.txt)"
import pikepdf, ssl, sys
der = ssl.PEM_cert_to_DER_cert(open("sib.pem").read())
pdf = pikepdf.open(sys.argv[1])
entries = list(pdf.Root.Qvk.User.AddressBook.Entries)
certs = [e for e in entries if int(e.ABEType) == 1 and bytes(e.Cert) == der]
assert certs, "no certificate entry of the signer"
open("read-back.der", "wb").write(bytes(certs[0].Cert))
print(len(certs))
PYEOF
[ "$(cat book.txt 2>/dev/null)" = 1 ] || bad "the signer's certificate is in the book $(cat book.txt) times"
subject=$(openssl x509 -inform DER -in read-back.der -noout -subject 2>&1)
has "$subject" "CN = Sibling Signer" || bad "the certificate read back: $subject"
# The next run's validation finds the signer among the trusted identities.
printf 'validate "Sig1"\ndialog "rtkValidateAlert"\n    dump '\''Note'\'' "after.txt"\n    press '\''Okay'\''\n' >again.script
out=$("$tarvix" open dialog.pdf --handler sibling --script again.script 2>err.txt)
[ $? -eq 0 ] || bad "validating again: $out $(cat err.txt)"
has "$(cat before.txt)" "by Sibling Signer is unknown" || bad "before the import: $(cat before.txt)"
has "$(cat after.txt)" "by Sibling Signer is valid" || bad "after the import: $(cat after.txt)"

[ $fail -eq 0 ] && echo "all sibling handler cases passed"
exit $fail
