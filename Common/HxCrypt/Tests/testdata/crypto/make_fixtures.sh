#!/usr/bin/env bash
# Remakes the crypto fixtures: keys made by openssl and their password-protected forms.
# Usage: make_fixtures.sh (run from anywhere; writes beside itself).
set -euo pipefail
cd "$(dirname "$0")"
PY=/usr/bin/python3
PROV=(-provider legacy -provider default)
PASS='test pass'

# Plain PKCS#8 PrivateKeyInfo, as `openssl pkcs8 -topk8 -nocrypt` writes it.
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 |
    openssl pkcs8 -topk8 -nocrypt -outform DER -out rsa1024.p8.der
openssl genpkey -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 -out dsa1024.params.pem -genparam
openssl genpkey -paramfile dsa1024.params.pem |
    openssl pkcs8 -topk8 -nocrypt -outform DER -out dsa1024.p8.der
rm -f dsa1024.params.pem
for k in rsa1024 dsa1024; do
    openssl pkey -inform DER -in $k.p8.der -pubout -outform DER -out $k.spki.der
done

# Encrypted forms of the RSA key, one per PKCS#5 v1.5 and PKCS#12 scheme openssl offers.
for scheme in PBE-MD5-DES PBE-SHA1-DES PBE-MD5-RC2-64 PBE-SHA1-RC2-64 PBE-SHA1-RC4-128 \
              PBE-SHA1-RC4-40 PBE-SHA1-3DES PBE-SHA1-2DES PBE-SHA1-RC2-128 PBE-SHA1-RC2-40; do
    openssl pkcs8 -topk8 -inform DER -in rsa1024.p8.der -outform DER -v1 "$scheme" \
        -passout "pass:$PASS" "${PROV[@]}" -out "rsa1024.$scheme.der"
done

# The MD2 schemes: openssl has no MD2, so the key comes from a PBKDF1 over a small MD2 of this
# script's own and the cipher is run by openssl enc.
for scheme in PBE-MD2-DES PBE-MD2-RC2-64; do
    "$PY" pbes1_md2.py "$scheme" "$PASS" rsa1024.p8.der "rsa1024.$scheme.der"
done
