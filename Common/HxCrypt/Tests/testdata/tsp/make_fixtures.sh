#!/bin/sh
# Makes the time-stamp fixtures with openssl, offline: a TSA certificate, a query over the
# bytes "hello", a granted reply (accuracy, ordering, TSA name, nonce) and a rejected one
# (a digest the TSA does not accept).  Run from this folder; keys are thrown away.
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

printf hello > "$tmp/data"
cat > "$tmp/ext.cnf" <<CNF
extendedKeyUsage = critical, timeStamping
CNF
openssl req -new -newkey rsa:1024 -nodes -keyout "$tmp/tsa.key" -subj "/O=Fixture/CN=Test TSA" \
    -out "$tmp/tsa.csr" 2>/dev/null
openssl x509 -req -in "$tmp/tsa.csr" -signkey "$tmp/tsa.key" -days 3650 -extfile "$tmp/ext.cnf" \
    -out "$tmp/tsa.pem" 2>/dev/null
echo 01 > "$tmp/serial"
cat > "$tmp/ts.cnf" <<CNF
[tsa]
default_tsa = tsa1
[tsa1]
dir = $tmp
serial = $tmp/serial
signer_cert = $tmp/tsa.pem
signer_key = $tmp/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha1
accuracy = secs:1, millisecs:500, microsecs:100
ordering = yes
tsa_name = yes
ess_cert_id_alg = sha1
CNF
openssl ts -query -data "$tmp/data" -sha256 -cert -out query.tsq
openssl ts -reply -queryfile query.tsq -config "$tmp/ts.cnf" -out reply.tsr 2>/dev/null
openssl ts -query -data "$tmp/data" -md5 -out "$tmp/md5.tsq"
openssl ts -reply -queryfile "$tmp/md5.tsq" -config "$tmp/ts.cnf" -out rejected.tsr 2>/dev/null
