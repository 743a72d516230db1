#!/usr/bin/env bash
# tarvix verify over damaged signatures (verify-robust.py makes and judges them): a
# two-signature document with one byte of its second revision changed, at every byte of the
# second field's "/FT /Sig" and across the revision; a certification followed by an unreadable
# signature dictionary; files cut inside /Contents; and 400 mutations of a signature dictionary
# and its field.  Each run prints a line per signature, none of them valid where a signed byte
# changed, and neither crashes nor trips the sanitizers.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
robust() { $PY "$src/tests/e2e/verify-robust.py" "$@"; }

# A root and a signer it issued, in a legacy PKCS#12 for tarvix sign.
{
  openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 30 \
    -subj "/CN=Robust Root" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" &&
    openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=Robust Signer" &&
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n' >leaf.ext &&
    openssl x509 -req -in signer.csr -CA root.pem -CAkey root.key -CAcreateserial -days 30 \
      -extfile leaf.ext -out signer.pem &&
    openssl pkcs12 -export -legacy -in signer.pem -inkey signer.key -certfile root.pem \
      -name "Robust Signer" -passout pass:robust -out signer.p12
} >openssl.log 2>&1 || { cat openssl.log; echo "FAIL: the PKI"; exit 1; }
echo robust >password
blank_pdf plain.pdf
sign() { "$tarvix" sign "$1" -o "$2" --id signer.p12 --password-file password "${@:3}" >/dev/null 2>&1 || bad "sign $2"; }
sign plain.pdf one.pdf
sign one.pdf two.pdf
sign plain.pdf certified.pdf --certify 2
sign certified.pdf certified-two.pdf
for f in one two certified-two; do
  qpdf --check "$f.pdf" >/dev/null 2>&1 || bad "$f.pdf: qpdf --check"
  [ "$(pdfsig "$f.pdf" 2>&1 | grep -c '^Signature #')" -eq "$(grep -ac '/ByteRange' "$f.pdf")" ] ||
    bad "$f.pdf: pdfsig lists another number of signatures"
done
# The verdicts in a profile of its own; out, err and s are set.
verify() {
  out=$(TARVIX_HOME=$(mktemp -d -p "$work") "$tarvix" verify "$1" --trust root.pem 2>err)
  s=$?
  err=$(cat err)
}
verify two.pdf
[ $s -eq 0 ] && has "$out" "Signature1: valid." && has "$out" "Signature2: valid." ||
  bad "two signatures: status $s: $out $err"

# (a) One byte of the second revision changed: both signatures reported, exit 1.
mkdir ft && robust ft-flips one.pdf two.pdf ft || bad "the /FT files"
robust run ft "$tarvix" root.pem ft/*.pdf || bad "one byte of the second revision changed"

# (b) A certification followed by an unreadable second signature dictionary: the certification
# reads as it does beside the intact one, the second signature unknown with the reason.
robust malform certified-two.pdf malformed.pdf || bad "malformed.pdf"
verify certified-two.pdf
intact=$(printf '%s\n' "$out" | grep '^Signature1: ')
verify malformed.pdf
[ $s -eq 1 ] && [ "$(printf '%s\n' "$out" | wc -l)" -eq 2 ] &&
  [ "$(printf '%s\n' "$out" | head -1)" = "$intact" ] && has "$intact" "[validity" &&
  has "$out" "Signature2: unknown (the signature dictionary cannot be read: " ||
  bad "a malformed second signature: status $s: $out $err (intact: $intact)"

# (c) Files cut inside /Contents: a structural error of that signature, not an unsigned file.
robust truncate one.pdf cut-one.pdf && robust truncate two.pdf cut-two.pdf || bad "the cut files"
verify cut-one.pdf
[ $s -eq 1 ] && [ "$out" = "object 6 0: unknown (the signature dictionary is cut off: the file ends inside it)" ] ||
  bad "cut inside the only /Contents: status $s: $out $err"
verify cut-two.pdf
# The first signature is followed by bytes that define objects but form no revision, which no
# level allows after it.
[ $s -eq 1 ] && has "$out" "Signature1: invalid." &&
  has "$out" "not allowed (bytes after the signed revision)" &&
  has "$out" "object 8 0: unknown (the signature dictionary is cut off: the file ends inside it)" ||
  bad "cut inside the second /Contents: status $s: $out $err"

# (d) 400 mutations of the signature dictionary and its field, from a fixed seed.
mkdir fuzz && robust mutate one.pdf fuzz 400 37 || bad "the mutated files"
robust run fuzz "$tarvix" root.pem fuzz/*.pdf || bad "the mutated signatures"

[ $fail -eq 0 ] && echo "ok: every signature has its line"
exit $fail
