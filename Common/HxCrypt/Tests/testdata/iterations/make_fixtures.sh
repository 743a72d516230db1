#!/usr/bin/env bash
# Remakes the files whose password-based iteration counts lie far above the bound: openssl
# writes each at a small count, raise_count.py raises one count to 10^9.  Password of all:
# "test1234".  The key and certificates are those of ../pkcs12 and ../crypto.
# Usage: make_fixtures.sh (run from anywhere; writes beside itself).
set -euo pipefail
cd "$(dirname "$0")"
PY=/usr/bin/python3
PASS=test1234
COUNT=1000000000
P12=../pkcs12
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# PKCS#12 files.  legacy: 40-bit RC2 certificates, triple-DES key, SHA-1 MAC.  pbes2: openssl's
# default key protection (PBES2, PBKDF2 with HMAC-SHA-256, AES-256-CBC), certificates in the
# clear so that only the key needs a scheme, SHA-256 MAC.
openssl pkcs12 -export -legacy -iter 2048 -in $P12/c.pem -inkey $P12/k.pem \
    -certfile $P12/ca.pem -passout pass:$PASS -out "$work/legacy.p12"
openssl pkcs12 -export -certpbe NONE -iter 2048 -in $P12/c.pem -inkey $P12/k.pem \
    -passout pass:$PASS -out "$work/pbes2.p12"
"$PY" raise_count.py mac "$work/legacy.p12" mac.p12 $PASS $COUNT
"$PY" raise_count.py contents "$work/legacy.p12" contents.p12 $PASS $COUNT
"$PY" raise_count.py keybag "$work/legacy.p12" keybag-3des.p12 $PASS $COUNT
"$PY" raise_count.py keybag "$work/pbes2.p12" keybag-pbes2.p12 $PASS $COUNT

# PKCS#8 EncryptedPrivateKeyInfo: a PKCS#5 v1.5 scheme, a PKCS#12 scheme and PBES2.
KEY=../crypto/rsa1024.p8.der
openssl pkcs8 -topk8 -inform DER -in $KEY -outform DER -v1 PBE-MD5-DES -iter 2048 \
    -passout pass:$PASS -provider legacy -provider default -out "$work/pbes1.der"
openssl pkcs8 -topk8 -inform DER -in $KEY -outform DER -v1 PBE-SHA1-3DES -iter 2048 \
    -passout pass:$PASS -out "$work/pkcs12pbe.der"
openssl pkcs8 -topk8 -inform DER -in $KEY -outform DER -v2 aes-256-cbc -iter 2048 \
    -passout pass:$PASS -out "$work/pbes2.der"
for name in pbes1 pkcs12pbe pbes2; do
    "$PY" raise_count.py pkcs8 "$work/$name.der" "key-$name.p8.der" $PASS $COUNT
done
