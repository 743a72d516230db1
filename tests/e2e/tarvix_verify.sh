#!/usr/bin/env bash
# tarvix verify over signatures made without the system (openssl over the byte range of the
# signature core's form, certificates from python3-cryptography): a line with the "digest" and
# "idPriv" states and an exit status per case of the table, and signers revoked or good as
# `openssl ocsp` on 127.0.0.1 answers for the revocation tests' PKI, asked only with --online,
# and a signature of the user's own ID (made with tarvix sign) in the profile that lists it;
# the run's trusted certificates never reach the profile; unsigned, unreadable and wrongly
# named inputs.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/secret-common.sh"
PY=/usr/bin/python3
work=$(mktemp -d)
export TARVIX_HOME=$(mktemp -d -p "$work")
trap 'rm -rf "$work"' EXIT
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
trap 'kill $peer 2>/dev/null; rm -rf "$work"' EXIT
for i in $(seq 50); do $PY -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2>/dev/null && break; sleep 0.1; done
sed 's/(a note)/(b note)/' "$work/valid.pdf" >"$work/changed.pdf"
# The user's own ID: the signer's key and certificate in a file from openssl pkcs12, which
# tarvix sign opens in the profile "own"; that profile lists it from then on.
openssl pkcs12 -export -legacy -inkey "$work/signer.key.pem" -in "$work/signer.pem" \
  -certfile "$work/root.pem" -name "Road Signer" -passout pass:own-pass -out "$work/own.p12" ||
  bad "the user's ID file"
echo own-pass >"$work/own-pass"
mkdir "$work/profile-own"
TARVIX_HOME="$work/profile-own" "$tarvix" sign "$src/RizOre/core/Tests/testdata/form.pdf" \
  -o "$work/own.pdf" --id "$work/own.p12" --password-file "$work/own-pass" --field Sig1 \
  >/dev/null 2>&1 || bad "tarvix sign with the user's ID"
cmp -s "$work/valid.pdf" "$work/changed.pdf" && bad "the byte was not changed"
for f in valid expired; do
  qpdf --check "$work/$f.pdf" >/dev/null || bad "$f: qpdf --check"
done
# case | file | trusted root | --online | profile | status | the line's status and signer |
# the time it was judged at | the rest of the line.  Each case runs in a fresh profile of its
# own, so that nothing one run fetched or kept decides another, unless it names one.
while IFS='|' read -r name file root online profile status head judged rest; do
  [ -z "$name" ] && continue
  args=()
  [ -n "$root" ] && args=(--trust "$work/$root")
  [ -n "$online" ] && args+=(--online)
  if [ -n "$profile" ]; then
    export TARVIX_HOME="$work/profile-$profile"
  else
    export TARVIX_HOME=$(mktemp -d -p "$work")
  fi
  asked=$(cat "$work/responder/requests.log" 2>/dev/null | wc -l)
  # Standard output holds the signature's line alone; the log goes to standard error.
  out=$("$tarvix" verify "$work/$file" "${args[@]}" 2>"$work/stderr")
  s=$?
  [ $s -eq "$status" ] || bad "$name: status $s, not $status: $out $(cat "$work/stderr")"
  # The signing time the dictionary states, as the line writes it.
  when=$(grep -ao '/M (D:[0-9]*Z)' "$work/$file" | head -1 |
    sed 's|/M (D:\(....\)\(..\)\(..\)\(..\)\(..\)\(..\)Z)|\1-\2-\3 \4:\5:\6 UTC|')
  [ "$out" = "Sig1: $head at $when, a time the signature claims, not proven; judged at $judged. $rest" ] ||
    bad "$name: line \"$out\""
  # Offline, one line says revocation went unchecked, and no download failure is shown.
  if [ -z "$online" ]; then
    grep -q "CRL download error" "$work/stderr" && bad "$name: download errors: $(cat "$work/stderr")"
  fi
  # The responder is asked only with --online.
  now=$(cat "$work/responder/requests.log" 2>/dev/null | wc -l)
  if [ -n "$online" ]; then
    [ "$now" -gt "$asked" ] || bad "$name: the responder was not asked"
  else
    [ "$now" -eq "$asked" ] || bad "$name: the responder was asked without --online"
  fi
  [ $fail -eq 0 ] && echo "ok: $name"
