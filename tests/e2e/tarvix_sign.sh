#!/usr/bin/env bash
# tarvix sign with a digital ID from `openssl pkcs12 -export -legacy` (key and chain made by
# openssl here): a table of invisible and visible approvals and certifications in the three
# formats and several digests, each judged by qpdf, pdfsig, pikepdf (the byte range covers all
# but /Contents), openssl cms for the detached format and tarvix verify; the input unchanged.
# Then the refusals: a wrong password writes nothing, usage errors, unreadable files, fields
# that cannot be signed.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

# The PKI: a root and a signer it issued, the signer's ID with its chain in a legacy PKCS#12.
rooted_id "Sign Road"
printf 'not-the-password\n' >wrong
# A page without a form (pikepdf) and the signature core's form with two signature fields.
blank_pdf plain.pdf
cp "$src/RizOre/core/Tests/testdata/form.pdf" form.pdf
sha256sum plain.pdf form.pdf >inputs.sum

# A profile without digital IDs: the handler refuses with its reason, nothing written.
out=$("$tarvix" sign plain.pdf -o out.pdf --password-file password 2>&1); s=$?
[ $s -eq 1 ] && has "$out" "the handler did not sign plain.pdf: " && has "$out" "Nothing is selected" ||
  bad "no digital ID: status $s: $out"
[ -e out.pdf ] && bad "no digital ID: out.pdf was written"

# case | input | field signed | tarvix options | checks (sign-check.py)
while IFS='|' read -r name in field opts checks; do
  [ -z "$name" ] && continue
  failed=0
  rm -f out.pdf ranges.bin sig.der
  # shellcheck disable=SC2086
  out=$("$tarvix" sign "$in" -o out.pdf --id signer.p12 --password-file password $opts 2>&1)
  s=$?
  if [ $s -ne 0 ]; then bad "$name: status $s: $out"; continue; fi
  qpdf --check out.pdf >qpdf.log 2>&1 || bad "$name: qpdf --check: $(tail -3 qpdf.log)"
  pdfsig out.pdf 2>&1 | grep -q "Signature #1" || bad "$name: pdfsig lists no signature"
  # shellcheck disable=SC2086
  why=$($PY "$src/tests/e2e/sign-check.py" out.pdf "$field" "$work" $checks) ||
    bad "$name: $why"
  if has "$checks" "pkcs7.detached"; then
    openssl cms -verify -binary -inform DER -in sig.der -content ranges.bin -CAfile root.pem \
      -purpose any -out /dev/null >cms.log 2>&1 || bad "$name: openssl cms -verify: $(cat cms.log)"
  fi
  v=$("$tarvix" verify out.pdf --trust root.pem 2>&1)
  has "$v" "$field: valid. Signed by \"Sign Road Signer\"" || bad "$name: verify: $v"
  sha256sum -c --quiet inputs.sum >/dev/null 2>&1 || bad "$name: an input changed"
  [ $failed -eq 0 ] && echo "ok: $name"
