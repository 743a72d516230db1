#!/usr/bin/env bash
# tarvix sign --script on a fresh profile: without a digital ID the handler offers the
# add-digital-ID wizard (dialog "#20142", the short reason on its first page).  The scripted
# user creates a new self-signed ID in a new file: openssl opens it (mode 0600) with the typed
# password and refuses another, and shows the name in order, no empty O or OU, a 2048-bit key,
# the key usage and the plug-in's marker extension; the profile lists the file.  The next run
# signs with it (qpdf --check, the ranges verify with openssl cms).  Closing the wizard writes
# nothing and exits 1.  No typed password is left in the profile, the output or the pictures.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

cp "$src/RizOre/core/Tests/testdata/form.pdf" form.pdf
pass=wizard-pass-71
mkdir shots

# Closing the wizard on its first page: nothing is written, the signing fails.
# Closing the wizard leaves the signing dialog without an ID to choose.
printf 'dialog "#20142"\n    press '"'"'wzCN'"'"'\n' >cancel.script
printf 'dialog "rtkGetSigningParams"\n    press cancel\n' >>cancel.script
out=$("$tarvix" sign form.pdf -o out.pdf --script cancel.script 2>&1); s=$?
[ $s -eq 1 ] || bad "cancel: status $s: $out"
[ -e out.pdf ] && bad "cancel: out.pdf was written"
has "$out" "never used" && bad "cancel: the wizard was not shown: $out"
ls ./*.p12 >/dev/null 2>&1 && bad "cancel: a digital-ID file was made"
[ $failed -eq 0 ] && echo "ok: closing the wizard writes nothing"

failed=0
cat >make.script <<EOF
dialog "rtkGetSigningParams"
    press cancel
dialog "#20142"
    snapshot
    tick '_ss_'
    press 'wzNX'
    type 'Name' "Ann. Lee/Co"
    type 'Emal' "ann@example.com"
    select 'KeyA' #1
    press 'wzNX'
    type 'path' "$work/ann.p12"
    type 'pwd_' "$pass"
    type 'cpet' "$pass"
    press 'wzNX'
EOF
# The signing that follows needs the signing dialog; what counts here is what the wizard made.
out=$("$tarvix" sign form.pdf -o made.pdf --script make.script --snapshots shots 2>&1)
has "$out" "never used" && bad "the wizard's answers were not all used: $out"
has "$out" "unexpected" && bad "an unexpected dialog: $out"
grep -q "Use a digital ID that I already have" shots/*.svg 2>/dev/null || bad "no picture of the first page"
grep -q "Add a digital ID that you can use to sign" shots/*.svg || bad "the first page lacks the short reason"
[ "$(stat -c %a ann.p12 2>/dev/null)" = 600 ] || bad "ann.p12 is not a file of mode 0600"
text=$(openssl pkcs12 -in ann.p12 -legacy -passin "pass:$pass" -nokeys -clcerts 2>/dev/null |
  openssl x509 -noout -text -nameopt multiline 2>&1)
subject=$(printf '%s\n' "$text" | sed -n '/Subject:/,/Subject Public Key Info/p' | sed 's/^ *//; s/ *= */=/')
want=$(printf 'Subject:\ncommonName=Ann. Lee/Co\nemailAddress=ann@example.com\ncountryName=US\nSubject Public Key Info:')
[ "$subject" = "$want" ] || bad "the subject, in order: $subject"
has "$subject" "organizationName" && bad "an empty O: $subject"
has "$subject" "organizationalUnitName" && bad "an empty OU: $subject"
has "$text" "Public-Key: (2048 bit)" || bad "not a 2048-bit key"
has "$text" "Digital Signature, Data Encipherment" || bad "the key usage: $text"
# The plug-in's marker: a private extension (a dotted identifier openssl has no name for).
printf '%s\n' "$text" | sed -n '/X509v3 extensions/,/Signature Algorithm/p' |
  grep -Eq '^ +[0-9]+(\.[0-9]+)+: *$' || bad "no marker extension: $text"
openssl pkcs12 -in ann.p12 -legacy -passin pass:not-it -nokeys >/dev/null 2>&1 && bad "another password opens ann.p12"
prefs=$("$tarvix" prefs get Security QvkHandler DigitalIDFiles 2>&1)
has "$prefs" "Path (text) $work/ann.p12" || bad "the profile does not list the file: $prefs"
[ $failed -eq 0 ] && echo "ok: the wizard made a self-signed digital ID"

# The next run signs with the new ID.
failed=0
printf '%s\n' "$pass" >password
chmod 600 password
out=$("$tarvix" sign form.pdf -o out.pdf --password-file password 2>&1); s=$?
[ $s -eq 0 ] || bad "signing with the new ID: status $s: $out"
qpdf --check out.pdf >qpdf.log 2>&1 || bad "qpdf --check: $(tail -3 qpdf.log)"
why=$($PY "$src/tests/e2e/sign-check.py" out.pdf Signature1 "$work" invisible=1 subfilter=orvq.pkcs7.detached) ||
  bad "$why"
openssl pkcs12 -in ann.p12 -legacy -passin "pass:$pass" -nokeys -clcerts 2>/dev/null |
  openssl x509 -out ann.pem 2>/dev/null
openssl cms -verify -binary -inform DER -in sig.der -content ranges.bin -CAfile ann.pem \
  -purpose any -out /dev/null >cms.log 2>&1 || bad "openssl cms -verify: $(cat cms.log)"
[ $failed -eq 0 ] && echo "ok: the next run signs with the new ID"

# No typed password anywhere the run left something.
for place in "$TARVIX_HOME" shots; do
  grep -raq -- "$pass" "$place" && bad "$place holds the typed password"
done
has "$out" "$pass" && bad "the output holds the typed password"
exit $fail
