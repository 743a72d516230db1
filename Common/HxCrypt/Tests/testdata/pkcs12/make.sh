#!/bin/sh
# Makes the PKCS#12 fixtures: a CA, an end-entity key and certificate, and two files written
# by openssl with legacy encryption (40-bit RC2 certificates, triple-DES key), one with a
# SHA-1 MAC and one with a SHA-256 MAC.  Password of both: "test1234".
set -e
cd "$(dirname "$0")"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 \
    -subj "/CN=PFX Test CA" >/dev/null 2>&1
openssl req -newkey rsa:2048 -nodes -keyout k.pem -out c.csr -subj "/CN=PFX Test User" \
    >/dev/null 2>&1
openssl x509 -req -in c.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out c.pem -days 3650 \
    >/dev/null 2>&1
rm -f c.csr ca.srl ca.key
openssl pkcs12 -export -legacy -in c.pem -inkey k.pem -certfile ca.pem -passout pass:test1234 \
    -out legacy.p12
openssl pkcs12 -export -legacy -macalg sha256 -in c.pem -inkey k.pem -certfile ca.pem \
    -passout pass:test1234 -out sha256mac.p12
openssl pkcs12 -export -legacy -nomac -in c.pem -inkey k.pem -passout pass:test1234 \
    -out nomac.p12
# DER copies for the tests.
openssl x509 -in c.pem -outform DER -out c.der
openssl x509 -in ca.pem -outform DER -out ca.der
openssl pkcs8 -topk8 -nocrypt -in k.pem -outform DER -out k.p8.der