done <<'EOF'
invisible approval, new field|plain.pdf|Signature1||invisible=1 subfilter=orvq.pkcs7.detached
approval, the form's field|form.pdf|Sig2|--field Sig2|subfilter=orvq.pkcs7.detached
next free name beside the form's fields|form.pdf|Signature1||invisible=1
approval with a reason|form.pdf|Signature1|--reason Approved|reason=Approved invisible=1
certified, no changes|plain.pdf|Signature1|--certify 1|certify=1
certified, form filling|form.pdf|Sig1|--field Sig1 --certify 2|certify=2
certified, annotations|plain.pdf|Signature1|--certify 3|certify=3
format 1|plain.pdf|Signature1|--format 1|subfilter=orvq.x509.rsa_sha1
format 2 by name|plain.pdf|Signature1|--format orvq.pkcs7.detached|subfilter=orvq.pkcs7.detached digest=sha256 version=1.6
format 3|plain.pdf|Signature1|--format 3|subfilter=orvq.pkcs7.sha1
detached, SHA-1|plain.pdf|Signature1|--format 2 --digest SHA1|subfilter=orvq.pkcs7.detached digest=sha1 version=none
detached, SHA-384|plain.pdf|Signature1|--format 2 --digest sha384|subfilter=orvq.pkcs7.detached digest=sha384
detached, SHA-512|plain.pdf|Signature1|--format 2 --digest SHA512|subfilter=orvq.pkcs7.detached digest=sha512 version=1.7
visible approval|plain.pdf|Signature1|--rect 1:72,600,272,660|rect=72,600,272,660 subfilter=orvq.pkcs7.detached
visible approval, format 1|plain.pdf|Signature1|--rect 1:72,600,272,660 --format 1|rect=72,600,272,660 subfilter=orvq.x509.rsa_sha1
visible certification, format 3|form.pdf|Signature1|--rect 1:300,100,500,160 --certify 2 --format 3|rect=300,100,500,160 certify=2 subfilter=orvq.pkcs7.sha1
EOF

# The password from the environment.
rm -f out.pdf
out=$(SIGN_PASSWORD=signer-pass "$tarvix" sign plain.pdf -o out.pdf --id signer.p12 \
  --password-env SIGN_PASSWORD 2>&1); s=$?
[ $s -eq 0 ] && [ -f out.pdf ] || bad "password from the environment: status $s: $out"

