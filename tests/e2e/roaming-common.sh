# Sourced by the roaming sign scripts after sign-common.sh and `nsmap=$3`: the peer's keys in
# $keys (make_keys.sh), alice's password in PW (exported), the signing-server peer started
# (start_peer, stop_peer; stopped and the folders removed on exit) at $url, and readers of its
# request log.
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
}
stop_peer() { [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null && wait "$peer_pid" 2>/dev/null; peer_pid=; }
home0=$TARVIX_HOME
trap 'stop_peer; rm -rf "$home0" "$TARVIX_HOME" "$work"' EXIT
start_peer
url="http://127.0.0.1:$(cat "$keys/port")/"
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
