#!/usr/bin/env bash
# tarvix sign with a legacy ".dov" digital ID written by tests/support/dov/make_dov.py from an
# openssl key pair: the signed file judged by qpdf, pdfsig, pikepdf, openssl cms (against the
# ID's own certificate) and tarvix verify; a later run without --id signs with it again; a
# wrong password, a file of a newer version and a file that is no key file write nothing; the
# ".dov" file is never written.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

{
  openssl req -x509 -newkey rsa:2048 -nodes -keyout signer.key -out signer.pem -days 30 \
    -subj "/CN=Legacy Road Signer" &&
    openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 30 \
      -subj "/CN=Legacy Road Root" &&
    $PY "$src/tests/support/dov/make_dov.py" signer.dov --cert signer.pem --key signer.key \
      --password "legacy-pass" --trusted root.pem &&
    $PY "$src/tests/support/dov/make_dov.py" newer.dov --cert signer.pem --key signer.key \
      --password "legacy-pass" --set keyfile.V=65544
} >setup.log 2>&1 || { cat setup.log; echo "FAIL: the key files"; exit 1; }
printf 'not a key file\n' >garbage.dov
printf 'legacy-pass\n' >password
printf 'not-the-password\n' >wrong
chmod 600 password wrong
blank_pdf plain.pdf
sha256sum plain.pdf signer.dov newer.dov garbage.dov >inputs.sum

# Signed with the legacy ID, judged by the independent tools.
out=$("$tarvix" sign plain.pdf -o out.pdf --id signer.dov --password-file password 2>&1); s=$?
if [ $s -ne 0 ]; then
  bad "signing: status $s: $out"
else
  qpdf --check out.pdf >qpdf.log 2>&1 || bad "qpdf --check: $(tail -3 qpdf.log)"
  pdfsig out.pdf 2>&1 | grep -q "Signature #1" || bad "pdfsig lists no signature"
  why=$($PY "$src/tests/e2e/sign-check.py" out.pdf Signature1 "$work" invisible=1 \
    subfilter=orvq.pkcs7.detached) || bad "sign-check: $why"
  openssl cms -verify -binary -inform DER -in sig.der -content ranges.bin -CAfile signer.pem \
    -purpose any -out /dev/null >cms.log 2>&1 || bad "openssl cms -verify: $(cat cms.log)"
  v=$("$tarvix" verify out.pdf --trust signer.pem 2>&1)
  has "$v" "Signature1: valid. Signed by \"Legacy Road Signer\"" || bad "verify: $v"
  # Trusting only the file's other certificate does not make the signer valid.
  v=$("$tarvix" verify out.pdf --trust root.pem 2>&1)
  has "$v" "Signature1: valid" && bad "verify trusting another root: $v"
fi

# The profile keeps the legacy file: a run without --id signs with it.
rm -f out.pdf
out=$("$tarvix" sign plain.pdf -o out.pdf --password-file password 2>&1); s=$?
[ $s -eq 0 ] || bad "the last-used legacy ID: status $s: $out"
v=$("$tarvix" verify out.pdf --trust signer.pem 2>&1)
has "$v" "Signature1: valid. Signed by \"Legacy Road Signer\"" ||
  bad "the last-used legacy ID: verify: $v"

# Files the password or the reader refuses: nothing written.
while IFS='|' read -r name id pw; do
  [ -z "$name" ] && continue
  rm -f refused.pdf
  out=$("$tarvix" sign plain.pdf -o refused.pdf --id "$id" --password-file "$pw" 2>&1); s=$?
  [ $s -eq 1 ] && has "$out" "cannot sign with the digital ID $id" || bad "$name: status $s: $out"
  [ -e refused.pdf ] && bad "$name: refused.pdf was written"
done <<'CASES'
a wrong password|signer.dov|wrong
a newer version|newer.dov|password
no key file|garbage.dov|password
CASES

sha256sum -c --quiet inputs.sum >/dev/null 2>&1 || bad "an input changed: $(sha256sum -c inputs.sum 2>&1)"
ls -A "$work" | grep -q '^\.\?signer\.dov\.' && bad "a temporary file beside signer.dov"
[ $fail -eq 0 ] && echo "ok: legacy digital IDs"
exit $fail
