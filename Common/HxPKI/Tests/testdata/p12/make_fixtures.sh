#!/usr/bin/env bash
# Makes the digital-ID file fixtures: a root and an intermediate CA, a user's key and
# certificate under them, the user's digital ID as openssl writes it with legacy encryption
# (40-bit RC2 certificates, triple-DES key, SHA-1 MAC) and with its default (PBES2 with
# AES-256), copies whose iteration counts lie far above the bound (raise_count.py of the
# crypto library's fixtures), and an attribute-certificates entry made with asn1crypto.
# Password of every file: "test1234".  Usage: make_fixtures.sh (writes beside itself).
set -euo pipefail
cd "$(dirname "$0")"
PY=/usr/bin/python3
PASS=test1234
RAISE=../../../../HxCrypt/Tests/testdata/iterations/raise_count.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/ca.ext" <<'X'
basicConstraints=critical,CA:TRUE
keyUsage=critical,keyCertSign,cRLSign
X
cat > "$work/user.ext" <<'X'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
X
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/root.key" -out root.pem -days 7300 \
    -subj "/CN=File Test Root" -addext "keyUsage=critical,keyCertSign,cRLSign" >/dev/null 2>&1
openssl req -newkey rsa:2048 -nodes -keyout "$work/inter.key" -out "$work/inter.csr" \
    -subj "/CN=File Test Intermediate" >/dev/null 2>&1
openssl x509 -req -in "$work/inter.csr" -CA root.pem -CAkey "$work/root.key" -set_serial 2 \
    -days 7300 -extfile "$work/ca.ext" -out inter.pem >/dev/null 2>&1
openssl req -newkey rsa:2048 -nodes -keyout user.key -out "$work/user.csr" \
    -subj "/CN=File Test User/O=Qvkline Tests" >/dev/null 2>&1
openssl x509 -req -in "$work/user.csr" -CA inter.pem -CAkey "$work/inter.key" -set_serial 3 \
    -days 7300 -extfile "$work/user.ext" -out user.pem >/dev/null 2>&1
openssl req -newkey rsa:2048 -nodes -keyout other.key -out "$work/other.csr" \
    -subj "/CN=File Test Other" >/dev/null 2>&1
openssl x509 -req -in "$work/other.csr" -CA inter.pem -CAkey "$work/inter.key" -set_serial 4 \
    -days 7300 -extfile "$work/user.ext" -out other.pem >/dev/null 2>&1
cat inter.pem root.pem > "$work/chain.pem"

openssl pkcs12 -export -legacy -in user.pem -inkey user.key -certfile "$work/chain.pem" \
    -passout pass:$PASS -out user.p12
openssl pkcs12 -export -legacy -in other.pem -inkey other.key -passout pass:$PASS -out other.p12
openssl pkcs12 -export -in user.pem -inkey user.key -passout pass:$PASS -out user-pbes2.p12
"$PY" "$RAISE" mac user.p12 iter-mac.p12 $PASS 1000000000
"$PY" "$RAISE" contents user.p12 iter-contents.p12 $PASS 1000000000
"$PY" "$RAISE" keybag user.p12 iter-keybag.p12 $PASS 1000000000

for name in root inter user other; do
    openssl x509 -in $name.pem -outform DER -out $name.der
done
openssl pkcs8 -topk8 -nocrypt -in user.key -outform DER -out user.p8.der
openssl pkcs8 -topk8 -nocrypt -in other.key -outform DER -out other.p8.der
rm -f root.pem inter.pem other.pem user.key other.key
"$PY" make_attrcerts.py user.der attrcerts.der
