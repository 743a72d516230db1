#!/usr/bin/env bash
# tarvix sign --id rc:URL --tsa URL against the roaming test peer and an RFC 3161 responder on
# 127.0.0.1: the token is made here over the server's signature and lands in the first
# SignerInfo's unsigned attributes of the server's CMS, which is otherwise the peer's answer
# byte for byte (token_added.py); openssl ts -verify accepts the token and openssl cms -verify
# the signature.  The sign requests (size prediction and signing) carry a Timestamp option
# asking for no time-stamp, and AddRevocationInfo while long-term validation is on (the
# default); a profile with it off sends no AddRevocationInfo, and a signing without --tsa no
# Timestamp option.
set -u
tarvix=$1 src=$2 nsmap=$3
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/roaming-common.sh"
start_peer
blank_pdf in.pdf

sh "$src/tests/support/tsp/make_tsa.sh" "$work/tsa" >/dev/null 2>&1 || { echo "FAIL: the time-stamp authority"; exit 1; }
tsa_port=$($PY -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
$PY "$src/tests/support/tsp/tsa_peer.py" "$work/tsa" "$tsa_port" >tsa.log 2>&1 &
tsa_pid=$!
trap 'kill $tsa_pid 2>/dev/null; stop_peer; rm -rf "$home0" "$TARVIX_HOME" "$work"' EXIT
for _ in $(seq 50); do
  $PY -c "import socket; socket.create_connection(('127.0.0.1', $tsa_port))" 2>/dev/null && break
  sleep 0.1
done
tsa="http://127.0.0.1:$tsa_port/"

timestamp_none='["Timestamp", {"Add": "false", "Type": "urn:ietf:rfc:3161"}]'
revocation='["AddRevocationInfo", {"Type": "urn:orvane:names:tarvix:security:signature:properties:revocationInfo"}]'
# The options of the last size prediction and the last signing, one line each.
sent_options() {
  requests SignRequest | tail -2 | $PY -c '
import json, sys
for line in sys.stdin:
    e = json.loads(line)
    print(("predict " if e["predict"] else "sign ") + json.dumps(e["options"]))'
}
# Judges the options of the last prediction and signing against the JSON list $2 (case $1).
expect_options() {
  local want got
  want=$(printf 'predict %s\nsign %s' "$2" "$2")
  got=$(sent_options)
  [ "$got" = "$want" ] || bad "$1: the sign requests' options: $got, not $want"
}

# Time-stamped, long-term validation on.
failed=0
out=$("$tarvix" sign in.pdf -o ts.pdf --id "rc:$url" --user alice --password-env PW --tsa "$tsa" 2>&1); s=$?
[ $s -eq 0 ] || bad "time-stamped: status $s: $out"
qpdf --check ts.pdf >qpdf.log 2>&1 || bad "time-stamped: qpdf --check: $(tail -3 qpdf.log)"
why=$($PY "$src/tests/e2e/sign-check.py" ts.pdf Signature1 "$work" subfilter=orvq.pkcs7.detached timestamp=1) ||
  bad "time-stamped: $why"
openssl ts -verify -data stamped.bin -in token.der -token_in -CAfile "$work/tsa/tsa-ca.pem" >ts.log 2>&1 &&
  grep -q "Verification: OK" ts.log || bad "time-stamped: openssl ts -verify: $(cat ts.log)"
openssl cms -verify -binary -inform DER -in sig.der -content ranges.bin -CAfile "$keys/ca.pem" \
  -purpose any -out /dev/null >cms.log 2>&1 || bad "time-stamped: openssl cms -verify: $(cat cms.log)"
answer=$(requests SignRequest | tail -1 | $PY -c 'import json, sys; print(json.loads(sys.stdin.read()).get("answer_file", ""))')
if [ -z "$answer" ]; then
  bad "time-stamped: the peer signed nothing"
else
  why=$($PY "$src/tests/support/roaming/token_added.py" sig.der "$keys/$answer") ||
    bad "time-stamped: not the server's CMS with the token: $why"
fi
expect_options "time-stamped" "[$timestamp_none, $revocation]"
v=$("$tarvix" verify ts.pdf --trust "$keys/ca.pem" --trust "$work/tsa/tsa-ca.pem" 2>&1)
has "$v" "Signature1: valid" && has "$v" "proven by a time-stamp" || bad "time-stamped: verify: $v"
[ $failed -eq 0 ] && echo "ok: the server's CMS gains the local time-stamp token"

# Without --tsa, in the same profile: no Timestamp option, the server decides.
failed=0
out=$("$tarvix" sign in.pdf -o plain.pdf --id "rc:$url" 2>&1); s=$?
[ $s -eq 0 ] || bad "without --tsa: status $s: $out"
expect_options "without --tsa" "[$revocation]"
why=$($PY "$src/tests/e2e/sign-check.py" plain.pdf Signature1 "$work" timestamp=1) &&
  bad "without --tsa: the signature carries a time-stamp token"
[ $failed -eq 0 ] && echo "ok: without a time-stamp server no Timestamp option"

# Long-term validation off in a fresh profile: Timestamp without AddRevocationInfo.
failed=0
TARVIX_HOME=$(mktemp -d)
mkdir -p "$TARVIX_HOME/Preferences"
printf '%s\n' "tarvix-preferences 1" "section :Security" "cab :HxPKI" "  cab :Orvane_LTVProvider" \
  "    bool :IsEnabled 0" "  end" "end" "eof" >"$TARVIX_HOME/Preferences/Security.prefs"
[ "$("$tarvix" prefs get Security HxPKI Orvane_LTVProvider/IsEnabled 2>&1)" = false ] ||
  bad "long-term validation off: the profile does not say so"
out=$("$tarvix" sign in.pdf -o noltv.pdf --id "rc:$url" --user alice --password-env PW --tsa "$tsa" 2>&1); s=$?
[ $s -eq 0 ] || bad "long-term validation off: status $s: $out"
expect_options "long-term validation off" "[$timestamp_none]"
why=$($PY "$src/tests/e2e/sign-check.py" noltv.pdf Signature1 "$work" timestamp=1) || bad "long-term validation off: $why"
rm -rf "$TARVIX_HOME"
[ $failed -eq 0 ] && echo "ok: without long-term validation no AddRevocationInfo"

exit $fail
