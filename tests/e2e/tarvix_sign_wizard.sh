#!/usr/bin/env bash
# tarvix sign --script on a fresh profile: without a digital ID the handler offers the
# add-digital-ID wizard (dialog "#20142", the short reason on its first page).  The scripted
# user creates a new self-signed ID in a new file: openssl opens it (mode 0600) with the typed
# password and refuses another, and shows the name in order, no empty O or OU, a 2048-bit key,
# the key usage and the plug-in's marker extension; the profile lists the file.  The signing
# dialog that follows in the same run signs with it, as does the next run (qpdf --check, the
# ranges verify with openssl cms).  Closing the wizard writes nothing and exits 1.  The
# wizard's other roads sign too: an existing file from openssl pkcs12 -export -legacy (a wrong
# password first keeps the page), the same file found again from the dialog's "New ID..."
# while another ID is chosen, and a SoftHSM2 token of the test's own whose module the
# profile lists (the serial shown follows the token chosen; a wrong PIN first keeps the page;
# the token's objects stay as they were).  No typed password is left in the profile, the
# output or the pictures.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

cp "$src/RizOre/core/Tests/testdata/form.pdf" form.pdf
pass=wizard-pass-71
mkdir shots

# Closing the wizard on its first page: nothing is written, the signing stops there without
# the signing dialog.
printf 'dialog "#20142"\n    press '"'"'wzCN'"'"'\n' >cancel.script
out=$("$tarvix" sign form.pdf -o out.pdf --script cancel.script 2>&1); s=$?
[ $s -eq 1 ] || bad "cancel: status $s: $out"
[ -e out.pdf ] && bad "cancel: out.pdf was written"
has "$out" "never used" && bad "cancel: the wizard was not shown: $out"
ls ./*.p12 >/dev/null 2>&1 && bad "cancel: a digital-ID file was made"
[ $failed -eq 0 ] && echo "ok: closing the wizard writes nothing"

failed=0
cat >make.script <<EOF
dialog "rtkGetSigningParams"
    type 'idPW' "$pass"
    press "Sign"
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
# The signing dialog that follows signs with the new ID (checked below, with its certificate).
out=$("$tarvix" sign form.pdf -o made.pdf --script make.script --snapshots shots 2>&1); made=$?
[ $made -eq 0 ] || bad "the wizard's road: status $made: $out"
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

# The signing dialog after the wizard signed with the new ID in the same run.
failed=0
openssl pkcs12 -in ann.p12 -legacy -passin "pass:$pass" -nokeys -clcerts 2>/dev/null |
  openssl x509 -out ann.pem 2>/dev/null
qpdf --check made.pdf >qpdf.log 2>&1 || bad "the wizard's road: qpdf --check: $(tail -3 qpdf.log)"
mkdir -p made
why=$($PY "$src/tests/e2e/sign-check.py" made.pdf Signature1 made invisible=1) || bad "the wizard's road: $why"
openssl cms -verify -binary -inform DER -in made/sig.der -content made/ranges.bin -CAfile ann.pem \
  -purpose any -out /dev/null >cms.log 2>&1 || bad "the wizard's road: openssl cms -verify: $(cat cms.log)"
[ $failed -eq 0 ] && echo "ok: the signing dialog after the wizard signs with the new ID"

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

# signed_with PEM NAME: out.pdf passes qpdf --check, and its CMS value verifies over its byte
# ranges with the signer's certificate.
signed_with() {
  qpdf --check out.pdf >qpdf.log 2>&1 || bad "$2: qpdf --check: $(tail -3 qpdf.log)"
  why=$($PY "$src/tests/e2e/sign-check.py" out.pdf Signature1 "$work" invisible=1) || bad "$2: $why"
  openssl cms -verify -binary -inform DER -in sig.der -content ranges.bin -CAfile "$1" \
    -purpose any -out /dev/null >cms.log 2>&1 || bad "$2: openssl cms -verify: $(cat cms.log)"
}

# The existing-file road on a fresh profile: find, the file and its password (a wrong one
# first: the note, and the page stays), the finish page listing the ID; the signing dialog
# that follows signs with it.
failed=0
rm -rf "$TARVIX_HOME" shots out.pdf && mkdir -p "$TARVIX_HOME" shots
{
  openssl req -x509 -newkey rsa:2048 -nodes -keyout have.key -out have.pem -days 30 \
    -subj "/CN=Had Before" -addext "keyUsage=critical,digitalSignature,nonRepudiation" &&
    openssl pkcs12 -export -legacy -in have.pem -inkey have.key -name "Had Before" \
      -passout pass:have-pass-5 -out have.p12
} >openssl.log 2>&1 || bad "the existing file: $(cat openssl.log)"
cat >have.script <<EOF
alert "The digital ID file could not be opened."
    press 1
dialog "#20142"
    press 'wzNX'
    type 'path' "$work/have.p12"
    type 'pwd_' "not-have-pass"
    press 'wzNX'
    snapshot
    type 'pwd_' "have-pass-5"
    press 'wzNX'
    snapshot
    press 'wzNX'
dialog "rtkGetSigningParams"
    type 'idPW' "have-pass-5"
    press "Sign"
EOF
out=$("$tarvix" sign form.pdf -o out.pdf --script have.script --snapshots shots 2>&1); s=$?
[ $s -eq 0 ] || bad "the existing file: status $s: $out"
[ -e out.pdf ] && signed_with have.pem "the existing file"
grep -lq "have.p12" shots/*.svg 2>/dev/null || bad "the existing file: no picture keeps the typed path"
grep -lq "Had Before" shots/*.svg 2>/dev/null || bad "the existing file: the finish page does not list the ID"
prefs=$("$tarvix" prefs get Security QvkHandler DigitalIDFiles 2>&1)
has "$prefs" "$work/have.p12" || bad "the existing file: the profile does not list it: $prefs"
for place in "$TARVIX_HOME" shots; do
  holds_secret "have-pass-5" "$place" && bad "$place holds the existing file's password"
done
holds_secret "have-pass-5" <(printf %s "$out") && bad "the output holds the existing file's password"
[ $failed -eq 0 ] && echo "ok: the wizard opened an existing digital-ID file, which signs"

# "New ID..." in the signing dialog: a second ID made there is signed with and so chosen the
# next time; the wizard then opening the file already listed chooses that file's ID, which
# signs (the dialog's picture first shows the other one).
failed=0
rm -rf shots out.pdf && mkdir shots
new_id() { # the signing dialog's answers with the password $1, then the wizard's from stdin
  printf 'dialog "rtkGetSigningParams"\n    snapshot\n    select %s "New ID..."\n' "'id_N'"
  printf '    type %s "%s"\n    press "Sign"\ndialog "#20142"\n' "'idPW'" "$1"
  cat
}
wizard_id_script "$work/cora.p12" "$pass" | sed 1,3d | new_id "$pass" >second.script
out=$("$tarvix" sign form.pdf -o second.pdf --script second.script 2>&1) || bad "the second ID: $out"
new_id have-pass-5 >listed.script <<EOF
    press 'wzNX'
    type 'path' "$work/have.p12"
    type 'pwd_' "have-pass-5"
    press 'wzNX'
    press 'wzNX'
EOF
out=$("$tarvix" sign form.pdf -o out.pdf --script listed.script --snapshots shots 2>&1) ||
  bad "the listed file: $out"
grep -q ">Cora Sole &lt;cora@example.com&gt;<" shots/001-*.svg 2>/dev/null ||
  bad "the listed file: the dialog did not show the second ID first"
[ -e out.pdf ] && signed_with have.pem "the listed file"
[ $failed -eq 0 ] && echo "ok: the ID the wizard found, listed before, is chosen and signs"

# The token road on a fresh profile whose PKCS#11 module list names SoftHSM2 (two tokens of the
# test's own, each with a digital ID whose key is private): the interface page offers the
# device, the token pop-up lists both labels with their details, a wrong PIN keeps the page,
# the finish page lists the token's certificate, and the signing dialog signs with it.  The
# tokens' objects are as they were (pkcs11-tool).
failed=0
rm -rf "$TARVIX_HOME" shots out.pdf && mkdir -p "$TARVIX_HOME/Preferences" shots hsm/tokens
module=/usr/lib/softhsm/libsofthsm2.so
printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' "$work/hsm/tokens" \
  >hsm/softhsm2.conf
export SOFTHSM2_CONF=$work/hsm/softhsm2.conf
objects() {
  pkcs11-tool --module "$module" --token-label "Token $1" --login --pin 1234 --list-objects 2>&1
}
for who in Alpha Beta; do
  {
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$who.key" -out "$who.pem" -days 30 \
      -subj "/CN=Token $who Holder" -addext "keyUsage=critical,digitalSignature,nonRepudiation" &&
      openssl x509 -in "$who.pem" -outform DER -out "$who.der" &&
      openssl pkcs8 -topk8 -nocrypt -in "$who.key" -outform DER -out "$who.p8" &&
      softhsm2-util --init-token --free --label "Token $who" --so-pin 87654321 --pin 1234 &&
      pkcs11-tool --module "$module" --token-label "Token $who" --login --pin 1234 \
        --write-object "$who.der" --type cert --id 01 --label "Token $who Holder" &&
      pkcs11-tool --module "$module" --token-label "Token $who" --login --pin 1234 \
        --write-object "$who.p8" --type privkey --id 01 --label "Token $who Holder"
  } >hsm.log 2>&1 || bad "the token $who: $(tail -3 hsm.log)"
done
objects Beta >beta.before
hex=$(printf '%s' "$module" | od -An -tx1 | tr -d ' \n')
printf 'tarvix-preferences 1\nsection :Security\ncab :HxPKI\n  cab :Orvane_P11CredentialProvider\n    cab :Modules\n      string :0 x%s\n    end\n  end\nend\neof\n' \
  "$hex" >"$TARVIX_HOME/Preferences/Security.prefs"
cat >token.script <<'EOF'
dialog "#20142"
    press 'wzNX'
    snapshot
    tick "PKCS#11 device"
    press 'wzNX'
    select 'ppup' "Token Alpha"
    snapshot
    select 'ppup' "Token Beta"
    snapshot
    type 'pswd' "97531"
    press 'wzNX'
    snapshot
    type 'pswd' "1234"
    press 'wzNX'
    snapshot
    press 'wzNX'
dialog "rtkGetSigningParams"
    snapshot
    press "Sign"
EOF
out=$("$tarvix" sign form.pdf -o out.pdf --script token.script --snapshots shots 2>&1); s=$?
[ $s -eq 0 ] || bad "the token: status $s: $out"
[ -e out.pdf ] && signed_with Beta.pem "the token"
grep -lq "PKCS#11 device" shots/*.svg 2>/dev/null || bad "the token: no interface page"
grep -lq "Token Alpha" shots/*.svg 2>/dev/null || bad "the token: the pop-up lacks Token Alpha"
grep -lq "Token Beta Holder" shots/*.svg 2>/dev/null || bad "the token: the finish page does not list the ID"
# The details beside the pop-up follow the token chosen: the serial pkcs11-tool lists for it.
for who in Alpha Beta; do
  want=$(pkcs11-tool --module "$module" -L 2>/dev/null |
    awk -v l="Token $who" '/token label/ { t = $0 } /serial num/ && index(t, l) { print $NF }')
  shown=$(for pic in shots/*.svg; do
    $PY "$src/tests/e2e/sign-dialog.py" svg "$pic" |
      awk -v l="Token $who" '$1 == "ppup" && index($0, l) { p = 1 } $1 == "sern" && p { print $3; exit }'
  done | sort -u)
  [ -n "$want" ] && [ "$shown" = "$want" ] || bad "the token: the serial of Token $who: \"$shown\", not \"$want\""
done
objects Beta >beta.after
cmp -s beta.before beta.after || bad "the token's objects changed: $(diff beta.before beta.after)"
for place in "$TARVIX_HOME" shots; do
  holds_secret "97531" "$place" && bad "$place holds the typed PIN"
done
holds_secret "97531" <(printf %s "$out") && bad "the output holds the typed PIN"
unset SOFTHSM2_CONF
[ $failed -eq 0 ] && echo "ok: the wizard opened a SoftHSM2 token, whose ID signs"

# No typed password anywhere the run left something.
for place in "$TARVIX_HOME" shots; do
  holds_secret "$pass" "$place" && bad "$place holds the typed password"
done
holds_secret "$pass" <(printf %s "$out") && bad "the output holds the typed password"
exit $fail
