#!/bin/sh
# Makes the recipients of the certificate-encryption tests with openssl: three self-signed RSA
# certificates with their PEM keys (alice and bob are recipients, carol never is).  Run from
# anywhere; writes beside this script.
set -eu
cd "$(dirname "$0")"
for who in alice bob carol; do
  openssl req -x509 -newkey rsa:2048 -nodes -days 7300 -subj "/CN=$who/emailAddress=$who@example.test" \
    -keyout $who.key.pem -out $who.pem 2>/dev/null
done
