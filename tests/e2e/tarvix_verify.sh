#!/usr/bin/env bash
# tarvix verify over signatures made without the system (openssl over the byte range of the
# signature core's form, certificates from python3-cryptography): a line and an exit status per
# case of the table, and signers revoked or good as `openssl ocsp` on 127.0.0.1 answers online
# for the revocation tests' PKI; the run's trusted certificates leave the profile with the run; unsigned,
# unreadable and wrongly named inputs.
set -u
tarvix=$1 src=$2
PY=/usr/bin/python3
export TARVIX_HOME=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$TARVIX_HOME" "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
revocation=$src/tests/support/revocation
port=$($PY -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
sh "$revocation/make_pki.sh" "$work/pki" 1 "$port" 2 >/dev/null 2>&1 || { echo "FAIL: the PKI"; exit 1; }
$PY "$src/tests/e2e/openssl-signed.py" "$src" "$work" "$work/pki" ||
  { echo "FAIL: the signed files"; exit 1; }
# The OCSP responder of the PKI behind the HTTP peer, at the address the leaves name.
mkdir "$work/responder"
for f in ca.pem ocsp-index.txt responder.pem responder.key; do cp "$work/pki/$f" "$work/responder/"; done
echo responder >"$work/responder/ocsp-signer"
: >"$work/responder/ocsp-args"
(cd "$work/responder" && exec $PY "$revocation/http_peer.py" "$port" >peer.log 2>&1) &
peer=$!
trap 'kill $peer 2>/dev/null; rm -rf "$TARVIX_HOME" "$work"' EXIT
for i in $(seq 50); do $PY -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2>/dev/null && break; sleep 0.1; done
sed 's/(a note)/(b note)/' "$work/valid.pdf" >"$work/changed.pdf"
cmp -s "$work/valid.pdf" "$work/changed.pdf" && bad "the byte was not changed"
for f in valid expired; do
  qpdf --check "$work/$f.pdf" >/dev/null || bad "$f: qpdf --check"
done
# case | file | trusted root | status | line
while IFS='|' read -r name file root status line; do
  [ -z "$name" ] && continue
  args=()
  [ -n "$root" ] && args=(--trust "$work/$root")
  out=$("$tarvix" verify "$work/$file" "${args[@]}" 2>&1)
  s=$?
  [ $s -eq "$status" ] || bad "$name: status $s, not $status: $out"
  # The signing time the dictionary states.
  when=$(grep -ao '/M (D:[0-9]*Z)' "$work/$file" | head -1 | sed 's|/M (\(.*\))|\1|')
  [ "$out" = "Sig1: $line, time $when" ] || bad "$name: line \"$out\""
  [ $fail -eq 0 ] && echo "ok: $name"
done <<EOF2
valid|valid.pdf|root.pem|0|valid (validity 4), signer "Road Signer"
one byte changed|changed.pdf|root.pem|1|invalid (validity 2), signer "Road Signer"
untrusted root|valid.pdf|other-root.pem|1|signer not verified (validity 3), signer "Road Signer"
no root trusted|valid.pdf||1|signer not verified (validity 3), signer "Road Signer"
expired signer|expired.pdf|root.pem|1|signer not verified (validity 3), signer "Road Expired"
good as the responder says|good.pdf|pki/ca.pem|0|valid (validity 4), signer "Good Leaf"
revoked as the responder says|revoked.pdf|pki/ca.pem|1|invalid (validity 2), signer "Revoked Leaf"
EOF2
# The trust was for the run only.
grep -q "QvkHandler" "$TARVIX_HOME/Preferences/Security.prefs" || bad "the handler's preferences were not saved"
grep -q "RunTrustedCertificates" "$TARVIX_HOME/Preferences/Security.prefs" &&
  bad "the run's trusted certificates stayed in the profile"
# Unsigned, unreadable, usage.
out=$("$tarvix" verify "$src/RizOre/core/Tests/testdata/form.pdf" 2>&1); s=$?
[ $s -eq 1 ] && [ "${out#*has no signature}" != "$out" ] || bad "unsigned: status $s: $out"
out=$("$tarvix" verify "$work/missing.pdf" 2>&1); s=$?
[ $s -eq 3 ] && [ "${out#*cannot read $work/missing.pdf: No such file}" != "$out" ] ||
  bad "missing file: status $s: $out"
out=$("$tarvix" verify "$work/valid.pdf" --trust "$work/valid.pdf" 2>&1); s=$?
[ $s -eq 3 ] && [ "${out#*cannot read the certificate $work/valid.pdf}" != "$out" ] ||
  bad "a trust file that is no certificate: status $s: $out"
"$tarvix" verify >/dev/null 2>&1; s=$?
[ $s -eq 2 ] || bad "no file: status $s"
"$tarvix" verify "$work/valid.pdf" --nope x >/dev/null 2>&1; s=$?
[ $s -eq 2 ] || bad "unknown option: status $s"
"$tarvix" verify --help | grep -q "usage: tarvix verify" || bad "--help"
[ $fail -eq 0 ] && echo "ok: refusals"
exit $fail
