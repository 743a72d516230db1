#!/bin/sh
# Makes the OCSP fixtures with openssl, offline: a CA, two certificates it issued (serial
# 0x1001 good, 0x1002 revoked for keyCompromise), a request for both, and the responder's
# answers (responder named by name and by key).  Run from this folder; keys are thrown away.
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

openssl req -x509 -newkey rsa:1024 -nodes -keyout "$tmp/ca.key" -subj "/O=Fixture/CN=Test CA" \
    -days 3650 -out "$tmp/ca.pem" 2>/dev/null
for n in 1001 1002; do
    openssl req -new -newkey rsa:1024 -nodes -keyout "$tmp/$n.key" -subj "/CN=Leaf $n" \
        -out "$tmp/$n.csr" 2>/dev/null
    openssl x509 -req -in "$tmp/$n.csr" -CA "$tmp/ca.pem" -CAkey "$tmp/ca.key" -set_serial 0x$n \
        -days 3000 -out "$tmp/leaf$n.pem" 2>/dev/null
done
printf 'V\t351231235959Z\t\t1001\tunknown\t/CN=Leaf 1001\n' > "$tmp/index.txt"
printf 'R\t351231235959Z\t240102030405Z,keyCompromise\t1002\tunknown\t/CN=Leaf 1002\n' >> "$tmp/index.txt"

openssl ocsp -issuer "$tmp/ca.pem" -cert "$tmp/leaf1001.pem" -cert "$tmp/leaf1002.pem" -reqout request.der
openssl ocsp -index "$tmp/index.txt" -rsigner "$tmp/ca.pem" -rkey "$tmp/ca.key" -CA "$tmp/ca.pem" \
    -reqin request.der -respout response.der -ndays 7 >/dev/null
openssl ocsp -index "$tmp/index.txt" -rsigner "$tmp/ca.pem" -rkey "$tmp/ca.key" -CA "$tmp/ca.pem" \
    -reqin request.der -respout response_bykey.der -resp_key_id -resp_no_certs >/dev/null
