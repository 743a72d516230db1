# Sourced by the roaming scripts after sign-common.sh, with $src and $nsmap set: the test
# peer's signing-server keys in $keys (alice's password in $PW), start_peer and stop_peer
# (its process id in $peer_pid), and on exit the peer stopped and the first profile removed
# with the working folder.  After start_peer, $url is the peer's address; count, requests
# and demand read its request log and set what it serves; judge_server_signed checks a
# document the server signed.
keys=$work/keys
sh "$src/tests/support/roaming/make_keys.sh" "$keys" >keys.log 2>&1 || { cat keys.log; echo "FAIL: keys"; exit 1; }
PW=$(head -1 "$keys/users" | cut -d' ' -f2-)
export PW
peer_pid=
start_peer() {
  rm -f "$keys/port"
  $PY "$src/tests/support/roaming/peer.py" --dir "$keys" --nsmap "$nsmap" >>peer.log 2>&1 &
  peer_pid=$!
  for _ in $(seq 100); do [ -s "$keys/port" ] && break; sleep 0.1; done
  [ -s "$keys/port" ] || { cat peer.log; echo "FAIL: the peer did not start"; exit 1; }
  url="http://127.0.0.1:$(cat "$keys/port")/"
}
stop_peer() { [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null && wait "$peer_pid" 2>/dev/null; peer_pid=; }
home0=$TARVIX_HOME
trap 'stop_peer; rm -rf "$home0" "$TARVIX_HOME" "$work"' EXIT
# How many requests of element $1 the peer logged.
count() { grep -c "\"element\": \"$1\"" "$keys/requests.jsonl" 2>/dev/null || true; }
# The logged requests of element $1, one JSON line each.
requests() { grep "\"element\": \"$1\"" "$keys/requests.jsonl" 2>/dev/null; }
# What the peer serves on demand from now on (JSON; none: its defaults); a new file restarts
# its counts of requests.
demand() {
  if [ -z "$1" ]; then rm -f "$keys/demand.json"; return; fi
  printf '%s' "$1" >"$keys/demand.json.tmp" && mv "$keys/demand.json.tmp" "$keys/demand.json"
}
# Judges $1, signed on the server in field Signature1 as a detached CMS, by qpdf, sign-check.py
# (which leaves its ranges.bin and sig.der here) and openssl cms with the peer's CA; failures
# name $2.
judge_server_signed() {
  qpdf --check "$1" >qpdf.log 2>&1 || bad "$2: qpdf --check: $(tail -3 qpdf.log)"
  why=$($PY "$src/tests/e2e/sign-check.py" "$1" Signature1 "$work" subfilter=orvq.pkcs7.detached) ||
    bad "$2: $why"
  openssl cms -verify -binary -inform DER -in sig.der -content ranges.bin -CAfile "$keys/ca.pem" \
    -purpose any -out /dev/null >cms.log 2>&1 || bad "$2: openssl cms -verify: $(cat cms.log)"
}
