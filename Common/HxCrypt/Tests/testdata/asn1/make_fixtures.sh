#!/bin/sh
# Makes the certificates of the ASN.1 tests with openssl.  Run from this folder; the keys are
# thrown away, only the certificates are kept.
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

req() { # out subject key-spec digest [extra options...]
    out=$1 subj=$2 key=$3 md=$4
    shift 4
    openssl req -x509 -newkey "$key" -keyout "$tmp/key.pem" -nodes -"$md" -days 365 \
        -subj "$subj" -outform DER -out "$out" "$@" 2>/dev/null
}

req rsa_sha256.der "/C=DE/ST=Berlin/L=Mitte/O=Acme Inc/OU=Lab/CN=Alice/emailAddress=alice@example.com" \
    rsa:2048 sha256 \
    -addext "subjectAltName=email:alice@example.com,DNS:www.example.com,URI:http://example.com/x,IP:10.0.0.1" \
    -addext "keyUsage=critical,digitalSignature,nonRepudiation" \
    -addext "extendedKeyUsage=timeStamping,1.2.3.4,timeStamping" \
    -addext "basicConstraints=critical,CA:TRUE,pathlen:2"
req rsa_sha1_multirdn.der "/C=DE/O=Acme+OU=Lab/CN=Bob" rsa:1024 sha1 -multivalue-rdn
req rsa_sha512_utf8.der "/CN=Jürgen Größ/O=Ünïcode Ltd/DC=example/DC=org" rsa:1024 sha512 -utf8
req rsa_pss.der "/CN=PSS Signer" rsa:2048 sha256 -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:32
req ec_p256.der "/O=Curve/CN=Eve" ec sha256 -pkeyopt ec_paramgen_curve:P-256
openssl dsaparam -out "$tmp/dsa.pem" 1024 2>/dev/null
req dsa_sha1.der "/CN=Dora/serialNumber=4711" "dsa:$tmp/dsa.pem" sha1
req long_lived.der "/CN=Long Lived" rsa:1024 sha256 -days 12000

# A version 1 certificate: a request signed without extensions.
openssl req -new -newkey rsa:1024 -keyout "$tmp/v1.key" -nodes -subj "/CN=Version One" \
    -out "$tmp/v1.csr" 2>/dev/null
openssl x509 -req -in "$tmp/v1.csr" -signkey "$tmp/v1.key" -days 30 -outform DER -out v1.der 2>/dev/null

# A CRL of the first certificate's key, revoking two serial numbers (one with a reason).
mkdir "$tmp/ca"
touch "$tmp/ca/index.txt"
echo 1000 > "$tmp/ca/crlnumber"
cat > "$tmp/ca.cnf" <<CNF
[ca]
default_ca = ca
[ca]
database = $tmp/ca/index.txt
crlnumber = $tmp/ca/crlnumber
default_md = sha256
default_crl_days = 30
CNF
openssl req -x509 -newkey rsa:1024 -keyout "$tmp/ca.key" -nodes -subj "/O=Acme/CN=Acme CA" -days 30 \
    -out "$tmp/ca.pem" 2>/dev/null
for n in 1 2; do
    openssl req -x509 -newkey rsa:1024 -keyout "$tmp/r.key" -nodes -subj "/CN=Revoked $n" -days 30 \
        -set_serial $((4660 + n)) -out "$tmp/r$n.pem" 2>/dev/null
done
openssl ca -config "$tmp/ca.cnf" -keyfile "$tmp/ca.key" -cert "$tmp/ca.pem" -revoke "$tmp/r1.pem" \
    -crl_reason keyCompromise 2>/dev/null
openssl ca -config "$tmp/ca.cnf" -keyfile "$tmp/ca.key" -cert "$tmp/ca.pem" -revoke "$tmp/r2.pem" 2>/dev/null
openssl ca -config "$tmp/ca.cnf" -keyfile "$tmp/ca.key" -cert "$tmp/ca.pem" -gencrl -out "$tmp/crl.pem" 2>/dev/null
openssl crl -in "$tmp/crl.pem" -outform DER -out crl.der
