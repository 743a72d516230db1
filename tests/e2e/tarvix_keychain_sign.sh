#!/usr/bin/env bash
# An ID added to the profile's keychains with `tarvix keychain add` signs: `tarvix sign`
# without --id picks the profile's only ID and its keychain is unlocked with the password of
# --password-file; pdfsig lists the signature and openssl cms accepts the value under the ID's
# root; so does --script through the signing dialog, which lists the keychain's ID.  A wrong
# password or none leaves the keychain locked and writes nothing.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

rooted_id "Keychain Road"
# The store reads the certificates of a locked keychain when they are not encrypted.
openssl pkcs12 -export -legacy -certpbe NONE -in signer.pem -inkey signer.key -certfile root.pem \
  -name "Alice" -passout pass:alice-pass -out alice.p12 >>openssl.log 2>&1 ||
  { cat openssl.log; exit 1; }
printf 'alice-pass\n' >alice.password
printf 'wrong-pass\n' >wrong.password
chmod 600 alice.password wrong.password
cp "$src/RizOre/core/Tests/testdata/form.pdf" form.pdf

out=$("$tarvix" keychain add alice.p12 2>&1); s=$?
[ $s -eq 0 ] || { echo "FAIL: keychain add: status $s: $out"; exit 1; }

failed=0
out=$("$tarvix" sign form.pdf -o out.pdf --password-file alice.password 2>&1); s=$?
if [ $s -ne 0 ] || [ ! -e out.pdf ]; then
  bad "signing with the keychain ID: status $s: $out"
else
  pdfsig out.pdf 2>&1 | grep -q "Signature #1" || bad "pdfsig lists no signature"
  why=$($PY "$src/tests/e2e/sign-check.py" out.pdf Signature1 "$work" invisible=1) ||
    bad "sign-check: $why"
  openssl cms -verify -binary -inform DER -in sig.der -content ranges.bin -CAfile root.pem \
    -purpose any -out /dev/null >cms.log 2>&1 || bad "openssl cms -verify: $(cat cms.log)"
  openssl cms -cmsout -print -inform DER -in sig.der 2>/dev/null |
    grep -q "CN=Keychain Road Signer" || bad "the value is not the keychain ID's"
fi
[ $failed -eq 0 ] && echo "ok: the keychain ID signs"

# Interactively: the signing dialog lists the keychain's ID, and Sign unlocks the keychain
# with the password typed into its dialog.
failed=0
rm -rf shots
cat >dialog.script <<'S'
dialog "rtkGetSigningParams"
    snapshot
    press "Sign"
dialog "Unlock Keychain"
    type 'kcpw' "alice-pass"
    press default
S
out=$("$tarvix" sign form.pdf -o dialog.pdf --script dialog.script --snapshots shots 2>&1); s=$?
[ $s -eq 0 ] && [ -e dialog.pdf ] || bad "signing through the dialog: status $s: $out"
grep -q "Keychain Road Signer" shots/001-Sign_Document.svg 2>/dev/null ||
  bad "the signing dialog does not list the keychain's ID"
ls shots | grep -q Add_Digital_ID && bad "the add-ID wizard was offered"
if [ -e dialog.pdf ]; then
  why=$($PY "$src/tests/e2e/sign-check.py" dialog.pdf Signature1 "$work" invisible=1) || bad "sign-check: $why"
  openssl cms -cmsout -print -inform DER -in sig.der 2>/dev/null |
    grep -q "CN=Keychain Road Signer" || bad "the dialog's value is not the keychain ID's"
fi
[ $failed -eq 0 ] && echo "ok: the signing dialog lists the keychain ID and signs with it"

# case | password option | file
while IFS='|' read -r name option file; do
  [ -z "$name" ] && continue
  failed=0
  rm -f refused.pdf
  # shellcheck disable=SC2086
  out=$("$tarvix" sign form.pdf -o refused.pdf $option $file 2>&1); s=$?
  [ $s -eq 1 ] || bad "$name: status $s: $out"
  [ -e refused.pdf ] && bad "$name: refused.pdf was written"
  [ $failed -eq 0 ] && echo "ok: $name"
done <<EOF2
a wrong password|--password-file|wrong.password
no password||
EOF2

holds_secret alice-pass "$TARVIX_HOME" && bad "the profile holds the keychain's password"
exit $fail
