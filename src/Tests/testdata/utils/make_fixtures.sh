#!/usr/bin/env bash
# Makes the certificate of the certificate-label test: a self-signed certificate whose issuer's
# common name and serial number the label shows.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
openssl req -x509 -newkey rsa:1024 -nodes -keyout "$tmp/key.pem" -days 3650 \
  -subj "/O=Tarvix Tests/CN=Label Test Issuer" -set_serial 0x0A1B2C3D4E5F -outform DER -out label.der