done <<EOF2
valid|valid.pdf|root.pem|||0|valid. Signed by "Road Signer"|the signing time it claims|Unchanged since it was signed. The signer's identity is assumed valid. [validity 4, digest 7, idPriv 11]
one byte changed|changed.pdf|root.pem|||1|invalid. Signed by "Road Signer"|the signing time it claims|Altered: the signed bytes do not match the signature. The signer's identity is assumed valid. [validity 2, digest 6, idPriv 11]
untrusted root|valid.pdf|other-root.pem|||1|signer not verified. Signed by "Road Signer"|the signing time it claims|Unchanged since it was signed. The signer's certificate chains to an untrusted root. [validity 3, digest 7, idPriv 5]
no root trusted|valid.pdf||||1|signer not verified. Signed by "Road Signer"|the signing time it claims|Unchanged since it was signed. The signer's certificate chains to an untrusted root. [validity 3, digest 7, idPriv 5]
expired signer|expired.pdf|root.pem|||1|signer not verified. Signed by "Road Expired"|the current time|Unchanged since it was signed. The certificate has expired. [validity 3, digest 7, idPriv 3]
good, online|good.pdf|pki/ca.pem|on||0|valid. Signed by "Good Leaf"|the signing time it claims|Unchanged since it was signed. The signer's identity is valid. [validity 4, digest 7, idPriv 12]
revoked, online|revoked.pdf|pki/ca.pem|on||1|invalid. Signed by "Revoked Leaf"|the signing time it claims|Unchanged since it was signed. The signer's certificate has been revoked. [validity 2, digest 7, idPriv 4]
good, not online|good.pdf|pki/ca.pem|||1|signer not verified. Signed by "Good Leaf"|the signing time it claims|Unchanged since it was signed. The signer's identity is assumed valid. [validity 3, digest 7, idPriv 13]
revoked, not online|revoked.pdf|pki/ca.pem|||1|signer not verified. Signed by "Revoked Leaf"|the signing time it claims|Unchanged since it was signed. The signer's identity is assumed valid. [validity 3, digest 7, idPriv 13]
the user's own ID|own.pdf|root.pem||own|0|valid. Signed by "Road Signer"|the signing time it claims|Unchanged since it was signed. You are the signer. [validity 4, digest 7, idPriv 10]
that ID not the user's|own.pdf|root.pem|||0|valid. Signed by "Road Signer"|the signing time it claims|Unchanged since it was signed. The signer's identity is assumed valid. [validity 4, digest 7, idPriv 11]
EOF2
# Offline, revocation that went unchecked is said once, with what asks the servers.
export TARVIX_HOME=$(mktemp -d -p "$work")
"$tarvix" verify "$work/good.pdf" --trust "$work/pki/ca.pem" >/dev/null 2>"$work/stderr"
[ "$(grep -c "revocation was not checked because the run is offline (--online asks the servers)" "$work/stderr")" -eq 1 ] ||
  bad "offline: not one line saying revocation was not checked: $(cat "$work/stderr")"
# The trust was for the run only: the handler committed its preferences, and no file of the
# profile holds the key or the certificate (its bytes, in hex or in Base64).
grep -q "QvkHandler" "$TARVIX_HOME/Preferences/Security.prefs" || bad "the handler's preferences were not saved"
holds_secret "RunTrustedCertificates" "$TARVIX_HOME" && bad "the run's trust key is in the profile"
$PY - "$work/root.pem" "$TARVIX_HOME" <<'EOF3' || bad "the run's trusted certificate is in the profile"
import base64, pathlib, ssl, sys
der = ssl.PEM_cert_to_DER_cert(open(sys.argv[1]).read())
key = der[len(der) // 2:len(der) // 2 + 24]
forms = [key, key.hex().encode(), key.hex().upper().encode(), base64.b64encode(der)[40:72]]
for f in pathlib.Path(sys.argv[2]).rglob("*"):
    if f.is_file() and any(x in f.read_bytes() for x in forms):
        sys.exit(f"{f} holds it")
EOF3
# Unsigned, unreadable, usage.
out=$("$tarvix" verify "$src/RizOre/core/Tests/testdata/form.pdf" 2>&1); s=$?
[ $s -eq 1 ] && [ "${out#*has no signature}" != "$out" ] || bad "unsigned: status $s: $out"
out=$("$tarvix" verify "$work/missing.pdf" 2>&1); s=$?
[ $s -eq 3 ] && [ "${out#*cannot read $work/missing.pdf: No such file}" != "$out" ] ||
  bad "missing file: status $s: $out"
out=$("$tarvix" verify "$work/valid.pdf" --trust "$work/valid.pdf" 2>&1); s=$?
[ $s -eq 2 ] && [ "${out#*the certificate $work/valid.pdf is not a PEM certificate}" != "$out" ] ||
  bad "a trust file that is no certificate: status $s: $out"
"$tarvix" verify >/dev/null 2>&1; s=$?
[ $s -eq 2 ] || bad "no file: status $s"
"$tarvix" verify "$work/valid.pdf" --nope x >/dev/null 2>&1; s=$?
[ $s -eq 2 ] || bad "unknown option: status $s"
"$tarvix" verify --help | grep -q "usage: tarvix verify" || bad "--help"
[ $fail -eq 0 ] && echo "ok: refusals"
exit $fail
