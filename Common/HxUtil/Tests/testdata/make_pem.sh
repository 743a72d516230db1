#!/bin/sh
# Remakes the PEM fixtures of the encoding tests with openssl.
#   cert.pem / cert.der        a self-signed certificate and its DER form
#   cert2.der, two.pem         a second certificate; two.pem holds both certificates
#   trusted.pem / trusted.der  a "TRUSTED CERTIFICATE" block and its decoded body
#   crl.pem / crl.der          a CRL signed by the first certificate's key and its DER form
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$work/key.pem" \
    -subj /CN=Fixture\ One -days 3650 -outform PEM -out cert.pem 2>/dev/null
openssl x509 -in cert.pem -outform DER -out cert.der
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$work/key2.pem" \
    -subj /CN=Fixture\ Two -days 3650 -outform PEM -out "$work/cert2.pem" 2>/dev/null
openssl x509 -in "$work/cert2.pem" -outform DER -out cert2.der
{ echo "Two certificates with text between them"; cat cert.pem; echo "-- between --"; cat "$work/cert2.pem"; } > two.pem

openssl x509 -in cert.pem -trustout -addtrust clientAuth -out trusted.pem
grep -v -- '-----' trusted.pem | base64 -d > trusted.der

touch "$work/index.txt"
cat > "$work/ca.cnf" <<CNF
[ ca ]
default_ca = fixture
[ fixture ]
database = $work/index.txt
crlnumber = $work/crlnumber
default_md = sha256
default_crl_days = 3650
CNF
echo 01 > "$work/crlnumber"
openssl ca -gencrl -config "$work/ca.cnf" -keyfile "$work/key.pem" -cert cert.pem \
    -out "$work/crl.pem" 2>/dev/null
openssl crl -in "$work/crl.pem" -outform PEM -out crl.pem
openssl crl -in crl.pem -outform DER -out crl.der
