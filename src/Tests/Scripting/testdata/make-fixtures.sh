#!/bin/sh
# Remakes the scripting tests' fixtures with openssl: a signer's certificate with key usage
# (DER, signer.cer), its digital-ID file (signer.p12, password "secret", legacy ciphers), and a
# certificate without key usage or common name (nocn.cer), and one more (third.cer).
set -e
cd "$(dirname "$0")"
t=$(mktemp -d)
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$t/k.pem" -out "$t/c.pem" -days 3650 \
  -subj "/CN=Script Signer/O=Test Co/C=DE" -set_serial 0x0A1B2C \
  -addext "keyUsage=critical,digitalSignature,nonRepudiation,keyEncipherment" 2>/dev/null
openssl x509 -in "$t/c.pem" -outform DER -out signer.cer
openssl pkcs12 -export -legacy -in "$t/c.pem" -inkey "$t/k.pem" -out signer.p12 \
  -passout pass:secret -name "Script Signer"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$t/k2.pem" -out "$t/c2.pem" -days 3650 \
  -subj "/O=No Name Co" -set_serial 7 -addext "basicConstraints=CA:FALSE" 2>/dev/null
openssl x509 -in "$t/c2.pem" -outform DER -out nocn.cer
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$t/k3.pem" -out "$t/c3.pem" -days 3650 \
  -subj "/CN=Third Party/O=Other Co" -set_serial 9 2>/dev/null
openssl x509 -in "$t/c3.pem" -outform DER -out third.cer
rm -rf "$t"
