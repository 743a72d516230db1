#!/usr/bin/env bash
# tarvix sign --id rc:URL on a signing server that takes ArcotID logins only (the roaming test
# peer with "auth" ["Tqrv-ArcotID"]): no dialog, the card of the user id --user in the wallet
# folder opened with the password from the environment signs the server's challenge, the peer
# checks that signature and the card's certificate and the server signs; openssl cms judges the document with the peer's
# CA. A PIN the card refuses and a card the server refuses exit 1 with the reason and write
# nothing.
set -u
tarvix=$1 src=$2 nsmap=$3
. "$src/tests/e2e/sign-common.sh"
. "$src/tests/e2e/roaming-common.sh"
# The wallets are in the user's ArcotID folder; the card's domain is that of the server's host.
export HOME=$work/home
ids=$HOME/.arcot/ids
mkdir -p "$ids" other
$PY "$src/tests/support/arcot/make_login_wallet.py" "$ids/0-ann.aid" ann 127.0.0.1 1234 ann.pem >wallet.log 2>&1 &&
  $PY "$src/tests/support/arcot/make_login_wallet.py" other/ann.aid ann 127.0.0.1 1234 other/ann.pem >>wallet.log 2>&1 ||
  { cat wallet.log; echo "FAIL: the wallets"; exit 1; }
demand "{\"auth\": [\"Tqrv-ArcotID\"], \"arcot_cert\": \"$work/ann.pem\"}"
start_peer
blank_pdf in.pdf

# The ArcotID login signs.
failed=0
out=$(PIN=1234 "$tarvix" sign in.pdf -o out.pdf --id "rc:$url" --user ann --password-env PIN 2>&1); s=$?
[ $s -eq 0 ] || bad "ArcotID login: status $s: $out"
judge_server_signed out.pdf "ArcotID login"
grep -q '"verified": true' "$keys/arcot.jsonl" 2>/dev/null || bad "ArcotID login: the peer checked no good answer"
requests SASLRequest | grep -q '"mechanisms": "Tqrv-ArcotID"' || bad "ArcotID login: no ArcotID SASLRequest"
[ $failed -eq 0 ] && echo "ok: an ArcotID-only server logs in without dialogs and signs"

# Refusals: nothing written, the reason said.
while IFS='|' read -r name pin move reason; do
  [ -z "$name" ] && continue
  failed=0
  rm -rf "$TARVIX_HOME" && mkdir -p "$TARVIX_HOME"
  [ "$move" = yes ] && cp other/ann.aid "$ids/0-ann.aid"
  out=$(PIN=$pin "$tarvix" sign in.pdf -o refused.pdf --id "rc:$url" --user ann --password-env PIN 2>&1); s=$?
  [ $s -eq 1 ] || bad "$name: status $s: $out"
  [ -e refused.pdf ] && bad "$name: refused.pdf was written"
  has "$out" "$reason" || bad "$name: not the reason '$reason': $out"
  [ $failed -eq 0 ] && echo "ok: $name"
done <<CASES
a PIN the card refuses|1235|no|The ArcotID password is not correct.
a card the server does not know|1234|yes|The ArcotID did not sign the challenge
CASES
exit $fail
