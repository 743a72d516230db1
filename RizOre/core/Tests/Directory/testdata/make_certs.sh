#!/bin/sh
# Makes the directory tests' certificates in OUT (PEM and DER of each): a root, an intermediate
# whose subject holds ",", "+", "#", "\" and non-ASCII, end entities under it (with and without
# a common name, e-mail in the subject or in subjectAltName, 1024- and 2048-bit keys, with and
# without the policy 1.2.3.4, with extended key usages), a CA without key usage and a
# self-signed end entity.
#   make_certs.sh OUT [CERTIFIED_USAGE_OID]
set -eu
OUT=$1
USAGE=${2:-1.3.6.1.4.1.55555.7.1}
mkdir -p "$OUT"
cd "$OUT"
cat > ext.cnf <<CNF
[root]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[int]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
certificatePolicies = 1.2.3.4,2.5.29.32.0
[ca_noku]
basicConstraints = critical,CA:TRUE
subjectKeyIdentifier = hash
[ee_policy]
keyUsage = critical,digitalSignature,nonRepudiation
certificatePolicies = 1.2.3.4
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ee_plain]
keyUsage = critical,digitalSignature,nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ee_altmail]
keyUsage = critical,digitalSignature,keyEncipherment
subjectAltName = email:sam.sur@example.org
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ee_eku_other]
keyUsage = critical,digitalSignature
extendedKeyUsage = emailProtection
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ee_eku_certified]
keyUsage = critical,digitalSignature
extendedKeyUsage = emailProtection,$USAGE
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[self_ee]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
CNF
key() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:$2 -out "$1.key" 2>/dev/null; }
der() { openssl x509 -in "$1.pem" -outform DER -out "$1.der"; }
selfsigned() { # name subject section bits
    key "$1" "$4"
    openssl req -new -x509 -utf8 -key "$1.key" -subj "$2" -days 3650 -sha256 \
        -config ext.cnf -extensions "$3" -out "$1.pem" 2>/dev/null
    der "$1"
}
issued() { # name subject section bits issuer
    key "$1" "$4"
    openssl req -new -utf8 -key "$1.key" -subj "$2" -out "$1.csr" -config /dev/null 2>/dev/null ||
        openssl req -new -utf8 -key "$1.key" -subj "$2" -out "$1.csr"
    openssl x509 -req -in "$1.csr" -CA "$5.pem" -CAkey "$5.key" -CAcreateserial -days 3000 \
        -sha256 -extfile ext.cnf -extensions "$3" -out "$1.pem" 2>/dev/null
    der "$1"
}
selfsigned root "/O=Directory Test/CN=Directory Root" root 2048
INTSUBJ=$(printf '/O=Directory Test/CN=Int\\, \\+ #1 \\\\ Zwischen\303\251')
issued int "$INTSUBJ" int 2048 root
issued ann "/O=Directory Test/CN=Ann Able/emailAddress=ann.able@example.org" ee_policy 2048 int
issued bob "/O=Directory Test/CN=Bob Baker" ee_plain 1024 int
issued sam "/O=Directory Test/SN=Surnamesam" ee_altmail 1024 int
issued eve "/O=Directory Test/CN=Eve Other" ee_eku_other 2048 int
issued cid "/O=Directory Test/CN=Cid Certifier" ee_eku_certified 2048 int
selfsigned canoku "/O=Directory Test/CN=CA Without Usage" ca_noku 1024
selfsigned self "/O=Directory Test/CN=Self Signed" self_ee 1024
issued nameless "/O=Directory Test/C=DE" ee_plain 1024 int
rm -f ./*.csr ./*.srl
