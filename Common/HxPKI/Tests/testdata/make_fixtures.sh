#!/bin/sh
# Makes the PKI-services fixtures with openssl, offline.  Run from anywhere; writes here.
#   signer.der, signer.p8.der  a certificate (serial 0x80AB12, so its INTEGER has a leading
#                              zero octet) with a subject key identifier, and its RSA key
#   plain.der                  a certificate with the serial 0x1234 (the signer's key)
#   chainmodel.der, shellmodel.der
#                              self-signed certificates with the validity-model extension
#                              naming the chain model and the shell model
#   policy.der                 a self-signed certificate with certificatePolicies 1.2.3.4.5
#   token.der                  an RFC 3161 time-stamp token over the bytes "hello"
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/ca.key" -subj "/O=Fixture/CN=Test PKI CA" \
    -days 7300 -sha256 -out "$tmp/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout "$tmp/signer.key" -subj "/O=Fixture/CN=Test PKI Signer" \
    -out "$tmp/signer.csr" 2>/dev/null
printf 'subjectKeyIdentifier=hash\nkeyUsage=digitalSignature,keyEncipherment\n' > "$tmp/signer.ext"
openssl x509 -req -in "$tmp/signer.csr" -CA "$tmp/ca.pem" -CAkey "$tmp/ca.key" -set_serial 0x80AB12 \
    -days 7300 -sha256 -extfile "$tmp/signer.ext" -outform DER -out signer.der 2>/dev/null
openssl pkcs8 -topk8 -nocrypt -in "$tmp/signer.key" -outform DER -out signer.p8.der
openssl x509 -req -in "$tmp/signer.csr" -CA "$tmp/ca.pem" -CAkey "$tmp/ca.key" -set_serial 0x1234 \
    -days 7300 -sha256 -outform DER -out plain.der 2>/dev/null

# ValidityModel ::= SEQUENCE { OID }: 1.3.6.1.4.1.8301.3.5.1 (chain), .2 (shell).
for m in chain:01 shell:02; do
    name=${m%%:*}
    openssl req -x509 -newkey rsa:1024 -nodes -keyout "$tmp/$name.key" -subj "/CN=Test $name model" \
        -days 7300 -addext "1.3.6.1.4.1.8301.3.5=DER:300C060A2B06010401C06D0305${m##*:}" \
        -outform DER -out "${name}model.der" 2>/dev/null
done
openssl req -x509 -newkey rsa:1024 -nodes -keyout "$tmp/policy.key" -subj "/CN=Test policy" \
    -days 7300 -addext "certificatePolicies=1.2.3.4.5" -outform DER -out policy.der 2>/dev/null

printf hello > "$tmp/data"
printf 'extendedKeyUsage = critical, timeStamping\n' > "$tmp/tsa.ext"
openssl req -new -newkey rsa:1024 -nodes -keyout "$tmp/tsa.key" -subj "/CN=Test TSA" \
    -out "$tmp/tsa.csr" 2>/dev/null
openssl x509 -req -in "$tmp/tsa.csr" -signkey "$tmp/tsa.key" -days 7300 -extfile "$tmp/tsa.ext" \
    -out "$tmp/tsa.pem" 2>/dev/null
echo 01 > "$tmp/serial"
cat > "$tmp/ts.cnf" <<CNF
[tsa]
default_tsa = tsa1
[tsa1]
serial = $tmp/serial
signer_cert = $tmp/tsa.pem
signer_key = $tmp/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256
ess_cert_id_alg = sha1
CNF
openssl ts -query -data "$tmp/data" -sha256 -cert -out "$tmp/query.tsq"
openssl ts -reply -queryfile "$tmp/query.tsq" -config "$tmp/ts.cnf" -token_out -out token.der 2>/dev/null
