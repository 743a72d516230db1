#!/usr/bin/env bash
# What the signature panel asks of a field's last validation, through tarvix open
# (signature-details, signer-chain) after validating it: nothing before a validation; a
# signer revoked through `openssl ocsp` (online) whose revocation answer names the OCSP check,
# the revoked status, the response's dates and its responder; a time-stamped signature whose
# time and status come from the token (its time as `openssl ts -reply -text` reads it); and
# the authority's chain handed to the script value as Certificate objects (the DER openssl
# made for the authority and its CA, in that order); and the signer's chain shown in the
# certificate viewer.  Peers on 127.0.0.1, free ports, stopped by process id.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/ocsp-common.sh"
strings=$src/bundle/Resources/strings.txt
form=$src/RizOre/core/Tests/testdata/form.pdf
text() { awk -F'\t' -v n="$1" '$2 == n { print $3 }' "$strings" | sed 's/\\s/ /g'; }
line() { printf '%s\n' "$out" | grep "^Sig1: $1" | head -1; }
# Opens the file in a fresh profile and runs the steps (script lines) with the arguments after.
run() {
  local file=$1 steps=$2; shift 2
  export TARVIX_HOME=$(mktemp -d -p "$work")
  printf '%b' "$steps" >run.script
  out=$("$tarvix" open "$file" --script run.script "$@" 2>run.err) || bad "$file: tarvix open: $(cat run.err)"
}
validated='validate "Sig1"\ndialog "rtkValidateAlert" always\n  press '"'"'Okay'"'"'\nsignature-details "Sig1"\n'
na=$(text IDS_NOT_AVAILABLE)

# Revoked through the responder.
start_ocsp_pki 2
leaf_id revoked
"$tarvix" sign "$form" -o revoked.pdf --id revoked.p12 --password-file password --field Sig1 \
  >sign.log 2>&1 || { cat sign.log; bad "signing with the revoked ID"; }

# Before any validation the field has no state: nothing is answered or written.
failed=0
run revoked.pdf 'signature-details "Sig1"\n' --trust pki/ca.pem
[ "$(line 'time stamp')" = 'Sig1: time stamp 0; time ""; status ""' ] || bad "unvalidated: $(line 'time stamp')"
has "$(line revocation)" "revocation 0; checker -1; status 0" || bad "unvalidated: $(line revocation)"
[ "$(line trusted)" = "Sig1: trusted only through longer chains 0" ] || bad "unvalidated: $(line trusted)"
[ $failed -eq 0 ] && echo "ok: nothing before a validation"

failed=0
run revoked.pdf "$validated" --trust pki/ca.pem --online
[ -s responder/requests.log ] || bad "the responder was not asked"
responder=$(openssl x509 -in pki/responder.pem -noout -subject -nameopt multiline | sed -n 's/^ *commonName *= *//p')
rev=$(line revocation)
has "$rev" "revocation 1; checker 0; status 1; from the document 0; problems 0" || bad "revoked: $rev"
has "$rev" "signer \"$responder\"" || bad "revoked: the responder $responder: $rev"
# The response's dates, year/month/day first.
printf '%s\n' "$rev" | grep -Eq 'valid from "[0-9]{4}/[0-9]{2}/[0-9]{2}' || bad "revoked: the date from: $rev"
[ "$(line 'time stamp')" = "Sig1: time stamp 0; time \"$na\"; status \"$(text IDS_TABBEDSIGPROP_TIMESTAMP_NOTIMESTAMP)\"" ] ||
  bad "revoked: the time stamp: $(line 'time stamp')"
[ "$(line trusted)" = "Sig1: trusted only through longer chains 0" ] || bad "revoked: $(line trusted)"
[ -z "$(line 'time-stamp certificate')" ] || bad "revoked: certificates without a time stamp: $(line 'time-stamp certificate')"
[ $failed -eq 0 ] && echo "ok: the revocation check of a revoked signer"

# Time-stamped by the RFC 3161 responder.
failed=0
stamped_signature "Detailed" stamped.pdf "$form"
$PY "$src/tests/e2e/sign-check.py" stamped.pdf Sig1 "$work" timestamp=1 >check.log 2>&1 || bad "the token: $(cat check.log)"
# The token's time, to the second, as the viewer's date text of it begins (D:YYYYMMDDHHMMSS).
when=$(OPENSSL_CONF=/dev/null openssl ts -reply -in token.der -token_in -text 2>/dev/null | sed -n 's/^Time stamp: *//p')
stamp=$(date -u -d "${when% GMT}" +%Y%m%d%H%M%S 2>/dev/null)
run stamped.pdf "$validated" --trust root.pem --trust tsa/tsa-ca.pem
ts=$(line 'time stamp')
has "$ts" "time stamp 1; time \"D:$stamp" || bad "stamped: the time $stamp: $ts"
has "$ts" "status \"$(text IDS_TABBEDSIGPROP_TIMESTAMP_VALID)\"" || bad "stamped: the status: $ts"
# The authority's trusted chain as the script gets it: the authority, then its CA.
hex() { openssl x509 -in "$1" -outform DER | od -An -tx1 -v | tr -d ' \n'; }
cn() { openssl x509 -in "$1" -noout -subject -nameopt multiline | sed -n 's/^ *commonName *= *//p'; }
certs=$(printf '%s\n' "$out" | grep '^Sig1: time-stamp certificate ')
[ "$(printf '%s\n' "$certs" | grep -c .)" -eq 2 ] || bad "stamped: the authority's chain: $certs"
n=0
for pem in tsa/tsa.pem tsa/tsa-ca.pem; do
  got=$(printf '%s\n' "$certs" | grep "^Sig1: time-stamp certificate $n ")
  has "$got" "\"$(cn $pem)\"" || bad "stamped: certificate $n is not $(cn $pem): $got"
  [ "$(printf '%s' "${got##* }" | tr 'A-F' 'a-f')" = "$(hex $pem)" ] || bad "stamped: certificate $n's bytes differ from $pem"
  n=$((n + 1))
done
# Offline the signer's revocation stays undetermined.
has "$(line revocation)" "revocation 1; checker " || bad "stamped: $(line revocation)"
has "$(line revocation)" "; status 2; " || bad "stamped: $(line revocation)"
[ $failed -eq 0 ] && echo "ok: the time stamp of a time-stamped signature"

# The signer's chain in the viewer, on the signer.
failed=0
rm -f chain.txt
run stamped.pdf 'validate "Sig1"\ndialog "rtkValidateAlert" always\n  press '"'"'Okay'"'"'\nsigner-chain "Sig1"\ndialog "Certificate Viewer"\n  dump "'"$work"'/chain.txt"\n  press 2\n' \
  --trust root.pem --trust tsa/tsa-ca.pem
has "$out" "Sig1: signer chain asked" || bad "chain: $out"
grep -q "Detailed Signer" chain.txt 2>/dev/null || bad "chain: the viewer's records: $(head -5 chain.txt 2>/dev/null)"
[ $failed -eq 0 ] && echo "ok: the signer's chain in the viewer"
exit $fail
