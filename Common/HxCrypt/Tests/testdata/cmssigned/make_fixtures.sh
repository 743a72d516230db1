#!/bin/sh
# Makes the CMS signed-data fixtures: a test CA, a signer, and openssl-made signatures.
set -e
cd "$(dirname "$0")"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -subj "/CN=Test CMS CA" -days 7300 \
    -sha256 -out ca.pem 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout signer.key -subj "/CN=Test CMS Signer" \
    -out signer.csr 2>/dev/null
printf 'subjectKeyIdentifier=hash\nkeyUsage=digitalSignature\n' > signer.ext
openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -set_serial 0x1234 -days 7300 \
    -sha256 -extfile signer.ext -out signer.pem 2>/dev/null
openssl x509 -in signer.pem -outform DER -out signer.der
openssl pkcs8 -topk8 -nocrypt -in signer.key -outform DER -out signer.p8.der
printf 'The quick brown fox jumps over the lazy dog.\n' > data.txt
openssl cms -sign -binary -nodetach -in data.txt -signer signer.pem -inkey signer.key \
    -outform DER -out attached.der
openssl cms -sign -binary -noattr -md sha256 -in data.txt -signer signer.pem -inkey signer.key \
    -outform DER -out detached-noattr.der
openssl cms -sign -binary -md sha256 -in data.txt -signer signer.pem -inkey signer.key \
    -outform DER -out detached.der
openssl cms -sign -binary -keyid -in data.txt -signer signer.pem -inkey signer.key \
    -outform DER -out keyid.der
rm -f signer.csr signer.ext ca.key ca.srl signer.key
/usr/bin/python3 make_certset.py
