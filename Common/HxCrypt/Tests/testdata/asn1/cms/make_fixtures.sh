#!/bin/sh
# Remakes the CMS fixtures: a signer, signed data with and without streaming, enveloped data
# and a certificates-only bundle.  Run from this folder.
set -e
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/key.pem" -out "$tmp/cert.pem" \
    -subj "/C=DE/O=Fixture Org/CN=CMS Signer" -days 3650 -sha256 2>/dev/null
openssl x509 -in "$tmp/cert.pem" -outform DER -out signer.der
printf 'Hello CMS\n' > "$tmp/content.txt"
openssl cms -sign -binary -in "$tmp/content.txt" -signer "$tmp/cert.pem" -inkey "$tmp/key.pem" \
    -outform DER -out signed.der -nodetach
openssl cms -sign -binary -in "$tmp/content.txt" -signer "$tmp/cert.pem" -inkey "$tmp/key.pem" \
    -outform DER -out signed_detached.der
# Without signed attributes the RSA signature is the same every time, so the streamed (BER)
# and the plain (DER) forms must agree once the streamed one is written back as DER.
openssl cms -sign -binary -in "$tmp/content.txt" -signer "$tmp/cert.pem" -inkey "$tmp/key.pem" \
    -outform DER -out signed_noattr.der -noattr -nodetach
openssl cms -sign -binary -in "$tmp/content.txt" -signer "$tmp/cert.pem" -inkey "$tmp/key.pem" \
    -outform DER -out signed_stream.ber -noattr -nodetach -stream
openssl cms -encrypt -binary -in "$tmp/content.txt" -aes256 -outform DER -out enveloped.der \
    signer.der
openssl crl2pkcs7 -in ../crl.der -inform DER -certfile "$tmp/cert.pem" -outform DER \
    -out certs_only.der
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/rich.key" -config rich_ext.cnf \
    -days 3650 -sha256 -outform DER -out rich_ext.der 2>/dev/null
/usr/bin/python3 make_attrcert.py
/usr/bin/python3 make_holders.py