# A time-stamp from an RFC 3161 responder on 127.0.0.1 (openssl ts -reply behind it), which
# openssl ts -verify accepts over the signature value.
sh "$src/tests/support/tsp/make_tsa.sh" "$work/tsa" >/dev/null 2>&1 || bad "the time-stamp authority"
port=$($PY -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
$PY "$src/tests/support/tsp/tsa_peer.py" "$work/tsa" "$port" >tsa.log 2>&1 &
tsa=$!
trap 'kill $tsa 2>/dev/null; rm -rf "$TARVIX_HOME" "$work"' EXIT
for i in $(seq 50); do $PY -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2>/dev/null && break; sleep 0.1; done
# stamped CASE [FIELD]: out.pdf's FIELD (Signature1) carries one token that openssl ts -verify
# accepts over the signature value; false (and told) when not.
stamped() {
  local why
  why=$($PY "$src/tests/e2e/sign-check.py" out.pdf "${2:-Signature1}" "$work" timestamp=1) ||
    { bad "$1: $why"; return 1; }
  openssl ts -verify -data stamped.bin -in token.der -token_in -CAfile "$work/tsa/tsa-ca.pem" \
    >ts.log 2>&1 || { bad "$1: openssl ts -verify: $(cat ts.log)"; return 1; }
  grep -q "Verification: OK" ts.log || { bad "$1: openssl ts says $(cat ts.log)"; return 1; }
}
rm -f out.pdf token.der
out=$("$tarvix" sign plain.pdf -o out.pdf --id signer.p12 --password-file password --format 2 \
  --tsa "http://127.0.0.1:$port/" 2>&1); s=$?
if [ $s -ne 0 ]; then
  bad "time-stamped: status $s: $out"
else
  stamped "time-stamped"
  # tarvix verify names the token's time once the token verifies (its authority's root
  # trusted), and the verified time-stamp's time stands for the stated signing time
  # ("QvkHandler:SigVerificationTime" 2 by default); without that root it is not valid.
  v=$("$tarvix" verify out.pdf --trust root.pem --trust "$work/tsa/tsa-ca.pem" 2>&1)
  has "$v" ", proven by a time-stamp; judged at the time-stamp's time." ||
    bad "time-stamped: tarvix verify says $v"
  v=$("$tarvix" verify out.pdf --trust root.pem 2>&1)
  has "$v" ", not proven: time-stamp not valid (its authority chains to no trusted anchor); judged at the signing time it claims." ||
    bad "time-stamped, its authority not trusted: tarvix verify says $v"
fi

# Which server stamps and whether its time-stamp is required: the signer's certificate may
# name a responder (without --tsa it stamps), --tsa names one for the signing and a field's
# seed value may name one; the seed value wins over --tsa and --tsa over the certificate.  The
# certificate's time-stamp extension is its location structure (version 1, a URI general name,
# requiresAuth false), or the bare URI general name that earlier certificates carry.  A
# critical extension, a seed value with /Ff 1 and --tsa each make the time-stamp required: a
# responder that does not answer then refuses the signing and nothing is written; otherwise
# the signature goes without a token and the failed server is told.  Each signer is new and in
# a profile of its own (it is no last-used ID of the runs below).
location_of() {
  local v
  v=$(printf '020101%02x%02x%s010100' 0x86 ${#1} "$(printf %s "$1" | od -An -tx1 | tr -d ' \n')")
  printf '30%02x%s' $((${#v} / 2)) "$v"
}
url="http://127.0.0.1:$port/"
dead="http://127.0.0.1:$($PY -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')/"
# seed-SERVER-FF.pdf: form.pdf whose field Sig1 has a seed value naming url or dead with /Ff FF.
$PY - "$url" "$dead" <<'SEEDEOF' || bad "the seed values"
import pikepdf, sys
for server, address in (("url", sys.argv[1]), ("dead", sys.argv[2])):
    for ff in (0, 1):
        with pikepdf.open("form.pdf") as p:
            for f in p.Root.AcroForm.Fields:
                if str(f.T) == "Sig1":
                    f.SV = p.make_indirect(pikepdf.Dictionary(
                        Type=pikepdf.Name.SV,
                        TimeStamp=pikepdf.Dictionary(Type=pikepdf.Name.SVTimeStamp,
                                                     URL=pikepdf.String(address), Ff=ff)))
            p.save(f"seed-{server}-{ff}.pdf")
SEEDEOF
refused="The signature could not be created.: [ Signing failed.; Error code: 805307392 ] -> [ The time-stamp property could not be created.; Error code: 553648170 ] -> [ There is no network connection."
told="time-stamp server $dead (HTTP): cannot connect"
n=0
# case | extension value (-: none) | --tsa (-: none) | seed value (-: none) | status | tokens
while IFS='|' read -r form value tsa_ seed want tokens; do
  [ -z "$form" ] && continue
  n=$((n + 1))
  ext=()
  [ "$value" != - ] && ext=(-addext "1.2.840.113583.1.1.9.1=$value")
  {
    openssl req -x509 -newkey rsa:2048 -nodes -keyout named.key -out named.pem -days 30 \
      -subj "/CN=Named Stamp Signer $n" -addext "keyUsage=critical,digitalSignature" "${ext[@]}" &&
      openssl pkcs12 -export -legacy -in named.pem -inkey named.key -name "Named Stamp Signer" \
        -passout pass:signer-pass -out named.p12
  } >named.log 2>&1 || bad "the certificate naming its responder, $form: $(cat named.log)"
  in=plain.pdf field=Signature1 opts=()
  [ "$seed" != - ] && in=seed-$seed.pdf field=Sig1 opts=(--field Sig1)
  [ "$tsa_" != - ] && opts+=(--tsa "$tsa_")
  rm -f out.pdf token.der stamped.bin
  mkdir -p "$work/named-home-$n"
  out=$(TARVIX_HOME="$work/named-home-$n" "$tarvix" sign "$in" -o out.pdf --id named.p12 \
    --password-file password --format 2 "${opts[@]}" 2>&1); s=$?
  [ $s -eq "$want" ] || { bad "$form: status $s: $out"; continue; }
  if [ "$want" -ne 0 ]; then
    has "$out" "the handler did not sign $in: $refused" || bad "$form: $out"
    [ -e out.pdf ] && bad "$form: out.pdf was written"
  elif ! has "$out" "signed $field of $in into out.pdf"; then
    bad "$form: $out"
  elif [ "$tokens" -eq 1 ]; then
    stamped "$form" "$field"
  else
    has "$out" "$told" || bad "$form: the silent server is not told: $out"
    why=$($PY "$src/tests/e2e/sign-check.py" out.pdf "$field" "$work" timestamp=0) ||
      bad "$form: $why"
  fi
done <<EOF
location structure|DER:$(location_of "$url")|-|-|0|1
bare general name|ASN1:IMPLICIT:6,IA5STRING:$url|-|-|0|1
critical, the responder answers|critical,DER:$(location_of "$url")|-|-|0|1
silent responder|DER:$(location_of "$dead")|-|-|0|0
critical, silent responder|critical,DER:$(location_of "$dead")|-|-|1|0
no extension, --tsa silent|-|$dead|-|1|0
silent responder, --tsa answers|DER:$(location_of "$dead")|$url|-|0|1
the responder answers, --tsa silent|DER:$(location_of "$url")|$dead|-|1|0
silent responder, --tsa silent|DER:$(location_of "$dead")|$dead|-|1|0
critical, silent responder, --tsa answers|critical,DER:$(location_of "$dead")|$url|-|0|1
critical, the responder answers, --tsa silent|critical,DER:$(location_of "$url")|$dead|-|1|0
seed value, optional, silent|-|-|dead-0|0|0
seed value, required, silent|-|-|dead-1|1|0
seed value, required, answers|-|-|url-1|0|1
seed value, optional, silent, --tsa answers|-|$url|dead-0|1|0
seed value, optional, answers, --tsa silent|-|$dead|url-0|0|1
seed value, optional, silent, over a critical extension|critical,DER:$(location_of "$url")|-|dead-0|0|0
EOF
kill $tsa 2>/dev/null

# A second run without --id signs with the ID the first runs used.
rm -f out.pdf
out=$("$tarvix" sign plain.pdf -o out.pdf --password-file password 2>&1); s=$?
[ $s -eq 0 ] || bad "the last-used ID: status $s: $out"
v=$("$tarvix" verify out.pdf --trust root.pem 2>&1)
has "$v" "Signature1: valid. Signed by \"Sign Road Signer\"" || bad "the last-used ID: verify: $v"

# A signed document signed again: a second field beside the first, both valid; the signed
# field itself is refused.
rm -f out2.pdf
cp out.pdf signed.pdf
out=$("$tarvix" sign signed.pdf -o out2.pdf --password-file password 2>&1); s=$?
[ $s -eq 0 ] && has "$out" "signed Signature2 of signed.pdf" || bad "signed again: status $s: $out"
qpdf --check out2.pdf >qpdf.log 2>&1 || bad "signed again: qpdf --check: $(tail -3 qpdf.log)"
pdfsig out2.pdf 2>&1 | grep -q "Signature #2" || bad "signed again: pdfsig lists one signature"
v=$("$tarvix" verify out2.pdf --trust root.pem 2>&1); s=$?
[ $s -eq 0 ] && has "$v" "Signature1: valid." && has "$v" "Signature2: valid." ||
  bad "signed again: verify: status $s: $v"
cmp -s out.pdf signed.pdf || bad "signed again: the input changed"
rm -f out2.pdf
out=$("$tarvix" sign signed.pdf -o out2.pdf --field Signature1 --password-file password 2>&1); s=$?
[ $s -eq 1 ] && has "$out" "the field Signature1 of signed.pdf is signed already" ||
  bad "a signed field: status $s: $out"
[ -e out2.pdf ] && bad "a signed field: out2.pdf was written"

# A wrong password: refused, nothing written.
rm -f out.pdf
out=$("$tarvix" sign plain.pdf -o out.pdf --id signer.p12 --password-file wrong 2>&1); s=$?
[ $s -eq 1 ] && has "$out" "cannot sign with the digital ID signer.p12" ||
  bad "wrong password: status $s: $out"
[ -e out.pdf ] && bad "wrong password: out.pdf was written"
ls "$work" | grep -q '^\.\?out\.pdf\.' && bad "wrong password: a temporary file stayed"

# A save whose temporary file cannot be made (the folder admits no new file).
out=$("$tarvix" sign plain.pdf -o /proc/out.pdf --password-file password 2>&1); s=$?
[ $s -eq 3 ] && has "$out" "cannot write /proc/out.pdf" || bad "unwritable save: status $s: $out"

# Fields that cannot be signed, pages that are not there: nothing written.
while IFS='|' read -r name status opts text; do
  [ -z "$name" ] && continue
  rm -f out.pdf
  # shellcheck disable=SC2086
  out=$("$tarvix" sign form.pdf -o out.pdf --id signer.p12 --password-file password $opts 2>&1)
  s=$?
  [ $s -eq "$status" ] && has "$out" "$text" || bad "$name: status $s: $out"
  [ -e out.pdf ] && bad "$name: out.pdf was written"
done <<'EOF'
a text field|1|--field Name|the field Name of form.pdf is not a signature field
no such field|1|--field Nope|form.pdf has no field Nope
no such page|2|--rect 2:0,0,10,10|form.pdf has no page 2
EOF

# Usage errors and files that cannot be read or written.
while IFS='|' read -r name status args text; do
  [ -z "$name" ] && continue
  # shellcheck disable=SC2086
  out=$("$tarvix" sign $args 2>&1); s=$?
  [ $s -eq "$status" ] && has "$out" "$text" || bad "$name: status $s: $out"
done <<'EOF'
no output|2|plain.pdf|IN.pdf and -o OUT.pdf are needed
no input|2|-o out.pdf|IN.pdf and -o OUT.pdf are needed
unknown option|2|plain.pdf -o out.pdf --nope x|unknown option "--nope" of sign
a value missing|2|plain.pdf -o out.pdf --reason|the value of --reason is missing
two passwords|2|plain.pdf -o out.pdf --password-file password --password-env HOME|exclude each other
field and rect|2|plain.pdf -o out.pdf --field A --rect 1:0,0,1,1|exclude each other
bad rect|2|plain.pdf -o out.pdf --rect 0:0,0,1,1|bad --rect value
empty rect|2|plain.pdf -o out.pdf --rect 1:5,5,5,9|bad --rect value
bad certify|2|plain.pdf -o out.pdf --certify 4|bad --certify value
bad format|2|plain.pdf -o out.pdf --format 4|bad --format value
bad digest|2|plain.pdf -o out.pdf --digest MD4|bad --digest value
unset variable|2|plain.pdf -o out.pdf --password-env TARVIX_SIGN_UNSET|TARVIX_SIGN_UNSET is not set
out is in|2|plain.pdf -o ./plain.pdf|must not be IN.pdf
unreadable input|3|missing.pdf -o out.pdf|cannot read missing.pdf: No such file
unreadable ID|3|plain.pdf -o out.pdf --id missing.p12|cannot read the digital ID file missing.p12
unreadable password|3|plain.pdf -o out.pdf --password-file missing|cannot read the password file missing
unwritable output|3|plain.pdf -o nofolder/out.pdf|cannot write nofolder/out.pdf: No such file
unreadable script|2|plain.pdf -o out.pdf --script missing.script|cannot read the script missing.script
EOF
"$tarvix" sign --help | grep -q "usage: tarvix sign" || bad "--help"
"$tarvix" --help | grep -q "tarvix sign" || bad "tarvix --help does not list sign"
sha256sum -c --quiet inputs.sum >/dev/null 2>&1 || bad "an input changed"
[ $fail -eq 0 ] && echo "ok: refusals"
exit $fail
