#!/bin/sh
# Remakes the certificates of the key-usage and profile tests (self-signed, openssl).
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
make() { # name bits subject extensions...
    name=$1 bits=$2 subject=$3
    shift 3
    openssl req -x509 -newkey "rsa:$bits" -nodes -keyout "$tmp/$name.key" -days 3650 \
        -subj "$subject" "$@" -out "$name.pem" 2>/dev/null
}
make usage-sign-certsign 1024 "/CN=Usage Signer/O=Test" \
    -addext "keyUsage=critical,keyCertSign,digitalSignature" -addext "basicConstraints=CA:TRUE"
make no-usage-2048 2048 "/CN=Plain Big/O=Test" -addext "basicConstraints=CA:FALSE" \
    -addext "subjectKeyIdentifier=none"
make email-1024 1024 "/CN=Mail Person/emailAddress=person@example.invalid"
make othername-1024 1024 "/CN=Other Name" \
    -addext "subjectAltName=otherName:1.3.6.1.4.1.311.20.2.3;UTF8:person@example.invalid"
make dns-1024 1024 "/CN=Plain Small" -addext "subjectAltName=DNS:host.example.invalid"
