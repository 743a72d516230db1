#!/usr/bin/env bash
# tarvix sign-data and verify-data: a file's bytes signed in each kind with a digital ID made
# as the quick start makes one, in a profile whose last-used ID is another; each value judged
# by openssl on its own (kind 4 a detached CMS over the bytes, kind 2 a CMS holding their SHA-1
# digest, kind 1 a bare RSA value over it) and its signer the named ID.  verify-data reads each
# valid with the signer's name, issuer and organisation, "signer not verified" without the
# trust, and invalid once a byte of the data or of the value is flipped, in every kind; with a
# scripted user it shows the signature's properties; a script validates a value through the
# SecurityHandler object it hands over; without --id the last-used ID signs with
# the password given.  Then one table of
# refusals, each with its status and message, leaving nothing at OUT and the inputs as they were.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

{
  openssl req -x509 -newkey rsa:2048 -nodes -days 365 -subj "/CN=Data Signer/O=Example Org" \
    -keyout signer.key -out signer.pem &&
    openssl pkcs12 -export -legacy -in signer.pem -inkey signer.key -passout pass:secret -out signer.p12 &&
    openssl req -x509 -newkey rsa:2048 -nodes -days 365 -subj "/CN=Other Signer" \
      -keyout other.key -out other.pem &&
    openssl pkcs12 -export -legacy -in other.pem -inkey other.key -passout pass:secret -out other.p12 &&
    openssl x509 -in signer.pem -pubkey -noout >signer.pub
} >openssl.log 2>&1 || { cat openssl.log; echo "FAIL: the digital IDs"; exit 1; }
printf secret >password
printf wrong >wrong
chmod 600 password wrong
blank_pdf doc.pdf
head -c 70000 /dev/urandom >data.bin
: >empty.bin
truncate -s 17M big.bin
sha256sum doc.pdf data.bin signer.p12 other.p12 >inputs.sum
# The other ID signs first, so that the profile remembers it as the last used.
"$tarvix" sign doc.pdf -o other.pdf --id other.p12 --password-file password >sign.log 2>&1 ||
  { cat sign.log; echo "FAIL: signing with the other ID"; exit 1; }
mkdir out

# The CN of the signer of a CMS value ($1), which openssl verifies over data.bin first.
cms_signer() {
  local content=()
  [ "$2" = detached ] && content=(-binary -content data.bin)
  openssl cms -verify -inform DER -in "$1" "${content[@]}" -CAfile signer.pem -purpose any \
    -signer cms-signer.pem -out cms-content.bin 2>/dev/null || return 1
  openssl x509 -in cms-signer.pem -noout -subject -nameopt RFC2253 | sed 's/^subject=//'
}
flip() { cp "$1" "$2" && printf '\x5a' | dd of="$2" bs=1 seek="$3" conv=notrunc status=none; }

