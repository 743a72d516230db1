#!/bin/sh
# Makes the validation evidence the document-security-store tests record: a CA and a leaf it
# issued, two CRLs of the CA (the second revoking the leaf) and an OCSP response for the leaf
# signed by the CA, all by openssl and in DER.  The CA's key is thrown away.  Run from anywhere;
# writes beside this script.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/ca.key" -out "$tmp/ca.pem" -days 7300 \
    -subj "/O=Qvkline Test/CN=Qvkline Evidence CA" -sha256 \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
openssl req -newkey rsa:2048 -nodes -keyout "$tmp/leaf.key" -out "$tmp/leaf.csr" \
    -subj "/O=Qvkline Test/CN=Evidence Leaf"
openssl x509 -req -in "$tmp/leaf.csr" -CA "$tmp/ca.pem" -CAkey "$tmp/ca.key" -set_serial 4660 \
    -out "$tmp/leaf.pem" -days 7300 -sha256
mkdir "$tmp/db"
: > "$tmp/db/index.txt"
echo 1000 > "$tmp/db/crlnumber"
cat > "$tmp/ca.cnf" <<CNF
[ca]
default_ca = evidence
[evidence]
database = $tmp/db/index.txt
crlnumber = $tmp/db/crlnumber
default_md = sha256
default_crl_days = 3650
CNF
openssl ca -batch -config "$tmp/ca.cnf" -gencrl -keyfile "$tmp/ca.key" -cert "$tmp/ca.pem" \
    -out "$tmp/crl.pem"
openssl ca -batch -config "$tmp/ca.cnf" -revoke "$tmp/leaf.pem" -keyfile "$tmp/ca.key" \
    -cert "$tmp/ca.pem" 2>/dev/null
openssl ca -batch -config "$tmp/ca.cnf" -gencrl -keyfile "$tmp/ca.key" -cert "$tmp/ca.pem" \
    -out "$tmp/crl2.pem"
openssl ocsp -issuer "$tmp/ca.pem" -cert "$tmp/leaf.pem" -no_nonce -reqout "$tmp/req.der"
openssl ocsp -index "$tmp/db/index.txt" -rsigner "$tmp/ca.pem" -rkey "$tmp/ca.key" \
    -CA "$tmp/ca.pem" -reqin "$tmp/req.der" -respout evidence-ocsp.der -ndays 3650
openssl x509 -in "$tmp/ca.pem" -outform DER -out evidence-ca.der
openssl x509 -in "$tmp/leaf.pem" -outform DER -out evidence-leaf.der
openssl crl -in "$tmp/crl.pem" -outform DER -out evidence-crl.der
openssl crl -in "$tmp/crl2.pem" -outform DER -out evidence-crl2.der
