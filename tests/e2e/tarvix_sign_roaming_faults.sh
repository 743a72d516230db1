#!/usr/bin/env bash
# tarvix sign --id rc:URL against the roaming test peer answering with server faults on
# demand (the prediction served, the signing refused): "Tqrv:UnsupportedDigestAlgorithm" on a
# SHA-256 signing gets one SHA-1 request over the same ranges (openssl cms -verify judges the
# result), a second such fault reaches the user, a SHA-1 signing is not repeated;
# "Tqrv:CredentialNotFound" asks for the server's list again and names the missing digital ID;
# "Tqrv:FreshAuthenticationRequired" forgets the stored login, so the next signing needs the
# password; "Tqrv:NotEnrolled", a SOAP 1.1 fault, an HTTP 500 without a body and a cut body
# each exit 1 naming the roaming server's failure and its cause, and write nothing; so does a
# valid signature over other bytes (a replayed answer).
set -u
tarvix=$1 src=$2 nsmap=$3
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/roaming-common.sh"
start_peer
blank_pdf in.pdf
sha1_uri=http://www.w3.org/2000/09/xmldsig#sha1
sha256_uri=http://www.w3.org/2001/04/xmlenc#sha256
log=$keys/requests.jsonl

out=$("$tarvix" sign in.pdf -o first.pdf --id "rc:$url" --user alice --password-env PW 2>&1) ||
  { echo "FAIL: the first signing: $out"; exit 1; }
# The signing after the prediction gets the faults $1 (a JSON list).
fault_signing() { demand "{\"faults\": {\"SignRequest\": [null, $1]}}"; }
tqrv() { printf '{"kind": "tqrv", "code": %s}' "$1"; }
# The requests logged since line $1 of the log: "element", and for a signing (not a size
# prediction) its digest method and digest.
since() {
  tail -n +"$(($1 + 1))" "$log" | $PY -c '
import json, sys
for line in sys.stdin:
    e = json.loads(line)
    if e["element"] != "SignRequest":
        print(e["element"])
    elif not e["predict"]:
        print("sign %s %s" % (e["digest_method"], e["digest"]))'
}
signings() { since "$1" | grep '^sign ' | cut -d' ' -f2-; }
# Signs with the stored login and judges a refusal: exit 1, the texts $2..., nothing written.
refused() {
  local what=$1 text
  shift
  rm -f o.pdf
  out=$("$tarvix" sign in.pdf -o o.pdf --id "rc:$url" "${sign_args[@]}" 2>&1); s=$?
  [ $s -eq 1 ] || bad "$what: status $s: $out"
  for text in "$@"; do has "$out" "$text" || bad "$what: no \"$text\": $out"; done
  [ -e o.pdf ] && bad "$what: o.pdf was written"
}
sign_args=()

# 19 once: the same ranges again over SHA-1, and the signature holds.
failed=0
fault_signing "$(tqrv 19)"
mark=$(wc -l <"$log")
out=$("$tarvix" sign in.pdf -o sha1.pdf --id "rc:$url" 2>&1); s=$?
[ $s -eq 0 ] || bad "19 once: status $s: $out"
why=$($PY "$src/tests/e2e/sign-check.py" sha1.pdf Signature1 "$work" digest=sha1) || bad "19 once: $why"
openssl cms -verify -binary -inform DER -in sig.der -content ranges.bin -CAfile "$keys/ca.pem" -purpose any \
  -out /dev/null >cms.log 2>&1 || bad "19 once: openssl cms -verify: $(cat cms.log)"
want="$sha256_uri $(openssl dgst -sha256 -binary ranges.bin | od -An -tx1 | tr -d ' \n')
$sha1_uri $(openssl dgst -sha1 -binary ranges.bin | od -An -tx1 | tr -d ' \n')"
[ "$(signings "$mark")" = "$want" ] || bad "19 once: the signings sent: $(signings "$mark"), not $want"
[ $failed -eq 0 ] && echo "ok: an unsupported digest gets one SHA-1 request over the same ranges"

# 19 twice: the second reaches the user.
failed=0
fault_signing "$(tqrv 19), $(tqrv 19)"
mark=$(wc -l <"$log")
refused "19 twice" "The roaming ID server could not sign" "UnsupportedDigestAlgorithm"
[ "$(signings "$mark" | cut -d' ' -f1 | tr '\n' ' ')" = "$sha256_uri $sha1_uri " ] ||
  bad "19 twice: the signings sent: $(signings "$mark")"
[ $failed -eq 0 ] && echo "ok: a second unsupported digest reaches the user"

# A SHA-1 signing is not repeated.
failed=0
fault_signing "$(tqrv 19)"
mark=$(wc -l <"$log")
sign_args=(--digest SHA1)
refused "19 over SHA-1" "UnsupportedDigestAlgorithm"
sign_args=()
[ "$(signings "$mark" | cut -d' ' -f1)" = "$sha1_uri" ] || bad "19 over SHA-1: the signings sent: $(signings "$mark")"
[ $failed -eq 0 ] && echo "ok: a SHA-1 signing is not repeated"

# 16: the server's list asked for again, the missing digital ID named.
failed=0
fault_signing "$(tqrv 16)"
mark=$(wc -l <"$log")
refused "16" "The digital ID was not found on the server"
since "$mark" | grep -A1 '^sign ' | tail -1 | grep -qx UserCertRequest ||
  bad "16: no UserCertRequest after the signing: $(since "$mark" | tr '\n' ' ')"
has "$out" "UnsupportedDigest" && bad "16: $out"
[ $failed -eq 0 ] && echo "ok: a credential not found refreshes the list and names the missing ID"

# 15, a SOAP 1.1 fault, an HTTP 500 without a body, a cut body: the cause under the failure.
failed=0
while IFS='|' read -r what reply cause; do
  fault_signing "$reply"
  refused "$what" "The roaming ID server could not sign" "$cause"
done <<EOF
15|$(tqrv 15)|NotEnrolled
a SOAP 1.1 fault|{"kind": "fault11", "faultstring": "old"}|The server reported an internal error.
an HTTP 500 without a body|{"kind": "status", "status": 500}|The transfer failed.
a cut body|{"kind": "cut"}|] -> [ Unknown ]
EOF
[ $failed -eq 0 ] && echo "ok: other faults reach the user with their cause"

# A valid signature of the account's key over other bytes (a replayed answer), CMS and PKCS#1:
# the mismatch named, nothing written.
failed=0
demand '{"replay": true}'
for format in 2 1; do
  sign_args=(--format "$format")
  refused "a replayed signature, format $format" "The response does not match the request."
done
sign_args=()
demand ""
[ $failed -eq 0 ] && echo "ok: a signature over other bytes is refused"

# 9: the login forgotten in the profile too; the next signing needs the password.
failed=0
fault_signing "$(tqrv 9)"
refused "9" "FreshAuthenticationRequired"
demand ""
refused "after 9" "no valid login"
mark=$(wc -l <"$log")
out=$("$tarvix" sign in.pdf -o again.pdf --id "rc:$url" --user alice --password-env PW 2>&1); s=$?
[ $s -eq 0 ] || bad "after 9, logged in: status $s: $out"
since "$mark" | grep -qx SASLRequest || bad "after 9: no SASLRequest"
[ $failed -eq 0 ] && echo "ok: a fresh authentication required forgets the login"

exit $fail