valid='Signed by "Data Signer", issuer "Data Signer", organisation "Example Org".'
# kind | the words of the kind | verify-data's options for it
while IFS='|' read -r kind words opts; do
  [ -z "$kind" ] && continue
  failed=0
  rm -f out/*
  out=$("$tarvix" sign-data doc.pdf data.bin out/sig.der --id signer.p12 --password-file password --kind "$kind" 2>&1); s=$?
  [ $s -eq 0 ] || bad "kind $kind: sign-data status $s: $out"
  has "$out" "wrote out/sig.der: a kind $kind signature ($words) of data.bin by \"Data Signer\", $(stat -c %s out/sig.der 2>/dev/null) bytes" ||
    bad "kind $kind: the line: $out"
  case $kind in
  4) [ "$(cms_signer out/sig.der detached)" = "O=Example Org,CN=Data Signer" ] || bad "kind 4: openssl cms -verify -content" ;;
  2)
    [ "$(cms_signer out/sig.der inside)" = "O=Example Org,CN=Data Signer" ] || bad "kind 2: openssl cms -verify"
    cmp -s cms-content.bin <(openssl dgst -sha1 -binary data.bin) || bad "kind 2: the content is not the data's SHA-1"
    ;;
  1)
    [ "$(stat -c %s out/sig.der)" -eq 256 ] || bad "kind 1: not a bare RSA value: $(stat -c %s out/sig.der) bytes"
    openssl dgst -sha1 -verify signer.pub -signature out/sig.der data.bin >/dev/null 2>&1 ||
      bad "kind 1: openssl dgst -verify"
    ;;
  esac
  # shellcheck disable=SC2086
  out=$("$tarvix" verify-data doc.pdf data.bin out/sig.der --kind "$kind" $opts --trust signer.pem 2>&1); s=$?
  [ $s -eq 0 ] || bad "kind $kind: verify-data status $s: $out"
  has "$out" "data.bin: valid. $valid" || bad "kind $kind: verify-data: $out"
  flip data.bin flipped.bin 7
  # shellcheck disable=SC2086
  out=$("$tarvix" verify-data doc.pdf flipped.bin out/sig.der --kind "$kind" $opts --trust signer.pem 2>&1); s=$?
  [ $s -eq 1 ] || bad "kind $kind: a flipped data byte: status $s: $out"
  has "$out" "flipped.bin: invalid. $valid" || bad "kind $kind: a flipped data byte: $out"
  has "$out" "is invalid." || bad "kind $kind: a flipped data byte: the handler's text: $out"
  # A flipped byte of the signature's own value (inside the RSA value in every kind).
  flip out/sig.der flipped.der $(($(stat -c %s out/sig.der) - 9))
  # shellcheck disable=SC2086
  out=$("$tarvix" verify-data doc.pdf data.bin flipped.der --kind "$kind" $opts --trust signer.pem 2>&1); s=$?
  [ $s -eq 1 ] && has "$out" "data.bin: invalid." || bad "kind $kind: a flipped value byte: status $s: $out"
  [ $failed -eq 0 ] && echo "ok: kind $kind"
done <<EOF
4|detached CMS|
2|CMS of the SHA-1 digest|
1|PKCS#1|--cert signer.pem
EOF

failed=0
rm -f out/*
"$tarvix" sign-data doc.pdf data.bin out/sig.der --id signer.p12 --password-file password >/dev/null 2>&1 ||
  bad "the default kind did not sign"
[ "$(cms_signer out/sig.der detached)" = "O=Example Org,CN=Data Signer" ] || bad "the default kind is not a detached CMS"
out=$("$tarvix" verify-data doc.pdf data.bin out/sig.der 2>&1); s=$?
[ $s -eq 1 ] && has "$out" "data.bin: signer not verified. $valid" || bad "without the trust: status $s: $out"
flip out/sig.der flipped.der $(($(stat -c %s out/sig.der) - 9))
out=$("$tarvix" verify-data doc.pdf data.bin flipped.der --trust signer.pem 2>&1); s=$?
[ $s -eq 1 ] && has "$out" "data.bin: invalid." || bad "a flipped value byte: status $s: $out"
[ $failed -eq 0 ] && echo "ok: the default kind, the untrusted signer and a flipped value byte"

# With a scripted user the validation is interactive and shows the signature's properties: the
# signer, and for data (no signature dictionary names a producer) the handler that validated
# them, under the layout check.
failed=0
cat >props.script <<EOF
dialog "Signature Properties"
    dump 'e2Nm' "$PWD/props-name"
    dump 's2Vr' "$PWD/props-version"
    dump 's1Su' "$PWD/props-header"
    press "Close"
EOF
out=$(TARVIX_LAYOUT_CHECK=1 "$tarvix" verify-data doc.pdf data.bin out/sig.der --trust signer.pem --script props.script 2>&1); s=$?
[ $s -eq 0 ] && has "$out" "data.bin: valid. $valid" || bad "the properties: status $s: $out"
[ "$(cat props-name 2>/dev/null)" = "Data Signer" ] || bad "the properties: the signer: $(cat props-name 2>/dev/null)"
[ "$(cat props-version 2>/dev/null)" = "Signature handler version: Orvane Tarvix" ] ||
  bad "the properties: the version line: $(cat props-version 2>/dev/null)"
has "$(cat props-header 2>/dev/null)" "Data Signer" || bad "the properties: the header: $(cat props-header 2>/dev/null)"
# Without a scripted user nothing is shown, so nothing is answered.
out=$(TARVIX_LAYOUT_CHECK=1 "$tarvix" verify-data doc.pdf data.bin out/sig.der --trust signer.pem 2>&1 </dev/null); s=$?
[ $s -eq 0 ] && has "$out" "data.bin: valid." || bad "without a script: status $s: $out"
[ $failed -eq 0 ] && echo "ok: an interactive validation shows the signature's properties"

# Without --id the profile's last-used ID (the signer, used just before) signs; its password
# reaches the handler only through the signing options.
failed=0
rm -f out/*
out=$("$tarvix" sign-data doc.pdf data.bin out/sig.der --password-file password 2>&1); s=$?
[ $s -eq 0 ] || bad "the last-used ID: status $s: $out"
has "$out" "of data.bin by \"Data Signer\"" || bad "the last-used ID: the line: $out"
[ "$(cms_signer out/sig.der detached)" = "O=Example Org,CN=Data Signer" ] ||
  bad "the last-used ID: openssl cms -verify -content"
[ $failed -eq 0 ] && echo "ok: the last-used ID signs with the password of the options"

# A script validates a data signature through the SecurityHandler object it hands over: that
# handler validates, and no handler atom travels with it (so no "handlerName"); without an
# object the handler named by its atom validates; an object that names no handler fails the
# validation (answer -2).
failed=0
rm -f out/*
printf 'a few bytes to sign' >small.bin
flip small.bin small-flipped.bin 3
"$tarvix" sign-data doc.pdf small.bin out/small.der --id signer.p12 --password-file password >/dev/null 2>&1 ||
  bad "small.bin did not sign"
hex() { od -An -tx1 -v "$1" | tr -d ' \n'; }
mkdir -p run
handler='security.getHandler("Orvane.Qvkline")'
ui='Qvkline Default Security'
# case | data | handler argument | the line printed
while IFS='|' read -r name data arg expect; do
  [ -z "$name" ] && continue
  printf 'var r = this.validateDataSignature("%s", "%s", %s);\nconsole.println([r.answer, r.status, r.verifyHandlerName, r.verifyHandlerUIName, r.handlerName].join(" / "));\n' \
    "$(hex "$data")" "$(hex out/small.der)" "$arg" >run/data.js
  out=$("$tarvix" js doc.pdf run/data.js --trust signer.pem 2>&1); s=$?
  [ $s -eq 0 ] && [ "$out" = "$expect" ] || bad "$name: status $s: $out"
done <<EOF
the handler object validates|small.bin|$handler|1 / 4 / Orvane.Qvkline / $ui / 
the handler object finds changed data|small-flipped.bin|$handler|1 / 2 / Orvane.Qvkline / $ui / 
without an object the atom names the handler|small.bin|undefined|1 / 4 / Orvane.Qvkline / $ui / Orvane.Qvkline
an object that names no handler|small.bin|{}|-2 / 1 /  /  / 
EOF
[ $failed -eq 0 ] && echo "ok: a script's handler object validates a data signature"

sign="sign-data doc.pdf data.bin out/sig.der"
# case | status | command and arguments | message
while IFS='|' read -r name status command text; do
  [ -z "$name" ] && continue
  failed=0
  rm -f out/*
  # shellcheck disable=SC2086
  out=$("$tarvix" $command 2>&1 </dev/null); s=$?
  [ $s -eq "$status" ] || bad "$name: status $s, not $status: $out"
  has "$out" "$text" || bad "$name: no \"$text\" in: $out"
  [ -z "$(ls -A out)" ] || bad "$name: OUT's folder holds $(ls -A out)"
  sha256sum -c --quiet inputs.sum >/dev/null 2>&1 || bad "$name: an input changed"
  [ $failed -eq 0 ] && echo "ok: $name"
done <<EOF
no such ID|3|$sign --id none.p12 --password-file password|cannot read the digital ID file none.p12: No such file or directory
a wrong password, the other ID at hand|1|$sign --id signer.p12 --password-file wrong|cannot sign with the digital ID signer.p12: The digital ID file could not be opened: the password is not correct.
no password|2|$sign --id signer.p12|--id signer.p12 needs its password: --password-file F or --password-env VAR
missing data|3|sign-data doc.pdf none.bin out/sig.der --id signer.p12 --password-file password|cannot read none.bin: No such file or directory
empty data|1|sign-data doc.pdf empty.bin out/sig.der --id signer.p12 --password-file password|empty.bin is empty: it holds no data to sign
data over the bound|3|sign-data doc.pdf big.bin out/sig.der --id signer.p12 --password-file password|cannot read big.bin: it is 17 MiB; the limit of data to sign is 16 MiB
a kind the layer does not sign|2|$sign --kind 3 --id signer.p12 --password-file password|bad --kind value "3" (1, 2 or 4)
a kind that is no number|2|verify-data doc.pdf data.bin other.pdf --kind x|bad --kind value "x" (1, 2 or 4)
no OUT|2|sign-data doc.pdf data.bin --id signer.p12 --password-file password|DOC.pdf, DATA and OUT are needed
OUT is DATA|2|sign-data doc.pdf data.bin data.bin --id signer.p12 --password-file password|OUT must not be DATA
not a document|1|sign-data data.bin data.bin out/sig.der --id signer.p12 --password-file password|data.bin is not a PDF
kind 1 without the signer's certificate|2|verify-data doc.pdf data.bin other.pdf --kind 1|--kind 1 needs the signer's certificate: --cert CERT.pem
a missing value|3|verify-data doc.pdf data.bin none.der|cannot read none.der: No such file or directory
EOF

exit $fail
